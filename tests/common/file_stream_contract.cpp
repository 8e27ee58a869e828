// The file stream's one table of cases, one test per case: after each, every name holds either
// what it held before or the complete new image (as the case states), and nothing was left
// behind. Then a reader polling the names while converts replace them.
#include "tests/common/file_stream_contract.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <thread>

#include "platform/ui/exception.h"
#include "platform/ui/file_stream.h"
#include "tests/common/scratch_folder.h"

namespace fs = std::filesystem;

namespace file_stream_contract {

namespace {

const std::string kOld = "content that must survive\n";
const std::string kLonger(20000, 'x');
constexpr const char* kName = "gravir";
constexpr const char* kOtherLink = "gravir-link";        // the second hard link
constexpr const char* kLinkTarget = "elsewhere/target";  // what the symbolic link points to
constexpr const char* kTemporaryStart = ".gravir.qj~";   // the stream's new files beside it
constexpr const char* kVictim = "victim";  // this user's file another user's link points to
// 250 characters: a plain create takes it, a hidden name beside it would not fit unshortened.
const std::string kLongLeaf = "elsewhere/" + std::string(250, 'L');
// The user's own files that look like what a stream leaves behind; they stay as they are.
const char* const kLookAlikes[] = {
    ".gravir.original", ".gravir.12345678",         ".gravir.abcdefgh",
    ".ramka.backup01",  ".gravir.0123456789abcdef", ".gravir.0123456789ABCDEF.old",
    ".ramka.abcd1234",  "gravir.abcd1234",          ".gravir-abcd1234"};

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every name under `folder`, subfolders included, relative to it; a link is named as itself.
std::set<std::string> NamesUnder(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        names.insert(it->path().lexically_relative(folder).generic_string());
    return names;
}

// What a name holds, in words, so that a failure says what went wrong.
std::string Describe(const fs::path& path, const std::string& old) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) return "nothing";
    if (fs::is_directory(status)) return "a folder";
    if (fs::is_fifo(status)) return "a named pipe";
    const std::string bytes = Read(path);
    if (bytes == Image()) return "the new image";
    if (!old.empty() && bytes == old) return "its old content";
    if (bytes.empty()) return "an empty file";
    return "something else (" + std::to_string(bytes.size()) + " bytes)";
}

std::string Words(Holds holds) {
    switch (holds) {
        case Holds::NewImage:
            return "the new image";
        case Holds::OldContent:
            return "its old content";
        case Holds::Nothing:
            return "nothing";
        case Holds::EmptyFile:
            return "an empty file";
        case Holds::Folder:
            return "a folder";
        case Holds::Pipe:
            return "a named pipe";
    }
    return "?";
}

bool HasOldFile(Situation s) {
    switch (s) {
        case Situation::NewFile:
        case Situation::FolderOfThatName:
        case Situation::FolderNotWritable:
        case Situation::PipeWithoutReader:
        case Situation::PipeWithReader:
        case Situation::AnotherStreamRunning:
        case Situation::LinkToNowhere:
        case Situation::LinkToLongName:
        case Situation::LinkChainThroughSharedFolder:
            return false;
        default:
            return true;
    }
}

bool IsSymbolicLink(Situation s) {
    return s == Situation::SymbolicLink || s == Situation::LinkToNowhere ||
           s == Situation::OwnLinkInSharedFolder || s == Situation::ForeignLinkInSharedFolder;
}

bool HasSecondHardLink(Situation s) {
    return s == Situation::HardLink || s == Situation::HardLinkFullDisk ||
           s == Situation::NoJournalAnywhere;
}

}  // namespace

const std::string& Image() {
    static const std::string image = [] {
        std::string bytes(12585, '\0');
        for (std::size_t i = 0; i < 9000; ++i) bytes[i] = static_cast<char>(i * 7 + 1);
        return bytes;
    }();
    return image;
}

const std::vector<Case>& Cases() {
    using S = Situation;
    using St = Steps;
    using O = Outcome;
    using H = Holds;
    using P = Placement;
    // clang-format off
    static const std::vector<Case> cases = {
        {"NewFile", "a new file",
         S::NewFile, 0, St::WriteAndClose, O::Written, H::NewImage, P::NotChecked},
        {"LongerFile", "an existing longer file",
         S::LongerFile, 0, St::WriteAndClose, O::Written, H::NewImage, P::Replaced},
        {"ClosedByTheDestructor", "closed by the destructor alone",
         S::LongerFile, 0, St::WriteThenDestructor, O::Written, H::NewImage, P::Replaced},
        {"NothingWritten", "nothing written, closed by the destructor",
         S::LongerFile, 0, St::NothingWritten, O::Written, H::EmptyFile, P::Replaced},
        {"WriteAfterClose", "a write after close",
         S::NewFile, 0, St::WriteAfterClose, O::Written, H::NewImage, P::NotChecked},
        {"ReadOnlyFile", "a read-only file",
         S::ReadOnlyFile, 0, St::WriteAndClose, O::CreateRefused, H::OldContent, P::NotChecked},
        {"FolderOfThatName", "a folder of that name",
         S::FolderOfThatName, 0, St::WriteAndClose, O::CreateRefused, H::Folder, P::NotChecked},
        {"HeldElsewhere", "a file another process holds",
         S::HeldElsewhere, 0, St::WriteAndClose, O::CreateRefused, H::OldContent, P::NotChecked},
        {"SymbolicLink", "a symbolic link: the file it points to is replaced",
         S::SymbolicLink, 0, St::WriteAndClose, O::Written, H::NewImage, P::Replaced},
        {"LinkToNowhere", "a symbolic link to no file: the file is made where it points",
         S::LinkToNowhere, 0, St::WriteAndClose, O::Written, H::NewImage, P::NotChecked},
        {"HardLink", "a file with a second hard link: written in place",
         S::HardLink, 0, St::WriteAndClose, O::Written, H::NewImage, P::InPlace},
        {"FullDiskNoByte", "a full disk: no byte free",
         S::FullDisk, 0, St::WriteAndClose, O::WriteFails, H::OldContent, P::NotChecked},
        {"FullDiskOneBlock", "a full disk: one block free",
         S::FullDisk, 4096, St::WriteAndClose, O::WriteFails, H::OldContent, P::NotChecked},
        {"FullDiskAllButOneBlock", "a full disk: all but the last block free",
         S::FullDisk, 12288, St::WriteAndClose, O::WriteFails, H::OldContent, P::NotChecked},
        {"NearlyFullDisk", "a nearly full disk with room for the image",
         S::FullDisk, 16384, St::WriteAndClose, O::Written, H::NewImage, P::Replaced},
        {"HardLinkFullDisk", "a second hard link on a full disk: both names keep the old bytes",
         S::HardLinkFullDisk, 0, St::WriteAndClose, O::WriteFails, H::OldContent, P::NotChecked},
        {"HardLinkFullDiskOneBlock", "a second hard link, one block free",
         S::HardLinkFullDisk, 4096, St::WriteAndClose, O::WriteFails, H::OldContent,
         P::NotChecked},
        {"HardLinkRoomForTheImageOnly",
         "a second hard link, room for the image but not for its journal: the old bytes stay",
         S::HardLinkFullDisk, 16384, St::WriteAndClose, O::WriteFails, H::OldContent,
         P::NotChecked},
        {"HardLinkNearlyFullDisk",
         "a second hard link, room for the image and its journal: written in place",
         S::HardLinkFullDisk, 32768, St::WriteAndClose, O::Written, H::NewImage, P::InPlace},
        {"NoFileBesideNoRoom", "no inode and no space left: the old bytes stay",
         S::NoFileBeside, 0, St::WriteAndClose, O::WriteFails, H::OldContent, P::NotChecked},
        {"NoFileBesideRoom", "no inode left, room for the image: written in place",
         S::NoFileBeside, 16384, St::WriteAndClose, O::Written, H::NewImage, P::InPlace},
        {"FileSizeLimit0", "a file-size limit of 0 bytes",
         S::FileSizeLimit, 0, St::WriteAndClose, O::WriteFails, H::OldContent, P::NotChecked},
        {"FileSizeLimit1", "a file-size limit of 1 byte",
         S::FileSizeLimit, 1, St::WriteAndClose, O::WriteFails, H::OldContent, P::NotChecked},
        {"FileSizeLimit4096", "a file-size limit of 4096 bytes",
         S::FileSizeLimit, 4096, St::WriteAndClose, O::WriteFails, H::OldContent, P::NotChecked},
        {"FileSizeLimitOneShort", "a file-size limit one byte short of the image",
         S::FileSizeLimit, 12584, St::WriteAndClose, O::WriteFails, H::OldContent,
         P::NotChecked},
        {"FileSizeLimitExact", "a file-size limit of exactly the image",
         S::FileSizeLimit, 12585, St::WriteAndClose, O::Written, H::NewImage, P::Replaced},
        {"FolderNotWritable", "a folder without write access",
         S::FolderNotWritable, 0, St::WriteAndClose, O::CreateRefused, H::Nothing,
         P::NotChecked},
        {"FolderNotWritableFileIs", "a folder without write access, the file writable: in place",
         S::FolderNotWritableFileIs, 0, St::WriteAndClose, O::Written, H::NewImage, P::InPlace},
        {"FolderNotWritableFileSizeLimit",
         "the same with a file-size limit below the old bytes: no journal, refused",
         S::FolderNotWritableFileIs, 4096, St::WriteAndClose, O::CreateRefused, H::OldContent,
         P::NotChecked},
        {"OwnerCannotBeKept", "a file whose owner cannot be kept: written in place",
         S::OwnerCannotBeKept, 0, St::WriteAndClose, O::Written, H::NewImage, P::InPlace},
        {"PipeWithoutReader", "a named pipe nobody reads",
         S::PipeWithoutReader, 0, St::WriteAndClose, O::CreateRefused, H::Pipe, P::NotChecked},
        {"PipeWithReader", "a named pipe with a reader: the reader gets the image",
         S::PipeWithReader, 0, St::WriteAndClose, O::Written, H::Pipe, P::NotChecked},
        {"OwnLinkInSharedFolder", "this user's link in a sticky folder all may write",
         S::OwnLinkInSharedFolder, 0, St::WriteAndClose, O::Written, H::NewImage, P::Replaced},
        {"ForeignLinkInSharedFolder", "another user's link there: not followed",
         S::ForeignLinkInSharedFolder, 0, St::WriteAndClose, O::CreateRefused, H::OldContent,
         P::NotChecked},
        {"LinkChainThroughSharedFolder",
         "a link to another user's link in a sticky folder: not followed, the victim kept",
         S::LinkChainThroughSharedFolder, 0, St::WriteAndClose, O::CreateRefused, H::OldContent,
         P::NotChecked},
        {"KeepsWhatTheFileIs", "permissions and attributes of its own: all kept, nothing granted",
         S::KeepsWhatTheFileIs, 0, St::WriteAndClose, O::Written, H::NewImage, P::Replaced},
        {"LinkToLongName", "a link to no file of a 250-character name: made there",
         S::LinkToLongName, 0, St::WriteAndClose, O::Written, H::NewImage, P::NotChecked},
        {"NoJournalAnywhere", "in place with no journal possible anywhere: refused",
         S::NoJournalAnywhere, 16384, St::WriteAndClose, O::CreateRefused, H::OldContent,
         P::NotChecked},
        {"LeftoverOfAKilledRun",
         "an earlier run killed after writing: its file is removed, the user's look-alikes stay",
         S::LeftoverOfAKilledRun, 0, St::WriteAndClose, O::Written, H::NewImage, P::Replaced},
        {"AnotherStreamRunning", "another process's stream still open: its file is kept",
         S::AnotherStreamRunning, 0, St::WriteAndClose, O::Written, H::NewImage, P::NotChecked},
    };
    // clang-format on
    return cases;
}

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

namespace {

// Points the user's state folder, where journals go that cannot go beside the file, at
// `folder`.
void SetStateFolder(const fs::path& folder) {
#ifdef _WIN32
    _putenv_s("LOCALAPPDATA", folder.string().c_str());
#else
    setenv("XDG_STATE_HOME", folder.c_str(), 1);
#endif
}

class FileStreamContract : public testing::TestWithParam<Case> {
  protected:
    FileStreamContract() {
        fs::create_directory(state_);
        SetStateFolder(state_);
    }
    testing_support::ScratchFolder scratch_{"qj-file-stream"};
    const fs::path state_ = scratch_ / "state";
};

TEST_P(FileStreamContract, LeavesEachNameOldOrCompleteAndNothingBehind) {
    const Case& c = GetParam();
    const std::unique_ptr<ContractPlatform> platform = MakeContractPlatform();
    const fs::path here = scratch_ / "case";
    fs::create_directory(here);
    fs::current_path(here);
    // Longer than the image where the file is written over: its old end must go.
    const bool longer = c.situation == Situation::LongerFile ||
                        c.situation == Situation::HardLink ||
                        c.situation == Situation::FolderNotWritableFileIs ||
                        c.situation == Situation::OwnerCannotBeKept;
    const std::string old = longer ? kLonger : kOld;
    if (HasOldFile(c.situation)) Put(kName, old);
    if (c.situation == Situation::FolderOfThatName) {
        fs::create_directory(kName);
        Put(fs::path(kName) / "inside", kOld);
    }
    if (IsSymbolicLink(c.situation)) {
        fs::remove(kName);
        fs::create_directory("elsewhere");
        if (c.situation != Situation::LinkToNowhere) Put(kLinkTarget, old);
        std::error_code error;
        fs::create_symlink(kLinkTarget, kName, error);
        if (error) GTEST_SKIP() << "no symbolic link here (" << error.message() << ")";
    }
    if (c.situation == Situation::HardLink) fs::create_hard_link(kName, kOtherLink);
    if (c.situation == Situation::LinkToLongName) {
        fs::create_directory("elsewhere");
        std::error_code error;
        fs::create_symlink(fs::path(kLongLeaf).filename(), "elsewhere/short", error);
        fs::create_symlink("elsewhere/short", kName, error);
        if (error) GTEST_SKIP() << "no symbolic link here (" << error.message() << ")";
    }
    if (c.situation == Situation::LinkChainThroughSharedFolder) Put(kVictim, kOld);

    Arranged arranged = platform->Arrange(c, here, old);
    if (!arranged.skipped.empty()) {
        arranged.keep.reset();
        GTEST_SKIP() << arranged.skipped;
    }
    ASSERT_FALSE(testing::Test::HasFailure()) << "the situation was not brought about";
    const fs::path folder = arranged.folder.empty() ? here : arranged.folder;
    fs::current_path(folder);
    if (c.situation == Situation::LeftoverOfAKilledRun) {
        // Near the pattern, but not a leftover of this name's stream: the user's own files.
        for (const char* other : kLookAlikes) Put(other, kOld);
    }
    const std::set<std::string> namesBefore = NamesUnder(folder);
    const std::string idBefore = HasOldFile(c.situation) ? platform->FileId(kName) : "";
    const std::string whatBefore = HasOldFile(c.situation) ? platform->WhatItIs(kName) : "";

    std::string createError, writeError, laterError;
    try {
        ui::FileStream stream(kName);
        writeError = MessageOf([&] {
            if (c.steps != Steps::NothingWritten) {
                EXPECT_EQ(stream.Write(Image().data(), Image().size()), Image().size());
            }
            if (c.steps == Steps::WriteAndClose || c.steps == Steps::WriteAfterClose)
                stream.Close();
        });
        if (c.steps == Steps::WriteAfterClose && writeError.empty()) {
            laterError = MessageOf([&] { stream.Write("x", 1); });
            EXPECT_EQ(MessageOf([&] { stream.Close(); }), "") << "a second Close()";
            EXPECT_EQ(laterError, "Cannot write file gravir");
        }
    } catch (const ui::Exception& error) {
        createError = error.Message();
    }
    arranged.keep.reset();

    EXPECT_EQ(createError, c.outcome == Outcome::CreateRefused ? "Cannot create file gravir" : "");
    EXPECT_EQ(writeError, c.outcome == Outcome::WriteFails ? "Cannot write file gravir" : "");

    // What every name holds now, read through a link.
    const std::string held = Describe(kName, old);
    EXPECT_EQ(held, Words(c.holds));
    std::string others;  // what the other names hold, for the line printed below
    if (c.situation == Situation::FolderOfThatName) {
        EXPECT_EQ(Read("gravir/inside"), kOld);
    }
    if (IsSymbolicLink(c.situation)) {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(kName))) << "the link stays a link";
        const std::string target = Describe(here / kLinkTarget, old);
        EXPECT_EQ(target, Words(c.holds)) << "the link's target";
        others += "; the link's target holds " + target;
    }
    if (HasSecondHardLink(c.situation)) {
        const std::string second = Describe(kOtherLink, old);
        EXPECT_EQ(second, Words(c.holds)) << "the second hard link";
        others += "; gravir-link holds " + second;
    }
    if (c.situation == Situation::LinkToLongName) {
        const std::string longName = Describe(here / kLongLeaf, old);
        EXPECT_EQ(longName, Words(c.holds)) << "the long name";
        others += "; the long name holds " + longName;
    }
    if (c.situation == Situation::LinkChainThroughSharedFolder) {
        const std::string victim = Describe(here / kVictim, kOld);
        EXPECT_EQ(victim, "its old content") << "the victim";
        others += "; the victim holds " + victim;
    }
    if (c.situation == Situation::LeftoverOfAKilledRun) {
        int kept = 0;
        for (const char* other : kLookAlikes) {
            EXPECT_EQ(Read(other), kOld) << other;
            kept += Read(other) == kOld ? 1 : 0;
        }
        others += "; " + std::to_string(kept) + " of " + std::to_string(std::size(kLookAlikes)) +
                  " look-alikes hold their own bytes";
    }
    // Whether replaced, written in place or refused, the file is what it was: no owner, mode,
    // ACL or attribute lost, nothing granted.
    if (HasOldFile(c.situation)) {
        const std::string whatAfter = platform->WhatItIs(kName);
        EXPECT_EQ(whatAfter, whatBefore) << "what the file is";
        if (c.situation == Situation::KeepsWhatTheFileIs) others += "; it is still " + whatAfter;
    }

    std::string placement;
    if (HasOldFile(c.situation) && c.outcome == Outcome::Written) {
        const bool replaced = platform->FileId(kName) != idBefore;
        placement = replaced ? ", replaced by a new file" : ", written in place";
        if (c.placement == Placement::Replaced) {
            EXPECT_TRUE(replaced) << "not replaced";
        }
        if (c.placement == Placement::InPlace) {
            EXPECT_FALSE(replaced) << "not in place";
        }
    }

    // Nothing left behind: every name there now was there before, or is the one written; and
    // no new file of a stream's, not even one an earlier, killed run left. Nothing else went.
    std::set<std::string> allowed = namesBefore;
    allowed.insert(kName);
    if (c.situation == Situation::LinkToNowhere) allowed.insert(kLinkTarget);
    if (c.situation == Situation::LinkToLongName) allowed.insert(kLongLeaf);
    const std::set<std::string> namesAfter = NamesUnder(folder);
    for (const std::string& name : namesAfter) {
        EXPECT_TRUE(allowed.count(name) == 1) << "left behind: " << name;
        EXPECT_NE(name.rfind(kTemporaryStart, 0), 0u) << "a stream's new file is left: " << name;
    }
    for (const std::string& name : namesBefore) {
        if (name.rfind(kTemporaryStart, 0) != 0) {
            EXPECT_EQ(namesAfter.count(name), 1u) << "removed: " << name;
        }
    }
    // No journal is left in the state folder either.
    EXPECT_EQ(NamesUnder(state_).size(), NamesUnder(state_).count("qj-converter"))
        << "left in the state folder";
    std::printf("[ contract ] %s: %s%s%s%s\n", c.what,
                createError.empty() ? (writeError.empty() ? "" : "\"Cannot write file\"; ")
                                    : "\"Cannot create file\"; ",
                ("gravir holds " + held).c_str(), placement.c_str(), others.c_str());
}

INSTANTIATE_TEST_SUITE_P(Every, FileStreamContract, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// While ten converts replace both names, a reader polling them never finds one missing, nor
// anything but the whole old or the whole new content (a name held at that moment is no read).
TEST(FileStreamWhileConverting, AReaderPollingTheNamesNeverFindsOneMissingOrPartial) {
    testing_support::ScratchFolder scratch("qj-file-stream");
    const std::unique_ptr<ContractPlatform> platform = MakeContractPlatform();
    const std::string images[2] = {Image(), Image().substr(0, 5430)};
    const char* names[2] = {"gravir", "ramka"};
    for (int i = 0; i < 2; ++i) Put(names[i], kOld);
    std::atomic<bool> done{false};
    long reads = 0, missing = 0, partial = 0, busy = 0;
    std::thread reader([&] {
        std::string bytes;
        while (!done.load()) {
            for (int i = 0; i < 2; ++i) {
                switch (platform->ReadWhole(scratch / names[i], bytes)) {
                    case ReadResult::Missing:
                        ++missing;
                        break;
                    case ReadResult::Busy:
                        ++busy;
                        break;
                    case ReadResult::Read:
                        ++reads;
                        if (bytes != kOld && bytes != images[i]) ++partial;
                        break;
                }
            }
        }
    });
    std::string failure;
    for (int convert = 0; convert < 10 && failure.empty(); ++convert) {
        for (int i = 0; i < 2 && failure.empty(); ++i) {
            failure = MessageOf([&] {
                ui::FileStream stream(names[i]);
                stream.Write(images[i].data(), images[i].size());
                stream.Close();
            });
        }
    }
    done = true;
    reader.join();
    std::printf("%ld whole reads, %ld missing, %ld partial, %ld held at that moment\n", reads,
                missing, partial, busy);
    EXPECT_EQ(failure, "");
    EXPECT_GT(reads, 0);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(partial, 0);
    EXPECT_TRUE(Read(scratch / "gravir") == images[0]) << "gravir is not the new image";
    EXPECT_TRUE(Read(scratch / "ramka") == images[1]) << "ramka is not the new image";
    EXPECT_EQ(NamesUnder(scratch.Path()), (std::set<std::string>{"gravir", "ramka"}));
}

}  // namespace

}  // namespace file_stream_contract
