// FileStream's native part on Windows. The refusals are decided on the existing file (a folder,
// the read-only attribute, a file opened elsewhere without sharing), which stays open without
// sharing; the image then goes to a new file made with CREATE_NEW in the same folder, held
// without sharing while in use, flushed, given the old file's attributes, and put under the
// name in one step (MoveFileExW, one rename: the name is never without a file). A file with
// several hard links, or a folder that takes no new file, is written in place, but only into
// room reserved first and with its old bytes kept to put back. Devices are written as they are.
#include "platform/ui/file_stream.h"

#include <windows.h>

#include <string>
#include <utility>

#include "platform/common/temporary_name.h"
#include "platform/win32/handles.h"
#include "platform/win32/text.h"

namespace ui {

namespace {

using win32::FileHandle;

// WriteFile takes at most a DWORD per call; only writes larger than that are split.
constexpr std::size_t kLargestWrite = 0x40000000;
// The largest file written in place: its old bytes are held in memory until the new ones are on
// the disk. A larger one is refused rather than risked.
constexpr LONGLONG kLargestInPlace = 64 * 1024 * 1024;
// A program reading the file (a viewer, a virus scanner) keeps it from being opened without
// sharing or renamed over, but only for moments: each is tried again for up to 10 x 20 ms
// before it is refused.
constexpr int kRetries = 10;

// Whether `error` says the file is open elsewhere; after a pause it is worth another try.
bool HeldForAMoment(DWORD error) {
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) return false;
    Sleep(20);
    return true;
}

std::wstring FolderOf(const std::wstring& path) {
    const auto separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? L"." : path.substr(0, separator);
}

std::wstring LeafOf(const std::wstring& path) {
    const auto separator = path.find_last_of(L"\\/");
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

bool MoveTo(HANDLE file, LONGLONG offset) {
    LARGE_INTEGER position{};
    position.QuadPart = offset;
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != FALSE;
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

bool ReadAll(HANDLE file, std::string& bytes, LONGLONG size) {
    bytes.resize(static_cast<std::size_t>(size));
    if (!MoveTo(file, 0)) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        const std::size_t left = bytes.size() - done;
        if (!ReadFile(file, &bytes[done],
                      static_cast<DWORD>(left < kLargestWrite ? left : kLargestWrite), &got,
                      nullptr) ||
            got == 0)
            return false;
        done += got;
    }
    return MoveTo(file, 0);
}

// The names earlier versions gave their new files (".<leaf>." and 16 hexadecimal digits) and
// the backups of their replacements (the same and ".old").
bool IsEarlierTemporaryName(const std::wstring& leaf, std::wstring candidate) {
    constexpr std::size_t kDigits = 16;
    if (candidate.size() > 4 && candidate.compare(candidate.size() - 4, 4, L".old") == 0)
        candidate.resize(candidate.size() - 4);
    if (candidate.size() != leaf.size() + 2 + kDigits || candidate[0] != L'.' ||
        candidate.compare(1, leaf.size(), leaf) != 0 || candidate[leaf.size() + 1] != L'.')
        return false;
    for (std::size_t i = leaf.size() + 2; i < candidate.size(); ++i)
        if (!((candidate[i] >= L'0' && candidate[i] <= L'9') ||
              (candidate[i] >= L'a' && candidate[i] <= L'f') ||
              (candidate[i] >= L'A' && candidate[i] <= L'F')))
            return false;
    return true;
}

// Removes the new files that earlier runs left beside `target` when they were killed: names of
// the stream's own pattern that nobody has open. One a running stream holds (without sharing)
// does not open, and stays.
void RemoveLeftovers(const std::wstring& target) {
    const std::wstring folder = FolderOf(target);
    const std::wstring leaf = LeafOf(target);
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\." + leaf + L".*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring candidate = found.cFileName;
        if (!IsTemporaryName(leaf, candidate) && !IsEarlierTemporaryName(leaf, candidate)) continue;
        const std::wstring path = folder + L"\\" + found.cFileName;
        // Deleted as this handle closes, if it opens at all.
        FileHandle(CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

struct FileStream::Native {
    // The file under the name, when there is one, open without sharing from the start.
    FileHandle existing;
    // The new file beside it; invalid when writing in place or to a device.
    FileHandle temporary;
    std::wstring temporaryPath;
    std::wstring target;   // the name with links resolved: what the new file replaces
    DWORD attributes = 0;  // the replaced file's, given to the new one

    // Writing in place: what the file held, put back on any failure, and how far it is written.
    bool inPlace = false;
    std::string oldBytes;
    LONGLONG written = 0;
    LONGLONG reserved = 0;  // how far the file is known to have room
    bool touched = false;   // the file may differ from oldBytes

    bool Write(const unsigned char* bytes, std::size_t count) {
        if (!inPlace)
            return WriteAll(temporary.Valid() ? temporary.Get() : existing.Get(), bytes, count);
        if (count == 0) return true;
        touched = true;
        const LONGLONG end = written + static_cast<LONGLONG>(count);
        // The room first: a full disk refuses here, before an old byte changes.
        if (end > reserved && !Reserve(end)) return false;
        if (!MoveTo(existing.Get(), written) || !WriteAll(existing.Get(), bytes, count))
            return false;
        written = end;
        return true;
    }

    // Makes the file take `end` bytes on the disk without changing what it holds. Where the
    // system cannot allocate without writing (Wine), zeros are written past the old end.
    bool Reserve(LONGLONG end) {
        FILE_ALLOCATION_INFO room{};
        room.AllocationSize.QuadPart = end;
        if (SetFileInformationByHandle(existing.Get(), FileAllocationInfo, &room, sizeof room)) {
            reserved = end;
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_CALL_NOT_IMPLEMENTED && error != ERROR_NOT_SUPPORTED &&
            error != ERROR_INVALID_PARAMETER && error != ERROR_INVALID_FUNCTION)
            return false;
        const std::string zeros(static_cast<std::size_t>(end - reserved), '\0');
        if (!MoveTo(existing.Get(), reserved) ||
            !WriteAll(existing.Get(), reinterpret_cast<const unsigned char*>(zeros.data()),
                      zeros.size()) ||
            !FlushFileBuffers(existing.Get()))
            return false;
        reserved = end;
        return true;
    }

    // Puts the old bytes back, as far as the system lets.
    void Restore() {
        if (!inPlace || !touched) return;
        const HANDLE file = existing.Get();
        if (MoveTo(file, 0))
            WriteAll(file, reinterpret_cast<const unsigned char*>(oldBytes.data()),
                     oldBytes.size());
        if (MoveTo(file, static_cast<LONGLONG>(oldBytes.size()))) SetEndOfFile(file);
        FlushFileBuffers(file);
        touched = false;
    }

    // Removes what was written; the name keeps what it held.
    void Discard() {
        Restore();
        if (!temporary.Valid()) return;
        temporary.Close();
        DeleteFileW(temporaryPath.c_str());
    }

    bool MakeTemporary() {
        RemoveLeftovers(target);
        static unsigned counter = 0;
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        const std::wstring prefix = TemporaryPrefix(target, L"\\/");
        for (int attempt = 0; attempt < 100; ++attempt) {
            const unsigned long long unique =
                (static_cast<unsigned long long>(now.QuadPart) << 8) ^
                (static_cast<unsigned long long>(GetCurrentProcessId()) << 36) ^ ++counter;
            const std::wstring path = prefix + TemporarySuffix<wchar_t>(unique);
            // Shared for deletion only, so that it can be renamed while this handle keeps
            // everyone else, and the removal of leftovers, away from it.
            FileHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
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
        if (inPlace) {
            touched = true;
            const HANDLE file = existing.Get();
            // The new bytes are on the disk before the old ones beyond them go; a file that
            // grew has nothing to cut, and one flush less in the time a crash would mix the two.
            const bool cut = written < static_cast<LONGLONG>(oldBytes.size());
            if (!FlushFileBuffers(file) || (cut && (!MoveTo(file, written) || !SetEndOfFile(file) ||
                                                    !FlushFileBuffers(file)))) {
                Restore();
                return false;
            }
            return existing.Close();
        }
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
        // A rename does not carry the attributes over as a replacement of the file would.
        if (existing.Valid()) {
            FILE_BASIC_INFO basic{};  // times of 0 stay as they are
            basic.FileAttributes = attributes;
            SetFileInformationByHandle(temporary.Get(), FileBasicInfo, &basic, sizeof basic);
        }
        existing.Close();  // a file open here cannot be renamed over
        bool placed = false;
        for (int attempt = 0; attempt < kRetries && !placed; ++attempt) {
            placed = MoveFileExW(temporaryPath.c_str(), target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
            if (!placed && !HeldForAMoment(GetLastError())) break;
        }
        const bool closed = temporary.Close();
        if (!placed) DeleteFileW(temporaryPath.c_str());
        return placed && closed;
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
    for (int attempt = 0; attempt < kRetries; ++attempt) {
        native->existing =
            FileHandle(CreateFileW(native->target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (native->existing.Valid() || !HeldForAMoment(GetLastError())) break;
    }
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
    if (information.nNumberOfLinks == 1 && native->MakeTemporary()) return native;
    // A rename would take the file from its other names; a folder that takes no new file
    // leaves only the old one to write: in place.
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(existing, &size) || size.QuadPart > kLargestInPlace ||
        !ReadAll(existing, native->oldBytes, size.QuadPart))
        return nullptr;
    native->inPlace = true;
    native->reserved = size.QuadPart;
    return native;
}

bool FileStream::WriteNative(Native& native, const unsigned char* bytes, std::size_t count) {
    return native.Write(bytes, count);
}

void FileStream::DiscardNative(Native& native) {
    native.Discard();
}

bool FileStream::CommitNative(Native& native) {
    return native.Commit();
}

}  // namespace ui
