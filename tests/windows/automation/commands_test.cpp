// The three commands through the real window: fill-in, convert with its completion box, exit,
// and every way the convert command can fail, each followed by proof the window still works.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "tests/common/expected_files.h"
#include "tests/windows/automation/expected.h"
#include "tests/windows/automation/probe.h"
#include "tests/windows/automation/session.h"

namespace automation {
namespace {

std::string Contents(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names of the files the convert command writes, for a folder's contents to be compared with.
std::set<std::wstring> SampleNames() {
    std::set<std::wstring> names;
    for (const expected::Sample& sample : expected::kSamples) names.emplace(sample.wideName);
    return names;
}

// The first and the second file the convert command writes, for the cases that stop it at one.
const std::wstring kFirst(expected::kSamples[0].wideName);
const std::wstring kSecond(expected::kSamples[1].wideName);

// The names in a folder, so that a file left behind shows.
std::set<std::wstring> NamesIn(const std::wstring& folder) {
    std::set<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().wstring());
    return names;
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class CommandsTest : public testing::Test {
  protected:
    HWND Control(std::string_view name) const { return session_->Children()[IndexOf(name)]; }
    void Click(std::string_view name) const { PostMessageW(Control(name), BM_CLICK, 0, 0); }

    // Clicks "конвертировать" and returns the box that follows, or fails.
    HWND Convert() const {
        Click("Button5");
        const HWND box = session_->WaitForBox();
        EXPECT_NE(box, nullptr) << "no message box after convert";
        return box;
    }

    // The window still answers: the fill-in command works and convert succeeds afterwards.
    void ExpectStillWorking(const std::wstring& folder) const {
        // The box is gone before the program's call that showed it returns and enables the
        // window again: wait for that, rather than catch the moment between the two.
        const HWND main = session_->Main();
        EXPECT_TRUE(WaitFor([main] { return IsWindowEnabled(main) != FALSE; }))
            << "the window stays disabled after the box";
        session_->Press(Control("Button3"));
        EXPECT_EQ(TextOf(Control("Edit2")), kTargetFiles);
        const HWND box = Convert();
        if (box == nullptr) return;
        EXPECT_EQ(ReadBox(box).text, kDoneMessage);
        EXPECT_TRUE(DismissBox(box));
        ExpectFilesWritten(folder);
    }

    // Each file of the command holds its image, of the size it must have.
    static void ExpectFilesWritten(const std::wstring& folder) {
        for (const expected::File& file : expected::Files()) {
            const std::string contents = Contents(folder + L"\\" + std::wstring(file.wideName));
            EXPECT_EQ(contents.size(), file.size) << file.name;
            EXPECT_EQ(contents, file.bytes) << file.name;
        }
    }

    void Start(const std::wstring& folder) { session_.emplace(folder); }

    std::optional<Session> session_;
};

TEST_F(CommandsTest, FillInSetsBothFieldsEveryTimeAndLeavesThemDisabled) {
    ScratchFolder folder;
    Start(folder.Path());
    for (int time = 0; time < 2; ++time) {
        session_->Press(Control("Button3"));
        EXPECT_EQ(TextOf(Control("Edit1")), kSourceFiles);
        EXPECT_EQ(TextOf(Control("Edit2")), kTargetFiles);
        EXPECT_FALSE(IsWindowEnabled(Control("Edit1")));
        EXPECT_FALSE(IsWindowEnabled(Control("Edit2")));
    }
    EXPECT_TRUE(session_->Boxes().empty());
    EXPECT_TRUE(NamesIn(folder.Path()).empty()) << "fill-in writes nothing";
}

TEST_F(CommandsTest, ConvertWritesBothFilesAndShowsATrulyModalCompletionBox) {
    ScratchFolder folder;
    // An older, longer first file is cut to the image, not partly overwritten.
    std::ofstream(std::filesystem::path(folder / kFirst), std::ios::binary)
        << std::string(expected::kSamples[0].size + 8000, 'x');
    Start(folder.Path());
    const HWND box = Convert();
    ASSERT_NE(box, nullptr);

    const BoxContents contents = ReadBox(box);
    EXPECT_EQ(contents.caption, kTitle);
    EXPECT_EQ(contents.text, kDoneMessage);
    EXPECT_FALSE(contents.icon);
    ASSERT_EQ(contents.buttons.size(), 1u);
    EXPECT_EQ(contents.buttons.front(), L"OK");
    EXPECT_TRUE(contents.firstButtonIsDefault);
    EXPECT_FALSE(IsWindowEnabled(session_->Main())) << "the main window takes no input";
    EXPECT_EQ(GetWindow(box, GW_OWNER), GetWindow(session_->Main(), GW_OWNER));

    EXPECT_EQ(TextOf(Control("Edit1")), kSourceFiles);
    EXPECT_EQ(TextOf(Control("Edit2")), kTargetFiles);
    ExpectFilesWritten(folder.Path());
    EXPECT_EQ(NamesIn(folder.Path()), SampleNames());

    ASSERT_TRUE(DismissBox(box));
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(session_->Main()) != FALSE; }));
    // Activation and focus come back to the button that was pressed.
    EXPECT_TRUE(WaitFor([&] { return ActiveOf(session_->ThreadId()) == session_->Main(); }));
    EXPECT_TRUE(WaitFor([&] { return FocusOf(session_->ThreadId()) == Control("Button5"); }));
    EXPECT_TRUE(session_->Boxes().empty());
}

TEST_F(CommandsTest, ExitEndsTheProgramWithCodeZero) {
    ScratchFolder folder;
    Start(folder.Path());
    Click("Button2");
    EXPECT_EQ(session_->WaitForExit(), 0u);
}

TEST_F(CommandsTest, ClosingByTheTitleBarEndsTheProgramWithCodeZero) {
    ScratchFolder folder;
    Start(folder.Path());
    PostMessageW(session_->Main(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(session_->WaitForExit(), 0u);
}

// A quit the user did not ask for (posted to the program's thread from outside, as when the
// session ends under it) ends the program with that quit's code, never with a success.
TEST_F(CommandsTest, AQuitFromOutsideEndsTheProgramWithItsCode) {
    ScratchFolder folder;
    Start(folder.Path());
    ASSERT_TRUE(PostThreadMessageW(session_->ThreadId(), WM_QUIT, 3, 0));
    EXPECT_EQ(session_->WaitForExit(), 3u);
}

// The error box of a failed convert: caption, error icon, the message of `form` for the file
// `name` with its ".".
void ExpectErrorBox(HWND box, std::wstring_view form, std::wstring_view name) {
    ASSERT_NE(box, nullptr);
    const BoxContents contents = ReadBox(box);
    EXPECT_EQ(contents.caption, kTitle);
    EXPECT_EQ(contents.text, expected::ErrorBoxText(form, name));
    EXPECT_TRUE(contents.icon) << "the error icon";
    ASSERT_EQ(contents.buttons.size(), 1u);
    EXPECT_EQ(contents.buttons.front(), L"OK");
}

TEST_F(CommandsTest, AFolderWhereTheFirstFileGoesStopsConvertWithAnErrorBox) {
    ScratchFolder folder;
    ASSERT_TRUE(CreateDirectoryW((folder / kFirst).c_str(), nullptr));
    Start(folder.Path());
    const HWND box = Convert();
    ExpectErrorBox(box, expected::kWideCannotCreate, kFirst);
    EXPECT_FALSE(IsWindowEnabled(session_->Main()));
    EXPECT_FALSE(Exists(folder / kSecond)) << "the command stopped at the first file";
    EXPECT_EQ(TextOf(Control("Edit1")), kSourceFiles) << "the fields keep their new texts";
    ASSERT_TRUE(DismissBox(box));
    EXPECT_TRUE(session_->Boxes().empty()) << "no completion box after an error";
    ASSERT_TRUE(RemoveDirectoryW((folder / kFirst).c_str()));
    ExpectStillWorking(folder.Path());
}

TEST_F(CommandsTest, TheSecondFileHeldOpenElsewhereFailsAfterTheFirstIsCompleteAndClosed) {
    ScratchFolder folder;
    const HANDLE holder = CreateFileW((folder / kSecond).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    Start(folder.Path());
    const HWND box = Convert();
    ExpectErrorBox(box, expected::kWideCannotCreate, kSecond);
    EXPECT_EQ(Contents(folder / kFirst), expected::Files()[0].bytes);
    // Closed: nobody else holds it, so it opens with no sharing at all.
    const HANDLE first = CreateFileW((folder / kFirst).c_str(), GENERIC_READ, 0, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(first, INVALID_HANDLE_VALUE) << "the first file is still open in the program";
    if (first != INVALID_HANDLE_VALUE) CloseHandle(first);
    ASSERT_TRUE(DismissBox(box));
    CloseHandle(holder);
    ExpectStillWorking(folder.Path());
}

TEST_F(CommandsTest, AFullDiskIsReportedAsAFailedWrite) {
    const std::wstring& disk = TheSetup().fullDiskDir;
    if (disk.empty())
        GTEST_SKIP() << "no small file system mounted (QJ_FULL_DISK_DIR): mounting one needs root";
    Start(disk);
    const HWND box = Convert();
    ExpectErrorBox(box, expected::kWideCannotWrite, kFirst);
    ASSERT_TRUE(DismissBox(box));
    EXPECT_TRUE(session_->Boxes().empty()) << "no completion box after an error";
    // The box goes before the program enables its window again: wait for that.
    const HWND main = session_->Main();
    EXPECT_TRUE(WaitFor([main] { return IsWindowEnabled(main) != FALSE; }));
    session_->Press(Control("Button3"));
    EXPECT_EQ(TextOf(Control("Edit1")), kSourceFiles);
    // Nothing is left under the name, nor beside it.
    EXPECT_EQ(NamesIn(disk), std::set<std::wstring>{});
    session_.reset();
}

// A convert that finds too little room changes neither file and leaves nothing behind; once
// space is freed, the next convert in the same window writes both.
TEST_F(CommandsTest, AFullDiskLosesNothingAndTheNextConvertAfterFreeingSpaceSucceeds) {
    const std::wstring& disk = TheSetup().smallDiskDir;
    if (disk.empty())
        GTEST_SKIP() << "no small file system mounted (QJ_SMALL_DISK_DIR): mounting one needs root";
    ScratchFolder folder("qj-full", disk);
    for (const expected::Sample& sample : expected::kSamples)
        std::ofstream(std::filesystem::path(folder / sample.wideName), std::ios::binary)
            << "old " << sample.name;
    // 8 KiB left: less than the new first file needs beside the old one.
    ULARGE_INTEGER available{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(folder.Path().c_str(), &available, nullptr, nullptr));
    ASSERT_GT(available.QuadPart, 8192u);
    std::ofstream(std::filesystem::path(folder / L"filler"), std::ios::binary)
        << std::string(available.QuadPart - 8192, 'f');
    Start(folder.Path());
    const HWND box = Convert();
    ExpectErrorBox(box, expected::kWideCannotWrite, kFirst);
    for (const expected::Sample& sample : expected::kSamples)
        EXPECT_EQ(Contents(folder / sample.wideName), "old " + std::string(sample.name))
            << "the command stopped at the first file";
    std::set<std::wstring> names = SampleNames();
    names.insert(L"filler");
    EXPECT_EQ(NamesIn(folder.Path()), names);
    ASSERT_TRUE(DismissBox(box));

    ASSERT_TRUE(DeleteFileW((folder / L"filler").c_str()));
    const HWND done = Convert();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(ReadBox(done).text, kDoneMessage);
    ExpectFilesWritten(folder.Path());
    EXPECT_EQ(NamesIn(folder.Path()), SampleNames());
    EXPECT_TRUE(DismissBox(done));
    session_.reset();
}

}  // namespace
}  // namespace automation
