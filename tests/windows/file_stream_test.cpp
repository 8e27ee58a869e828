// The Windows file stream against the real file system: create mode, no sharing, and every
// failure reported with the file's name as given.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ui/exception.h"
#include "ui/file_stream.h"

namespace {

// A private, empty folder that is the current folder for the duration of one test.
class FileStreamTest : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
        wchar_t oldFolder[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, oldFolder);
        previous_ = oldFolder;
        folder_ = std::wstring(temp) + L"qj-file-stream-" + std::to_wstring(GetCurrentProcessId()) +
                  L"-" + std::to_wstring(GetTickCount64());
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
        ASSERT_TRUE(SetCurrentDirectoryW(folder_.c_str()));
    }
    void TearDown() override {
        SetCurrentDirectoryW(previous_.c_str());
        std::wstring pattern = folder_ + L"\\*";
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW(pattern.c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring path = folder_ + L"\\" + found.cFileName;
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                    RemoveDirectoryW(path.c_str());
                else
                    DeleteFileW(path.c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(folder_.c_str());
    }

    static std::string Contents(const std::wstring& name) {
        std::ifstream in(std::filesystem::path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Put(const std::wstring& name, const std::string& bytes) {
        std::ofstream(std::filesystem::path(name), std::ios::binary) << bytes;
    }
    // The message of the ui::Exception that `action` raises, or "" when it raises none.
    template <class Action>
    static std::string MessageOf(Action action) {
        try {
            action();
        } catch (const ui::Exception& error) {
            return error.Message();
        }
        return "";
    }

    std::wstring previous_;
    std::wstring folder_;
};

TEST_F(FileStreamTest, WritesEveryByteIncludingZerosAndReturnsTheCount) {
    std::string bytes(5430, '\0');
    for (std::size_t i = 0; i < 1089; ++i) bytes[i] = static_cast<char>(i * 7 + 1);
    ui::FileStream stream("ramka");
    EXPECT_EQ(stream.Write(bytes.data(), bytes.size()), bytes.size());
    stream.Close();
    EXPECT_EQ(Contents(L"ramka"), bytes);
}

TEST_F(FileStreamTest, EmptiesALongerExistingFileInsteadOfOverwritingItsStart) {
    Put(L"gravir", std::string(20000, 'x'));
    {
        ui::FileStream stream("gravir");
        stream.Write("abc", 3);
        stream.Close();
    }
    EXPECT_EQ(Contents(L"gravir"), "abc");
}

TEST_F(FileStreamTest, CreatesAnEmptyFileEvenWithoutAWrite) {
    Put(L"gravir", "old");
    { ui::FileStream stream("gravir"); }  // closed by the destructor
    EXPECT_EQ(Contents(L"gravir"), "");
}

TEST_F(FileStreamTest, KeepsTheFileFromEveryoneElseWhileOpen) {
    ui::FileStream stream("gravir");
    for (DWORD access : {DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE}}) {
        const HANDLE other = CreateFileW(L"gravir", access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(other, INVALID_HANDLE_VALUE) << "access " << access;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    }
    stream.Close();
    const HANDLE after = CreateFileW(L"gravir", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(after, INVALID_HANDLE_VALUE) << "still held after Close()";
    if (after != INVALID_HANDLE_VALUE) CloseHandle(after);
}

TEST_F(FileStreamTest, ANameInCyrillicReachesTheFileSystemAsWideCharacters) {
    const std::string name = "\xd1\x80\xd0\xb0\xd0\xbc\xd0\xba\xd0\xb0";  // "рамка" in UTF-8
    {
        ui::FileStream stream(name);
        stream.Write("1", 1);
        stream.Close();
    }
    EXPECT_EQ(Contents(L"\x0440\x0430\x043c\x043a\x0430"), "1");
}

struct CreateFailure {
    const char* what;
    const wchar_t* setUp;  // a folder of this name is made first, if not null
    const char* name;      // passed to the stream and expected in the message as passed
};

TEST_F(FileStreamTest, ReportsEveryFileItCannotCreateByTheNameAsPassed) {
    const CreateFailure cases[] = {
        {"a folder of that name", L"gravir", "gravir"},
        {"a folder that does not exist", nullptr, "no-such-folder\\ramka"},
        {"forward slashes kept as given", nullptr, "no-such-folder/ramka"},
        {"a name Windows forbids", nullptr, "ram?ka"},
    };
    for (const CreateFailure& c : cases) {
        if (c.setUp != nullptr) {
            ASSERT_TRUE(CreateDirectoryW(c.setUp, nullptr)) << c.what;
        }
        EXPECT_EQ(MessageOf([&] { ui::FileStream stream(c.name); }),
                  std::string("Cannot create file ") + c.name)
            << c.what;
    }
}

TEST_F(FileStreamTest, ReportsAFileHeldOpenWithoutSharingAndLeavesItAlone) {
    Put(L"ramka", "kept");
    const HANDLE holder = CreateFileW(L"ramka", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(MessageOf([] { ui::FileStream stream("ramka"); }), "Cannot create file ramka");
    CloseHandle(holder);
    EXPECT_EQ(Contents(L"ramka"), "kept");
}

TEST_F(FileStreamTest, AWriteThatFindsNoRoomIsAnError) {
    // Wine maps Z: to the Unix root; its /dev/full takes no byte and reports a full disk.
    const HANDLE probe = CreateFileW(L"Z:\\dev\\full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "no full device at Z:\\dev\\full (not running under Wine)";
    CloseHandle(probe);
    const std::string bytes(4096, 'g');
    ui::FileStream stream("Z:\\dev\\full");
    EXPECT_EQ(MessageOf([&] { stream.Write(bytes.data(), bytes.size()); }),
              "Cannot write file Z:\\dev\\full");
}

TEST_F(FileStreamTest, AWriteAfterCloseIsAnErrorAndASecondCloseIsNot) {
    ui::FileStream stream("gravir");
    stream.Close();
    EXPECT_EQ(MessageOf([&] { stream.Write("x", 1); }), "Cannot write file gravir");
    EXPECT_EQ(MessageOf([&] { stream.Close(); }), "");
    EXPECT_EQ(Contents(L"gravir"), "");
}

}  // namespace
