// The file stream's system operations on Windows. A file is held by opening it without sharing
// (the stream's own new files share deletion only, so that they can be renamed), so a file of
// the stream's name that opens without sharing was left by a killed run. A program reading the
// file (a viewer, a virus scanner) keeps it from being opened so or renamed over, but only for
// moments: each is tried again for up to 10 x 20 ms before it is refused. A refusal for any
// other reason (a read-only file, a folder, no right) is given at once.
#include <windows.h>

#include <aclapi.h>

#include <string>

#include "platform/common/native_file.h"
#include "platform/common/path.h"
#include "platform/win32/text.h"

namespace ui::native {

namespace {

// WriteFile takes at most a DWORD per call; only writes larger than that are split.
constexpr std::size_t kLargestWrite = 0x40000000;
constexpr int kRetries = 10;

HANDLE Handle(const File& file) {
    return reinterpret_cast<HANDLE>(file.Get());
}

File Own(HANDLE handle) {
    return File(reinterpret_cast<std::intptr_t>(handle));
}

// Whether `error` says the file is open elsewhere; after a pause it is worth another try.
// Replacing a file that another program has open is refused as "access denied" as well, so a
// rename (whose target was found writable a moment ago) waits for that too.
bool HeldForAMoment(DWORD error, bool renaming) {
    if (error != ERROR_SHARING_VIOLATION && !(renaming && error == ERROR_ACCESS_DENIED))
        return false;
    Sleep(20);
    return true;
}

// Whether what `handle` is open on belongs to this user: its owner is the user, or the owner this
// user's new files get (an administrator's may be the administrators' group).
bool OwnedByThisUser(HANDLE handle) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    bool mine = false;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        alignas(TOKEN_USER) unsigned char user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
        alignas(TOKEN_OWNER) unsigned char usual[sizeof(TOKEN_OWNER) + SECURITY_MAX_SID_SIZE];
        DWORD size = 0;
        mine = (GetTokenInformation(token, TokenUser, user, sizeof user, &size) &&
                EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user)->User.Sid)) ||
               (GetTokenInformation(token, TokenOwner, usual, sizeof usual, &size) &&
                EqualSid(owner, reinterpret_cast<TOKEN_OWNER*>(usual)->Owner));
        CloseHandle(token);
    }
    LocalFree(descriptor);
    return mine;
}

std::string IdOf(const BY_HANDLE_FILE_INFORMATION& information) {
    return std::to_string(information.dwVolumeSerialNumber) + ":" +
           std::to_string((static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                          information.nFileIndexLow);
}

std::uint64_t SizeOf(const BY_HANDLE_FILE_INFORMATION& information) {
    return (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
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

bool MoveTo(HANDLE file, std::uint64_t offset) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != FALSE;
}

}  // namespace

bool File::Close() {
    if (!Valid()) return true;
    return CloseHandle(reinterpret_cast<HANDLE>(Release())) != FALSE;
}

Looked Look(const std::string& name) {
    Looked looked;
    const std::wstring wide = win32::Widen(name);
    looked.path = name;
    // A folder does not open this way, and a file opened elsewhere without sharing does not
    // open at all: both are refused.
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kRetries; ++attempt) {
        file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || !HeldForAMoment(GetLastError(), false)) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        // Nothing by that name: a new file, unless the folder or the name itself is wrong.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) looked.kind = Kind::Missing;
        return looked;
    }
    looked.file = Own(file);
    if (GetFileType(file) != FILE_TYPE_DISK) {
        looked.kind = Kind::Device;
        return looked;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return looked;
    // Whether the name is a link is asked of the name itself: the handle is open on what the
    // link reaches, never a link.
    const DWORD named = GetFileAttributesW(wide.c_str());
    looked.viaLink =
        named == INVALID_FILE_ATTRIBUTES || (named & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    looked.path = win32::Narrow(FinalPathOf(file, wide));
    looked.kind = Kind::Regular;
    // Read-only refuses even where the system would let this process write (root under Wine).
    looked.readOnly = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    looked.links = information.nNumberOfLinks;
    looked.size = SizeOf(information);
    looked.id = IdOf(information);
    return looked;
}

Made MakeNew(const std::string& path, bool, File& file) {
    // Shared for deletion only, so that it can be renamed while this handle keeps everyone
    // else, and the clearing of leftovers, away from it.
    file = Own(CreateFileW(win32::Widen(path).c_str(),
                           GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC, FILE_SHARE_DELETE,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Valid()) return Made::Made;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Made::NameTaken
                                                                       : Made::Failed;
}

bool CopyWhatItIs(const Looked& from, File& to) {
    // Who may do what: the old file's DACL, protected from the folder's inheritance as it was.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(Handle(from.file), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                        nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                            : UNPROTECTED_DACL_SECURITY_INFORMATION);
    const bool secured = SetSecurityInfo(Handle(to), SE_FILE_OBJECT, what, nullptr, nullptr, dacl,
                                         nullptr) == ERROR_SUCCESS;
    LocalFree(descriptor);
    if (!secured) return false;
    // A rename does not carry the attributes over as a replacement of the file would.
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(Handle(from.file), FileBasicInfo, &basic, sizeof basic))
        return false;
    FILE_BASIC_INFO attributes{};  // times of 0 stay as they are
    attributes.FileAttributes = basic.FileAttributes;
    return SetFileInformationByHandle(Handle(to), FileBasicInfo, &attributes, sizeof attributes) !=
           FALSE;
}

bool Reserve(File& file, std::uint64_t offset, std::uint64_t count) {
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(Handle(file), FileStandardInfo, &standard, sizeof standard))
        return false;
    const auto end = static_cast<LONGLONG>(offset + count);
    if (standard.AllocationSize.QuadPart >= end) return true;
    FILE_ALLOCATION_INFO room{};
    room.AllocationSize.QuadPart = end;
    if (SetFileInformationByHandle(Handle(file), FileAllocationInfo, &room, sizeof room))
        return true;
    // Where the system cannot allocate ahead (Wine), the write itself finds a full disk.
    const DWORD error = GetLastError();
    return error == ERROR_CALL_NOT_IMPLEMENTED || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FUNCTION;
}

bool Write(File& file, const unsigned char* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const std::size_t part = count - done < kLargestWrite ? count - done : kLargestWrite;
        DWORD written = 0;
        // A full disk may take part of a write and report success: short counts fail too.
        if (!WriteFile(Handle(file), bytes + done, static_cast<DWORD>(part), &written, nullptr) ||
            written != part)
            return false;
        done += written;
    }
    return true;
}

bool WriteAt(File& file, std::uint64_t offset, const unsigned char* bytes, std::size_t count) {
    return MoveTo(Handle(file), offset) && Write(file, bytes, count);
}

bool ReadAll(File& file, std::uint64_t most, std::string& bytes) {
    bytes.clear();
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(Handle(file), &size) || static_cast<std::uint64_t>(size.QuadPart) > most ||
        !MoveTo(Handle(file), 0))
        return false;
    char chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(Handle(file), chunk, sizeof chunk, &got, nullptr)) return false;
        if (got == 0) return true;
        if (bytes.size() + got > most) return false;
        bytes.append(chunk, got);
    }
}

bool Truncate(File& file, std::uint64_t size) {
    return MoveTo(Handle(file), size) && SetEndOfFile(Handle(file));
}

bool Sync(File& file) {
    return FlushFileBuffers(Handle(file)) != FALSE;
}

bool SyncFolder(const std::string&) {
    return true;  // a rename with MOVEFILE_WRITE_THROUGH is on the disk when it returns
}

bool RenameOver(const std::string& from, const std::string& to) {
    const std::wstring source = win32::Widen(from), target = win32::Widen(to);
    for (int attempt = 0; attempt < kRetries; ++attempt) {
        // One rename, so that the name is never without a file.
        if (MoveFileExW(source.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        if (!HeldForAMoment(GetLastError(), true)) break;
    }
    return false;
}

bool Remove(File& file, const std::string&) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(Handle(file), FileDispositionInfo, &disposition,
                                      sizeof disposition) != FALSE;
}

File OpenAbandoned(const std::string& path, std::uint64_t most) {
    // For writing too, so that a medium that cannot remove it refuses here.
    File file = Own(CreateFileW(win32::Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file.Valid() || GetFileType(Handle(file)) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(Handle(file), &information) ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                         FILE_ATTRIBUTE_READONLY)) != 0 ||
        information.nNumberOfLinks != 1 || SizeOf(information) > most ||
        !OwnedByThisUser(Handle(file)))
        return File();
    return file;
}

Reached OpenToRestore(const std::string& path) {
    Reached reached;
    reached.file = Own(CreateFileW(win32::Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!reached.file.Valid()) {
        const DWORD error = GetLastError();
        reached.state = error == ERROR_FILE_NOT_FOUND      ? Reached::State::Missing
                        : error == ERROR_SHARING_VIOLATION ? Reached::State::Held
                                                           : Reached::State::Away;
        return reached;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(Handle(reached.file)) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(Handle(reached.file), &information) ||
        (information.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        reached.file.Close();
        reached.state = Reached::State::Other;
        return reached;
    }
    reached.state = Reached::State::Opened;
    reached.id = IdOf(information);
    reached.size = SizeOf(information);
    return reached;
}

// A folder opened to be asked about, not to be changed.
File OpenFolder(const std::string& folder) {
    return Own(CreateFileW(win32::Widen(folder).c_str(), READ_CONTROL,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                           nullptr));
}

bool Exists(const std::string& path) {
    if (GetFileAttributesW(win32::Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

std::string FolderId(const std::string& folder) {
    const File opened = OpenFolder(folder);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!opened.Valid() || !GetFileInformationByHandle(Handle(opened), &information)) return {};
    return IdOf(information);
}

bool PrivateFolder(const std::string& folder) {
    const File opened = OpenFolder(folder);
    BY_HANDLE_FILE_INFORMATION information{};
    return opened.Valid() && GetFileInformationByHandle(Handle(opened), &information) &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
           OwnedByThisUser(Handle(opened));
}

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(win32::Widen(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(win32::Narrow(found.cFileName));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

std::size_t LongestLeaf(const std::string&) {
    return 255;  // UTF-16 units; a UTF-8 name never has fewer bytes than that has units
}

unsigned long long Unique() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<unsigned long long>(now.QuadPart) ^
           (static_cast<unsigned long long>(GetCurrentProcessId()) << 24);
}

std::string StateFolder(bool make) {
    wchar_t base[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    const std::wstring folder = std::wstring(base, length) + L"\\qj-converter";
    const std::string narrow = win32::Narrow(folder);
    if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES)
        return PrivateFolder(narrow) ? narrow : std::string();
    if (!make || !CreateDirectoryW(folder.c_str(), nullptr)) return {};
    return narrow;
}

}  // namespace ui::native
