// The Windows file stream against the real file system: the common table of cases with
// Windows' ways of bringing them about (a file held by another process, small volumes filled or
// left without inodes, another process's stream killed or still running), and what only Windows
// has: names in wide characters, the names Windows refuses, sharing while open, a device.
#include "platform/ui/file_stream.h"

#include <windows.h>

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/exception.h"
#include "samples/program_images.h"
#include "tests/common/expected_files.h"
#include "tests/common/file_stream_contract.h"
#include "tests/common/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

using file_stream_contract::Arranged;
using file_stream_contract::Case;
using file_stream_contract::MessageOf;
using file_stream_contract::Situation;
using testing_support::ReadAll;

void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

constexpr const char* kHoldFile = "QJ_HOLD_FILE";
constexpr const char* kHoldReady = "QJ_HOLD_READY";
constexpr const char* kHoldRelease = "QJ_HOLD_RELEASE";

// The modes of this program that the tests start as other processes (main() below).
constexpr const char* kHoldMode = "--hold-file";
constexpr const char* kOtherStreamSwitch = "--other-stream";
constexpr const char* kWriterMode = "--writer-of-two";

// This program again in one of its modes, with the variables the mode reads set for it alone.
bool StartMode(const std::string& mode, PROCESS_INFORMATION& process) {
    wchar_t self[MAX_PATH] = {};
    if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return false;
    std::wstring command = L"\"" + std::wstring(self) + L"\" " + fs::path(mode).wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    return CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process);
}

// This program again in one of its modes, which signals an event once it is ready and waits for
// another to be released; the variables it reads (`variables`, the events' names added) are set
// for it alone. Released and waited for when this goes, unless killed before.
class ModeProcess {
  public:
    ModeProcess(const std::string& mode,
                std::initializer_list<std::pair<const char*, std::wstring>> variables) {
        static int count = 0;
        const std::string suffix =
            std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count);
        const std::string readyName = "qj-mode-ready-" + suffix;
        const std::string releaseName = "qj-mode-release-" + suffix;
        ready_ = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
        release_ = CreateEventA(nullptr, TRUE, FALSE, releaseName.c_str());
        for (const auto& [name, value] : variables)
            SetEnvironmentVariableW(fs::path(name).c_str(), value.c_str());
        SetEnvironmentVariableA(kHoldReady, readyName.c_str());
        SetEnvironmentVariableA(kHoldRelease, releaseName.c_str());
        const bool started = StartMode(mode, process_);
        for (const auto& variable : variables) SetEnvironmentVariableA(variable.first, nullptr);
        for (const char* name : {kHoldReady, kHoldRelease}) SetEnvironmentVariableA(name, nullptr);
        if (!started) return;
        // Ready, or ended without being so.
        const HANDLE either[2] = {ready_, process_.hProcess};
        readyNow_ = WaitForMultipleObjects(2, either, FALSE, 20000) == WAIT_OBJECT_0;
    }
    ~ModeProcess() {
        Release();
        CloseHandle(ready_);
        CloseHandle(release_);
    }
    ModeProcess(const ModeProcess&) = delete;
    ModeProcess& operator=(const ModeProcess&) = delete;

    // Ends it at once, as a crash would.
    void Kill() {
        if (process_.hProcess == nullptr) return;
        EXPECT_TRUE(TerminateProcess(process_.hProcess, 9));
        Release();
    }
    // Lets it go on and waits for its end: its exit code, or 2 when it had none left.
    DWORD Release() {
        SetEvent(release_);
        DWORD code = 2;
        if (process_.hProcess == nullptr) return code;
        WaitForSingleObject(process_.hProcess, 20000);
        GetExitCodeProcess(process_.hProcess, &code);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
        process_ = {};
        return code;
    }

    bool Ready() const { return readyNow_; }

  private:
    bool readyNow_ = false;
    HANDLE ready_ = nullptr;
    HANDLE release_ = nullptr;
    PROCESS_INFORMATION process_{};
};

// Another process holding a file open with no sharing at all, as another program keeps it: this
// test program again, in its holding mode, until released.
class HeldByAnotherProcess {
  public:
    explicit HeldByAnotherProcess(const fs::path& file)
        : process_(kHoldMode, {{kHoldFile, fs::absolute(file).wstring()}}) {}
    bool Held() const { return process_.Ready(); }

  private:
    ModeProcess process_;
};

constexpr const char* kOtherStreamMode = "QJ_OTHER_STREAM";

// Another process with a stream on "gravir" in the current folder (this test program again, in
// its other-stream mode): it writes the image and then either waits to be killed
// (what it leaves is a killed run's) or, when released, closes the stream and exits with 0
// when that succeeded.
class OtherStream {
  public:
    enum class Then { WaitToBeKilled, CloseWhenReleased };
    explicit OtherStream(Then then)
        : process_(kOtherStreamSwitch,
                   {{kOtherStreamMode, then == Then::WaitToBeKilled ? L"kill" : L"close"}}),
          killed_(then == Then::WaitToBeKilled) {
        if (killed_) process_.Kill();
    }
    ~OtherStream() {
        const DWORD code = process_.Release();
        if (!killed_) {
            EXPECT_EQ(code, 0u) << "the other stream could not put its file under the name";
        }
    }
    bool Started() const { return process_.Ready(); }

  private:
    ModeProcess process_;
    bool killed_;
};

// The bytes this process may still write on the volume of `folder`.
unsigned long long FreeBytes(const fs::path& folder) {
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return 0;
    return available.QuadPart;
}

// Windows' ways of bringing the contract's situations about. A small volume, when the test's
// script mounted one (QJ_SMALL_VOLUME_DIR), is filled to the free space each case asks for.
class WindowsPlatform : public file_stream_contract::ContractPlatform {
  public:
    ~WindowsPlatform() override {
        for (const fs::path& path : readOnly_)
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }

    std::shared_ptr<void> OtherStream(bool killed) override {
        return file_stream_contract::StartOtherStream<::OtherStream>(killed);
    }

    std::shared_ptr<void> HoldElsewhere() override {
        return file_stream_contract::StartHolder<HeldByAnotherProcess>();
    }

    Arranged Arrange(const Case& c, const fs::path&, const std::string& old) override {
        switch (c.situation) {
            case Situation::ReadOnlyFile:
                EXPECT_TRUE(SetFileAttributesW(L"gravir", FILE_ATTRIBUTE_READONLY));
                return {};
            case Situation::FullDisk:
            case Situation::HardLinkFullDisk:
            case Situation::NoFileBeside:
                return SmallVolume(c, old);
            case Situation::FileSizeLimit:
                return {"Windows has no file-size limit", {}, {}};
            case Situation::FolderNotWritable:
            case Situation::FolderNotWritableFileIs:
                return {"no unprivileged user to deny a folder to here", {}, {}};
            case Situation::OwnerCannotBeKept:
                return {"no owner the process cannot give here", {}, {}};
            case Situation::PipeWithoutReader:
            case Situation::PipeWithReader:
                return {"a Windows folder holds no named pipe", {}, {}};
            case Situation::OwnLinkInSharedFolder:
            case Situation::ForeignLinkInSharedFolder:
            case Situation::LinkChainThroughSharedFolder:
                return {"Windows has no sticky folders", {}, {}};
            case Situation::KeepsWhatTheFileIs: {
                // A DACL of its own, not inherited, and the hidden attribute.
                PSECURITY_DESCRIPTOR descriptor = nullptr;
                EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
                    L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;WD)", SDDL_REVISION_1, &descriptor,
                    nullptr));
                PACL dacl = nullptr;
                BOOL present = FALSE, defaulted = FALSE;
                GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
                const DWORD set = SetNamedSecurityInfoW(
                    const_cast<wchar_t*>(L"gravir"), SE_FILE_OBJECT,
                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                    nullptr, dacl, nullptr);
                LocalFree(descriptor);
                if (set != ERROR_SUCCESS)
                    return {
                        "no security descriptor can be set here: " + std::to_string(set), {}, {}};
                EXPECT_TRUE(SetFileAttributesW(L"gravir", FILE_ATTRIBUTE_HIDDEN));
                return {};
            }
            case Situation::NoJournalAnywhere: {
                Arranged volume = SmallVolume(c, old);
                _putenv_s("LOCALAPPDATA", "Z:\\proc\\qj-no-state");  // cannot be made
                return volume;
            }
            case Situation::KilledMediumAway:
                return {"no medium to take away under this harness", {}, {}};
            case Situation::KilledJournalStuck:
                // A read-only file cannot be removed, whatever its folder allows.
                EXPECT_TRUE(SetFileAttributesW(L".gravir.qj~j~journal", FILE_ATTRIBUTE_READONLY));
                readOnly_.push_back(fs::absolute(".gravir.qj~j~journal"));
                return {};
            default:
                return {};
        }
    }

    // Under Wine a file of another Unix user has another owner (and Wine sets no other owner
    // itself): the harness runs as root, and Wine starts a Unix program when asked to, in a
    // folder of its own, so the file is named by its Unix path.
    std::string GiveToAnotherUser(const fs::path& path) override {
        using UnixName = char*(CDECL*)(const wchar_t*);
        const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
        if (unixName == nullptr || !fs::exists("Z:\\usr\\bin\\chown"))
            return "no other user to give a file to here";
        char* name = unixName(fs::absolute(path).c_str());
        if (name == nullptr) return "the file has no Unix name";
        std::wstring command =
            L"Z:\\usr\\bin\\chown 65534:65534 \"" + fs::path(name).wstring() + L"\"";
        HeapFree(GetProcessHeap(), 0, name);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process))
            return "chown cannot be started here";
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        // Wine cannot wait for a Unix program: the change is watched for instead.
        const std::wstring mine = OwnerOf(L".");
        for (int wait = 0; wait < 100 && OwnerOf(path) == mine; ++wait) Sleep(50);
        return OwnerOf(path) == mine ? "the owner cannot be changed here" : "";
    }

    std::string WhatItIs(const fs::path& path) override {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
            return "no security descriptor";
        wchar_t* text = nullptr;
        std::wstring dacl = L"?";
        if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
                descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
            dacl = text;
            LocalFree(text);
        }
        LocalFree(descriptor);
        // The archive bit is the system's to set on any write; the others are the file's.
        const DWORD attributes = GetFileAttributesW(path.c_str()) & ~FILE_ATTRIBUTE_ARCHIVE;
        return "DACL " + fs::path(dacl).string() + ", attributes " + std::to_string(attributes);
    }

    std::string FileId(const fs::path& path) override {
        const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return "none";
        BY_HANDLE_FILE_INFORMATION information{};
        const BOOL known = GetFileInformationByHandle(file, &information);
        CloseHandle(file);
        if (!known) return "unknown";
        return std::to_string(information.dwVolumeSerialNumber) + ":" +
               std::to_string(information.nFileIndexHigh) + ":" +
               std::to_string(information.nFileIndexLow);
    }

    file_stream_contract::ReadResult ReadWhole(const fs::path& path, std::string& bytes) override {
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return GetLastError() == ERROR_FILE_NOT_FOUND
                       ? file_stream_contract::ReadResult::Missing
                       : file_stream_contract::ReadResult::Busy;
        bytes.clear();
        char chunk[4096];
        DWORD got = 0;
        while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
            bytes.append(chunk, got);
        CloseHandle(file);
        return file_stream_contract::ReadResult::Read;
    }

  private:
    // The owner of a file or folder as a SID's text.
    static std::wstring OwnerOf(const fs::path& path) {
        PSID owner = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                  nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
            return L"?";
        wchar_t* text = nullptr;
        std::wstring sid = ConvertSidToStringSidW(owner, &text) ? text : L"?";
        LocalFree(text);
        LocalFree(descriptor);
        return sid;
    }

    // A folder of its own on the small volume: "gravir" with the old content (with a second
    // hard link, or with every inode taken, on the volume that has only a few), and a filler
    // that leaves exactly `c.amount` bytes free.
    Arranged SmallVolume(const Case& c, const std::string& old) {
        const bool noInode =
            c.situation == Situation::NoFileBeside || c.situation == Situation::NoJournalAnywhere;
        const char* variable = noInode ? "QJ_FEW_INODES_VOLUME_DIR" : "QJ_SMALL_VOLUME_DIR";
        const char* volume = std::getenv(variable);
        if (volume == nullptr || *volume == '\0')
            return {
                std::string("no small volume mounted (") + variable + "): mounting one needs root",
                {},
                {}};
        const fs::path folder = fs::path(volume) / "case";
        std::error_code ignored;
        SetFileAttributesW((folder / "gravir").c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(folder, ignored);
        fs::create_directory(folder);
        Put(folder / "gravir", old);
        if (c.situation == Situation::HardLinkFullDisk ||
            c.situation == Situation::NoJournalAnywhere) {
            EXPECT_TRUE(CreateHardLinkW((folder / "gravir-link").c_str(),
                                        (folder / "gravir").c_str(), nullptr));
        }
        Put(folder / "filler", "");
        if (noInode) {
            for (int i = 0; i < 100; ++i) {
                const HANDLE file =
                    CreateFileW((folder / ("inode-" + std::to_string(i))).c_str(), GENERIC_WRITE, 0,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
                if (file == INVALID_HANDLE_VALUE) break;
                CloseHandle(file);
            }
            const HANDLE probe = CreateFileW((folder / "probe").c_str(), GENERIC_WRITE, 0, nullptr,
                                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            EXPECT_EQ(probe, INVALID_HANDLE_VALUE) << "an inode is still free";
            if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
        }
        const auto free = FreeBytes(folder);
        EXPECT_GE(free, c.amount);
        Put(folder / "filler", std::string(free - c.amount, 'f'));
        EXPECT_EQ(FreeBytes(folder), c.amount);
        return {"", {}, folder};
    }

    std::vector<fs::path> readOnly_;  // files to make writable again for the clean-up
};

}  // namespace

std::unique_ptr<file_stream_contract::ContractPlatform>
file_stream_contract::MakeContractPlatform() {
    return std::make_unique<WindowsPlatform>();
}

namespace {

class FileStreamTest : public testing::Test {
  protected:
    testing_support::ScratchFolder scratch_{"qj-file-stream"};
};

// The other-stream mode: a stream on "gravir" in the folder it was started in (the parent's
// current one), as OtherStream asks. Exits with 0 once the stream closed without an error.
int OtherStreamOnGravir() {
    const char* mode = std::getenv(kOtherStreamMode);
    const HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, std::getenv(kHoldReady));
    const HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, std::getenv(kHoldRelease));
    if (mode == nullptr || ready == nullptr || release == nullptr) return 2;
    const std::string& image = file_stream_contract::Image();
    const std::string message = MessageOf([&] {
        ui::FileStream stream("gravir");
        if (std::string(mode) == "close") {
            SetEvent(ready);
            WaitForSingleObject(release, 60000);
        }
        stream.Write(image.data(), image.size());
        if (std::string(mode) == "kill") {
            SetEvent(ready);
            Sleep(INFINITE);
        }
        stream.Close();
    });
    CloseHandle(ready);
    CloseHandle(release);
    if (!message.empty()) std::printf("the other stream: %s\n", message.c_str());
    return message.empty() ? 0 : 1;
}

// The holding mode: holds the file with no sharing until told to let go.
int HolderOfAFile() {
    const char* file = std::getenv(kHoldFile);
    if (file == nullptr) return 2;
    const HANDLE held =
        CreateFileA(file, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, std::getenv(kHoldReady));
    const HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, std::getenv(kHoldRelease));
    if (held == INVALID_HANDLE_VALUE || ready == nullptr || release == nullptr) return 1;
    SetEvent(ready);
    WaitForSingleObject(release, 60000);
    CloseHandle(ready);
    CloseHandle(release);
    CloseHandle(held);
    return 0;
}

TEST_F(FileStreamTest, ANameInCyrillicReachesTheFileSystemAsWideCharacters) {
    const std::string name = "\xd1\x80\xd0\xb0\xd0\xbc\xd0\xba\xd0\xb0";  // "рамка" in UTF-8
    {
        ui::FileStream stream(name);
        stream.Write("1", 1);
        stream.Close();
    }
    EXPECT_EQ(ReadAll(L"\x0440\x0430\x043c\x043a\x0430"), "1");
}

struct CreateFailure {
    const char* what;
    const char* name;  // passed to the stream and expected in the message as passed
};

TEST_F(FileStreamTest, ReportsANameWindowsCannotCreateByTheNameAsPassed) {
    const CreateFailure cases[] = {
        {"a folder that does not exist", "no-such-folder\\ramka"},
        {"forward slashes kept as given", "no-such-folder/ramka"},
        {"a name Windows forbids", "ram?ka"},
    };
    for (const CreateFailure& c : cases) {
        EXPECT_EQ(MessageOf([&] { ui::FileStream stream(c.name); }),
                  file_stream_contract::CannotCreate(c.name))
            << c.what;
    }
    EXPECT_TRUE(fs::is_empty(scratch_.Path()));
}

// While open, the existing file is kept from everyone else; the name is free again after Close.
TEST_F(FileStreamTest, KeepsAnExistingFileFromEveryoneElseWhileOpen) {
    Put("gravir", "old");
    ui::FileStream stream("gravir");
    for (DWORD access : {DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE}}) {
        const HANDLE other = CreateFileW(L"gravir", access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(other, INVALID_HANDLE_VALUE) << "access " << access;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    }
    stream.Write("abc", 3);
    stream.Close();
    const HANDLE after = CreateFileW(L"gravir", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(after, INVALID_HANDLE_VALUE) << "still held after Close()";
    if (after != INVALID_HANDLE_VALUE) CloseHandle(after);
    EXPECT_EQ(ReadAll("gravir"), "abc");
}

// The replacement keeps the attributes the old file had.
TEST_F(FileStreamTest, TheReplacedFileKeepsItsAttributes) {
    Put("gravir", "old");
    ASSERT_TRUE(SetFileAttributesW(L"gravir", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    {
        ui::FileStream stream("gravir");
        stream.Write("new", 3);
        stream.Close();
    }
    EXPECT_NE(GetFileAttributesW(L"gravir") & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(ReadAll("gravir"), "new");
}

TEST_F(FileStreamTest, AWriteToADeviceThatFindsNoRoomIsAnError) {
    // Wine maps Z: to the Unix root; its /dev/full takes no byte and reports a full disk.
    const HANDLE probe = CreateFileW(L"Z:\\dev\\full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "no full device at Z:\\dev\\full (not running under Wine)";
    CloseHandle(probe);
    const std::string bytes(4096, 'g');
    ui::FileStream stream("Z:\\dev\\full");
    EXPECT_EQ(MessageOf([&] { stream.Write(bytes.data(), bytes.size()); }),
              file_stream_contract::CannotWrite("Z:\\dev\\full"));
    // Still the device: a replacement would have been a disk file.
    const HANDLE device = CreateFileW(L"Z:\\dev\\full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(device), static_cast<DWORD>(FILE_TYPE_CHAR));
    CloseHandle(device);
}

// The whole of a file as another program reading it would get it, or nullopt when the file is
// not there or is held by a writer at this moment.
bool ReadShared(const wchar_t* name, std::string& bytes) {
    const HANDLE file =
        CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bytes.clear();
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    CloseHandle(file);
    return true;
}

constexpr const char* kWriterRounds = "QJ_WRITER_ROUNDS";

// The writer mode, two of which the test below starts: writes both files as the convert
// command does, in the folder it was started in; a name the other writer holds may be refused
// or, if the other took it between the check and the replacement, fail to be replaced. Any other
// failure makes its exit code 1.
int WriterOfTwoAtOnce() {
    const char* rounds = std::getenv(kWriterRounds);
    if (rounds == nullptr) return 2;
    int refused = 0, notReplaced = 0, failed = 0;
    const auto files = expected::Files();
    for (int round = 0; round < std::atoi(rounds); ++round) {
        for (const expected::File& file : files) {
            const std::string name(file.name);
            const std::string message = MessageOf([&] {
                ui::FileStream stream(name);
                stream.Write(file.bytes.data(), file.bytes.size());
                stream.Close();
            });
            if (message == file_stream_contract::CannotCreate(name))
                ++refused;
            else if (message == file_stream_contract::CannotWrite(name))
                ++notReplaced;
            else if (!message.empty())
                ++failed;
        }
    }
    std::printf("refused %d, not replaced %d, failed otherwise %d of %d\n", refused, notReplaced,
                failed, 2 * std::atoi(rounds));
    return failed == 0 ? 0 : 1;
}

// Two converts at once in one folder, while a reader keeps reading: whatever it reads under
// either name is a complete image, and so is what is left.
TEST_F(FileStreamTest, TwoProcessesConvertingAtOnceLeaveCompleteFiles) {
    const auto files = expected::Files();
    SetEnvironmentVariableA(kWriterRounds, "100");
    PROCESS_INFORMATION writers[2] = {};
    for (PROCESS_INFORMATION& writer : writers) ASSERT_TRUE(StartMode(kWriterMode, writer));
    SetEnvironmentVariableA(kWriterRounds, nullptr);
    int reads = 0, incomplete = 0;
    const HANDLE processes[2] = {writers[0].hProcess, writers[1].hProcess};
    while (WaitForMultipleObjects(2, processes, TRUE, 0) == WAIT_TIMEOUT) {
        for (const expected::File& file : files) {
            std::string bytes;
            if (!ReadShared(std::wstring(file.wideName).c_str(), bytes)) continue;
            ++reads;
            if (bytes != file.bytes) ++incomplete;
        }
    }
    for (const PROCESS_INFORMATION& writer : writers) {
        DWORD code = 1;
        GetExitCodeProcess(writer.hProcess, &code);
        EXPECT_EQ(code, 0u) << "a writer failed";
        CloseHandle(writer.hProcess);
        CloseHandle(writer.hThread);
    }
    EXPECT_EQ(incomplete, 0) << "of " << reads << " reads";
    std::set<std::string> names, written;
    for (const expected::File& file : files) {
        EXPECT_EQ(ReadAll(std::string(file.name)), file.bytes) << file.name;
        written.emplace(file.name);
    }
    for (const auto& entry : fs::directory_iterator(scratch_.Path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, written) << "a temporary file was left";
}

}  // namespace

// The helper processes of these tests are modes of this program rather than cases of its own.
int main(int argc, char** argv) {
    const std::string mode = argc == 2 ? argv[1] : "";
    if (mode == kHoldMode) return HolderOfAFile();
    if (mode == kOtherStreamSwitch) return OtherStreamOnGravir();
    if (mode == kWriterMode) return WriterOfTwoAtOnce();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
