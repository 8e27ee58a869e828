// The three commands through the real window: fill-in, convert with its completion box, exit,
// and every way the convert command can fail, each followed by proof the window still works.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "samples/program_images.h"
#include "tests/windows/automation/expected.h"
#include "tests/windows/automation/probe.h"
#include "tests/windows/automation/session.h"

namespace automation {
namespace {

std::string Contents(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Bytes(samples::ProgramImage image) {
    return {reinterpret_cast<const char*>(image.start), image.length};
}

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
        EXPECT_EQ(Contents(folder + L"\\gravir"), Bytes(samples::EngravingImage()));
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
    EXPECT_FALSE(Exists(folder / L"gravir")) << "fill-in writes nothing";
}

TEST_F(CommandsTest, ConvertWritesBothFilesAndShowsATrulyModalCompletionBox) {
    ScratchFolder folder;
    // An older, longer "gravir" is cut to the image, not partly overwritten.
    std::ofstream(std::filesystem::path(folder / L"gravir"), std::ios::binary)
        << std::string(20000, 'x');
    Start(folder.Path());
    const HWND box = Convert();
    ASSERT_NE(box, nullptr);

    const BoxContents contents = ReadBox(box);
    EXPECT_EQ(contents.caption, L"Demo");
    EXPECT_EQ(contents.text, kDoneMessage);
    EXPECT_FALSE(contents.icon);
    ASSERT_EQ(contents.buttons.size(), 1u);
    EXPECT_EQ(contents.buttons.front(), L"OK");
    EXPECT_TRUE(contents.firstButtonIsDefault);
    EXPECT_FALSE(IsWindowEnabled(session_->Main())) << "the main window takes no input";
    EXPECT_EQ(GetWindow(box, GW_OWNER), GetWindow(session_->Main(), GW_OWNER));

    EXPECT_EQ(TextOf(Control("Edit1")), kSourceFiles);
    EXPECT_EQ(TextOf(Control("Edit2")), kTargetFiles);
    EXPECT_EQ(Contents(folder / L"gravir"), Bytes(samples::EngravingImage()));
    const std::string ramka = Contents(folder / L"ramka");
    EXPECT_EQ(ramka.size(), 5430u);
    EXPECT_EQ(ramka, Bytes(samples::FrameImage()));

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

// The error box of a failed convert: caption, error icon, the message with its ".".
void ExpectErrorBox(HWND box, std::wstring_view message) {
    ASSERT_NE(box, nullptr);
    const BoxContents contents = ReadBox(box);
    EXPECT_EQ(contents.caption, L"Demo");
    EXPECT_EQ(contents.text, message);
    EXPECT_TRUE(contents.icon) << "the error icon";
    ASSERT_EQ(contents.buttons.size(), 1u);
    EXPECT_EQ(contents.buttons.front(), L"OK");
}

TEST_F(CommandsTest, AFolderNamedGravirStopsConvertWithAnErrorBox) {
    ScratchFolder folder;
    ASSERT_TRUE(CreateDirectoryW((folder / L"gravir").c_str(), nullptr));
    Start(folder.Path());
    const HWND box = Convert();
    ExpectErrorBox(box, L"Cannot create file gravir.");
    EXPECT_FALSE(IsWindowEnabled(session_->Main()));
    EXPECT_FALSE(Exists(folder / L"ramka")) << "the command stopped at gravir";
    EXPECT_EQ(TextOf(Control("Edit1")), kSourceFiles) << "the fields keep their new texts";
    ASSERT_TRUE(DismissBox(box));
    EXPECT_TRUE(session_->Boxes().empty()) << "no completion box after an error";
    ASSERT_TRUE(RemoveDirectoryW((folder / L"gravir").c_str()));
    ExpectStillWorking(folder.Path());
}

TEST_F(CommandsTest, RamkaHeldOpenElsewhereFailsAfterGravirIsCompleteAndClosed) {
    ScratchFolder folder;
    const HANDLE holder = CreateFileW((folder / L"ramka").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    Start(folder.Path());
    const HWND box = Convert();
    ExpectErrorBox(box, L"Cannot create file ramka.");
    EXPECT_EQ(Contents(folder / L"gravir"), Bytes(samples::EngravingImage()));
    // Closed: nobody else holds it, so it opens with no sharing at all.
    const HANDLE gravir = CreateFileW((folder / L"gravir").c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(gravir, INVALID_HANDLE_VALUE) << "gravir is still open in the program";
    if (gravir != INVALID_HANDLE_VALUE) CloseHandle(gravir);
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
    ExpectErrorBox(box, L"Cannot write file gravir.");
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
    std::ofstream(std::filesystem::path(folder / L"gravir"), std::ios::binary) << "old gravir";
    std::ofstream(std::filesystem::path(folder / L"ramka"), std::ios::binary) << "old ramka";
    // 8 KiB left: less than the new "gravir" needs beside the old one.
    ULARGE_INTEGER available{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(folder.Path().c_str(), &available, nullptr, nullptr));
    ASSERT_GT(available.QuadPart, 8192u);
    std::ofstream(std::filesystem::path(folder / L"filler"), std::ios::binary)
        << std::string(available.QuadPart - 8192, 'f');
    Start(folder.Path());
    const HWND box = Convert();
    ExpectErrorBox(box, L"Cannot write file gravir.");
    EXPECT_EQ(Contents(folder / L"gravir"), "old gravir");
    EXPECT_EQ(Contents(folder / L"ramka"), "old ramka") << "the command stopped at gravir";
    EXPECT_EQ(NamesIn(folder.Path()), (std::set<std::wstring>{L"filler", L"gravir", L"ramka"}));
    ASSERT_TRUE(DismissBox(box));

    ASSERT_TRUE(DeleteFileW((folder / L"filler").c_str()));
    const HWND done = Convert();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(ReadBox(done).text, kDoneMessage);
    EXPECT_EQ(Contents(folder / L"gravir"), Bytes(samples::EngravingImage()));
    EXPECT_EQ(Contents(folder / L"ramka"), Bytes(samples::FrameImage()));
    EXPECT_EQ(NamesIn(folder.Path()), (std::set<std::wstring>{L"gravir", L"ramka"}));
    EXPECT_TRUE(DismissBox(done));
    session_.reset();
}

}  // namespace
}  // namespace automation
