// FileStream's native part on Windows. The refusals are decided on the existing file (a folder, the
// read-only attribute, a file opened elsewhere without sharing), which stays open without sharing;
// the image then goes to a hidden-named file made with CREATE_NEW in the same folder, is flushed,
// and takes the name in one step: ReplaceFileW over an existing file, which keeps its attributes
// and security, MoveFileExW with write-through for a new one. A file with several hard links,
// a device, or a folder that takes no new file are written in place instead.
#include "platform/ui/file_stream.h"

#include <windows.h>

#include <string>
#include <utility>

#include "platform/ui/exception.h"
#include "platform/win32/handles.h"
#include "platform/win32/text.h"

namespace ui {

namespace {

using win32::FileHandle;

// WriteFile takes at most a DWORD per call; only writes larger than that are split.
constexpr std::size_t kLargestWrite = 0x40000000;

std::wstring::size_type LastSeparator(const std::wstring& path) {
    return path.find_last_of(L"\\/");
}

std::wstring FolderOf(const std::wstring& path) {
    const auto separator = LastSeparator(path);
    return separator == std::wstring::npos ? L"." : path.substr(0, separator);
}

std::wstring LeafOf(const std::wstring& path) {
    const auto separator = LastSeparator(path);
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// The file a handle is open on, with links resolved; `fallback` when the system cannot say.
std::wstring FinalPathOf(HANDLE file, const std::wstring& fallback) {
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length =
            GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return fallback;
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);
    }
    return fallback;
}

bool WriteAll(HANDLE file, const unsigned char* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const std::size_t part = count - done < kLargestWrite ? count - done : kLargestWrite;
        DWORD written = 0;
        // A full disk may take part of a write and report success: short counts fail too.
        if (!WriteFile(file, bytes + done, static_cast<DWORD>(part), &written, nullptr) ||
            written != part)
            return false;
        done += written;
    }
    return true;
}

}  // namespace

struct FileStream::Native {
    // The file under the name, when there is one, open without sharing from the start.
    FileHandle existing;
    // The new file beside it; invalid when writing in place.
    FileHandle temporary;
    std::wstring temporaryPath;
    std::wstring target;   // the name with links resolved: what the new file replaces
    DWORD attributes = 0;  // the replaced file's, given to the new one as ReplaceFileW does

    HANDLE Out() const { return temporary.Valid() ? temporary.Get() : existing.Get(); }

    // Removes the new file; the name keeps what it held.
    void Discard() {
        if (!temporary.Valid()) return;
        temporary.Close();
        DeleteFileW(temporaryPath.c_str());
    }

    bool MakeTemporary() {
        static unsigned counter = 0;
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        const std::wstring prefix = FolderOf(target) + L"\\." + LeafOf(target) + L".";
        for (int attempt = 0; attempt < 100; ++attempt) {
            const unsigned long long unique =
                (static_cast<unsigned long long>(now.QuadPart) << 8) ^
                (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^ ++counter;
            wchar_t suffix[17] = {};
            for (int i = 0; i < 16; ++i)
                suffix[i] = L"0123456789abcdef"[(unique >> (60 - 4 * i)) & 0xf];
            const std::wstring path = prefix + suffix;
            FileHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (file.Valid()) {
                temporary = std::move(file);
                temporaryPath = path;
                return true;
            }
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
        }
        return false;
    }

    // Puts the written file in place, flushed; false on any failure.
    bool Commit() {
        if (!temporary.Valid()) {
            // Devices have nothing to flush.
            const bool flushed =
                GetFileType(existing.Get()) != FILE_TYPE_DISK || FlushFileBuffers(existing.Get());
            return existing.Close() && flushed;
        }
        if (!FlushFileBuffers(temporary.Get())) {
            Discard();
            return false;
        }
        if (!temporary.Close()) {
            DeleteFileW(temporaryPath.c_str());
            return false;
        }
        const bool replacing = existing.Valid();
        existing.Close();  // ReplaceFileW opens it itself
        bool placed = false;
        if (replacing) {
            // Wine's ReplaceFileW leaves the attributes behind; Windows' copies them itself.
            SetFileAttributesW(temporaryPath.c_str(), attributes);
            // With a backup name of ours a failure leaves no file we do not know of (Wine's
            // leaves an empty one of its own otherwise); the backup goes once the new file is in.
            const std::wstring backup = temporaryPath + L".old";
            placed = ReplaceFileW(target.c_str(), temporaryPath.c_str(), backup.c_str(),
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != FALSE;
            if (!placed && GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
                // The old file went to the backup name, the new one did not follow: give it the
                // name now, or give the old file its name back.
                placed = MoveFileExW(temporaryPath.c_str(), target.c_str(),
                                     MOVEFILE_WRITE_THROUGH) != FALSE;
                if (!placed) MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
            }
            // Only once the name holds a file again: the backup may be all that is left.
            if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
                DeleteFileW(backup.c_str());
        } else {
            placed = MoveFileExW(temporaryPath.c_str(), target.c_str(),
                                 MOVEFILE_WRITE_THROUGH | MOVEFILE_REPLACE_EXISTING) != FALSE;
        }
        if (!placed) DeleteFileW(temporaryPath.c_str());
        return placed;
    }
};

void FileStream::NativeDeleter::operator()(Native* native) const noexcept {
    std::default_delete<Native>()(native);
}

FileStream::NativePtr FileStream::OpenNative(const std::string& name) {
    NativePtr native(new Native);
    native->target = win32::Widen(name);
    // A folder does not open this way, and a file opened elsewhere without sharing does not
    // open at all: both are refused here.
    native->existing =
        FileHandle(CreateFileW(native->target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!native->existing.Valid()) {
        // Nothing by that name: a new file, unless the folder or the name itself is wrong.
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return nullptr;
        return native->MakeTemporary() ? std::move(native) : NativePtr();
    }
    const HANDLE existing = native->existing.Get();
    // Devices are written to as they are.
    if (GetFileType(existing) != FILE_TYPE_DISK) return native;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(existing, &information) ||
        // Read-only refuses even where the system would let this process write (root under Wine).
        (information.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        return nullptr;
    native->target = FinalPathOf(existing, native->target);
    native->attributes = information.dwFileAttributes;
    // A rename would take the file from its other names; a folder that takes no new file
    // leaves only the old one to write.
    if (information.nNumberOfLinks > 1 || !native->MakeTemporary()) {
        LARGE_INTEGER start{};
        if (!SetFilePointerEx(existing, start, nullptr, FILE_BEGIN) || !SetEndOfFile(existing))
            return nullptr;
    }
    return native;
}

bool FileStream::WriteNative(Native& native, const unsigned char* bytes, std::size_t count) {
    return WriteAll(native.Out(), bytes, count);
}

void FileStream::DiscardNative(Native& native) {
    native.Discard();
}

bool FileStream::CommitNative(Native& native) {
    return native.Commit();
}

}  // namespace ui
