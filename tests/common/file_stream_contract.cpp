// The file stream's one table of cases and the loop that runs it: after each case every name
// holds either what it held before or the complete new image, and nothing else was left behind.
#include "tests/common/file_stream_contract.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "platform/ui/exception.h"
#include "platform/ui/file_stream.h"

namespace fs = std::filesystem;

namespace file_stream_contract {

namespace {

const std::string kOld = "content that must survive\n";
const std::string kLonger(20000, 'x');
constexpr const char* kName = "gravir";
constexpr const char* kOtherLink = "gravir-link";        // the second hard link
constexpr const char* kLinkTarget = "elsewhere/target";  // what the symbolic link points to

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every name under `folder`, subfolders included, relative to it.
std::set<std::string> NamesUnder(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        names.insert(fs::relative(it->path(), folder).generic_string());
    return names;
}

// What a name holds, in words, so that a failure says what went wrong.
std::string Describe(const fs::path& path, const std::string& old) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) return "nothing";
    if (fs::is_directory(status)) return "a folder";
    const std::string bytes = Read(path);
    if (bytes == Image()) return "the new image";
    if (!old.empty() && bytes == old) return "its old content";
    if (bytes.empty()) return "nothing written (0 bytes)";
    return "something else (" + std::to_string(bytes.size()) + " bytes)";
}

bool HasOldFile(Situation s) {
    return s != Situation::NewFile && s != Situation::FolderOfThatName &&
           s != Situation::FolderNotWritable;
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
    using P = Placement;
    static const std::vector<Case> cases = {
        {"a new file", S::NewFile, 0, St::WriteAndClose, O::Written, P::NotChecked},
        {"an existing longer file", S::LongerFile, 0, St::WriteAndClose, O::Written, P::Replaced},
        {"closed by the destructor alone", S::LongerFile, 0, St::WriteThenDestructor, O::Written,
         P::Replaced},
        {"nothing written, closed by the destructor", S::LongerFile, 0, St::NothingWritten,
         O::Written, P::Replaced},
        {"a write after close", S::NewFile, 0, St::WriteAfterClose, O::Written, P::NotChecked},
        {"a read-only file", S::ReadOnlyFile, 0, St::WriteAndClose, O::CreateRefused,
         P::NotChecked},
        {"a folder of that name", S::FolderOfThatName, 0, St::WriteAndClose, O::CreateRefused,
         P::NotChecked},
        {"a file another process holds", S::HeldElsewhere, 0, St::WriteAndClose, O::CreateRefused,
         P::NotChecked},
        {"a symbolic link: the file it points to is replaced", S::SymbolicLink, 0,
         St::WriteAndClose, O::Written, P::Replaced},
        {"a file with a second hard link: written in place", S::HardLink, 0, St::WriteAndClose,
         O::Written, P::InPlace},
        {"a full disk: no byte free", S::FullDisk, 0, St::WriteAndClose, O::WriteFails,
         P::NotChecked},
        {"a full disk: one block free", S::FullDisk, 4096, St::WriteAndClose, O::WriteFails,
         P::NotChecked},
        {"a full disk: all but the last block free", S::FullDisk, 12288, St::WriteAndClose,
         O::WriteFails, P::NotChecked},
        {"a nearly full disk with room for the image", S::FullDisk, 16384, St::WriteAndClose,
         O::Written, P::Replaced},
        {"a file-size limit of 0 bytes", S::FileSizeLimit, 0, St::WriteAndClose, O::WriteFails,
         P::NotChecked},
        {"a file-size limit of 1 byte", S::FileSizeLimit, 1, St::WriteAndClose, O::WriteFails,
         P::NotChecked},
        {"a file-size limit of 4096 bytes", S::FileSizeLimit, 4096, St::WriteAndClose,
         O::WriteFails, P::NotChecked},
        {"a file-size limit one byte short of the image", S::FileSizeLimit, 12584,
         St::WriteAndClose, O::WriteFails, P::NotChecked},
        {"a file-size limit of exactly the image", S::FileSizeLimit, 12585, St::WriteAndClose,
         O::Written, P::Replaced},
        {"a folder without write access", S::FolderNotWritable, 0, St::WriteAndClose,
         O::CreateRefused, P::NotChecked},
        {"a folder without write access, the file writable: written in place",
         S::FolderNotWritableFileIs, 0, St::WriteAndClose, O::Written, P::InPlace},
        {"a file whose owner cannot be kept: written in place", S::OwnerCannotBeKept, 0,
         St::WriteAndClose, O::Written, P::InPlace},
    };
    return cases;
}

void RunEveryCase(ContractPlatform& platform, const fs::path& scratch) {
    int index = 0;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        const fs::path here = scratch / ("case-" + std::to_string(++index));
        fs::create_directory(here);
        fs::current_path(here);
        const std::string old = c.situation == Situation::LongerFile ? kLonger : kOld;
        if (HasOldFile(c.situation)) Put(kName, old);
        if (c.situation == Situation::FolderOfThatName) {
            fs::create_directory(kName);
            Put(fs::path(kName) / "inside", kOld);
        }
        if (c.situation == Situation::SymbolicLink) {
            fs::remove(kName);
            fs::create_directory("elsewhere");
            Put(kLinkTarget, old);
            std::error_code error;
            fs::create_symlink(kLinkTarget, kName, error);
            if (error) {
                std::printf("[ contract ] %s: skipped, no symbolic link here (%s)\n", c.what,
                            error.message().c_str());
                fs::current_path(scratch);
                continue;
            }
        }
        if (c.situation == Situation::HardLink) fs::create_hard_link(kName, kOtherLink);

        Arranged arranged = platform.Arrange(c, here, old);
        if (!arranged.skipped.empty()) {
            std::printf("[ contract ] %s: skipped, %s\n", c.what, arranged.skipped.c_str());
            arranged.keep.reset();
            fs::current_path(scratch);
            continue;
        }
        const fs::path folder = arranged.folder.empty() ? here : arranged.folder;
        fs::current_path(folder);
        const std::set<std::string> namesBefore = NamesUnder(folder);
        const std::string idBefore = HasOldFile(c.situation) ? platform.FileId(kName) : "";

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

        EXPECT_EQ(createError,
                  c.outcome == Outcome::CreateRefused ? "Cannot create file gravir" : "");
        EXPECT_EQ(writeError, c.outcome == Outcome::WriteFails ? "Cannot write file gravir" : "");

        // What the name holds now, read through a link.
        const std::string held = Describe(kName, old);
        std::string expected;
        if (c.outcome == Outcome::Written)
            expected =
                c.steps == Steps::NothingWritten ? "nothing written (0 bytes)" : "the new image";
        else if (c.situation == Situation::FolderOfThatName)
            expected = "a folder";
        else
            expected = HasOldFile(c.situation) ? "its old content" : "nothing";
        EXPECT_EQ(held, expected);
        if (c.situation == Situation::FolderOfThatName) {
            EXPECT_EQ(Read("gravir/inside"), kOld);
        }
        if (c.situation == Situation::SymbolicLink) {
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(kName))) << "the link stays a link";
        }
        if (c.situation == Situation::HardLink) {
            EXPECT_EQ(Describe(kOtherLink, old), expected);
        }

        std::string placement;
        if (HasOldFile(c.situation) && c.outcome == Outcome::Written) {
            const bool replaced = platform.FileId(kName) != idBefore;
            placement = replaced ? ", replaced by a new file" : ", written in place";
            if (c.placement == Placement::Replaced) {
                EXPECT_TRUE(replaced) << "not replaced";
            }
            if (c.placement == Placement::InPlace) {
                EXPECT_FALSE(replaced) << "not in place";
            }
        }

        // Nothing left behind: every name there now was there before, or is the one written.
        std::set<std::string> allowed = namesBefore;
        allowed.insert(kName);
        for (const std::string& name : NamesUnder(folder)) {
            EXPECT_TRUE(allowed.count(name) == 1) << "left behind: " << name;
        }
        std::printf("[ contract ] %s: %s%s%s\n", c.what,
                    createError.empty() ? (writeError.empty() ? "" : "\"Cannot write file\"; ")
                                        : "\"Cannot create file\"; ",
                    ("gravir holds " + held).c_str(), placement.c_str());
        fs::current_path(scratch);
    }
}

}  // namespace file_stream_contract
