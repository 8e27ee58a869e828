// The file stream in create mode on Linux: what it refuses, what it leaves untouched, what it
// empties, and how a failed write is reported.
#include "ui/file_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "ui/exception.h"

namespace fs = std::filesystem;

namespace {

using testing_support::ReadAll;

void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs each test in a fresh folder of its own, made the current one.
class InTempFolder : public testing::Test {
  protected:
    testing_support::ScratchFolder scratch_{"qj-file-stream"};
    const fs::path folder_ = scratch_.Path();
};

// Another process holding a shared lock on a file, as a program reading it would.
class HeldByAnotherProcess {
  public:
    explicit HeldByAnotherProcess(const char* name) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release_[1]);
            const int fd = open(name, O_RDWR);
            const char state = fd >= 0 && flock(fd, LOCK_SH) == 0 ? 'y' : 'n';
            (void)!write(ready[1], &state, 1);
            char ignored;
            (void)!read(release_[0], &ignored, 1);  // returns when the parent closes its end
            _exit(0);
        }
        close(ready[1]);
        close(release_[0]);
        char state = 'n';
        held_ = read(ready[0], &state, 1) == 1 && state == 'y';
        close(ready[0]);
    }
    ~HeldByAnotherProcess() {
        close(release_[1]);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    bool Held() const { return held_; }

  private:
    int release_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool held_ = false;
};

struct RefusedCase {
    const char* what;
    bool needsUnprivilegedUser;  // root ignores the permission bits this case is about
    // Prepares the folder; what it returns is kept alive while the stream is tried.
    std::function<std::shared_ptr<void>()> arrange;
    std::function<void()> expectUnchanged;
};

const std::string kOldContent = "content that must survive\n";

std::vector<RefusedCase> RefusedCases() {
    return {
        {"a folder of that name", false,
         [] {
             fs::create_directory("gravir");
             WriteAll("gravir/inside", kOldContent);
             return nullptr;
         },
         [] {
             EXPECT_TRUE(fs::is_directory("gravir"));
             EXPECT_EQ(ReadAll("gravir/inside"), kOldContent);
         }},
        {"a read-only file, refused even to root", false,
         [] {
             WriteAll("gravir", kOldContent);
             fs::permissions(
                 "gravir", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return nullptr;
         },
         [] { EXPECT_EQ(ReadAll("gravir"), kOldContent); }},
        {"a file another program holds", false,
         [] {
             WriteAll("gravir", kOldContent);
             auto holder = std::make_shared<HeldByAnotherProcess>("gravir");
             EXPECT_TRUE(holder->Held()) << "the other process could not lock the file";
             return std::static_pointer_cast<void>(holder);
         },
         [] { EXPECT_EQ(ReadAll("gravir"), kOldContent); }},
        {"a folder without write access", true,
         [] {
             fs::permissions(
                 ".", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                 fs::perm_options::remove);
             return nullptr;
         },
         [] { EXPECT_FALSE(fs::exists("gravir")); }},
    };
}

class FileStreamRefuses : public InTempFolder {};

TEST_F(FileStreamRefuses, EachCaseWithTheNameAsPassedAndLeavesItUntouched) {
    const bool root = geteuid() == 0;
    for (const RefusedCase& c : RefusedCases()) {
        if (c.needsUnprivilegedUser && root) continue;  // covered by the run as nobody below
        SCOPED_TRACE(c.what);
        const fs::path here = folder_ / c.what;
        fs::create_directory(here);
        fs::current_path(here);
        {
            const std::shared_ptr<void> kept = c.arrange();
            try {
                ui::FileStream stream("gravir");
                ADD_FAILURE() << "the stream opened";
            } catch (const ui::Exception& error) {
                EXPECT_EQ(error.Message(), "Cannot create file gravir");
            }
        }
        c.expectUnchanged();
        fs::current_path(folder_);
        fs::permissions(here, fs::perms::owner_all, fs::perm_options::add);
    }
}

// Root passes every permission check, so the cases about permissions run again as nobody: this
// same test binary, copied where nobody can reach it, filtered to the table above.
TEST_F(FileStreamRefuses, PermissionCasesAsAnUnprivilegedUser) {
    if (geteuid() != 0) GTEST_SKIP() << "not root: the table above already ran every case";
    const fs::path copy = folder_ / "file_stream_test";
    fs::copy_file("/proc/self/exe", copy);
    fs::permissions(folder_, fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
    fs::permissions(copy, fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
    const std::string command =
        "cd / && setpriv --reuid=nobody --regid=nogroup --clear-groups " + copy.string() +
        " --gtest_filter=FileStreamRefuses.EachCaseWithTheNameAsPassedAndLeavesItUntouched 2>&1";
    std::FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, child)) > 0;)
        output.append(chunk, n);
    const int status = pclose(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

class FileStreamCreates : public InTempFolder {};

TEST_F(FileStreamCreates, NewFileForReadAndWriteLockedAndClosedOnExec) {
    const mode_t previousMask = umask(022);
    {
        ui::FileStream stream("ramka");
        struct stat status {};
        ASSERT_EQ(stat("ramka", &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0644u) << "0666 less the umask";

        // Not shared while open: not even a reader elsewhere can lock it.
        const int other = open("ramka", O_RDONLY);
        ASSERT_GE(other, 0);
        EXPECT_NE(flock(other, LOCK_SH | LOCK_NB), 0);
        EXPECT_EQ(errno, EWOULDBLOCK);
        close(other);

        // The stream's own descriptor: opened for both reading and writing, closed on exec.
        bool found = false;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ignored;
            if (fs::read_symlink(entry.path(), ignored) != folder_ / "ramka") continue;
            const int fd = std::stoi(entry.path().filename().string());
            found = true;
            EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, O_RDWR);
            EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        }
        EXPECT_TRUE(found);
        EXPECT_EQ(stream.Write("abc", 3), 3u);
        stream.Close();
    }
    umask(previousMask);
    EXPECT_EQ(ReadAll("ramka"), "abc");
}

TEST_F(FileStreamCreates, LongerExistingFileIsCutToWhatIsWritten) {
    WriteAll("gravir", std::string(20000, 'x'));
    ui::FileStream stream("gravir");
    EXPECT_EQ(stream.Write("short", 5), 5u);
    stream.Close();
    EXPECT_EQ(ReadAll("gravir"), "short");
}

struct WriteFailureCase {
    const char* what;
    std::function<void()> arrange;
    std::uintmax_t bytesKept;  // what was written before the failure stays
};

class FileStreamWrite : public InTempFolder {};

TEST_F(FileStreamWrite, FailureIsReportedAndWhatWasWrittenStays) {
    constexpr rlim_t kLimit = 4096;
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousSignal = signal(SIGXFSZ, SIG_IGN);
    const WriteFailureCase cases[] = {
        {"a full disk", [] { fs::create_symlink("/dev/full", "gravir"); }, 0},
        {"a file-size limit reached part way",
         [&] {
             rlimit limit = previous;
             limit.rlim_cur = kLimit;
             ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
         },
         kLimit},
    };
    const std::string image(12585, '\x1a');
    for (const WriteFailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path here = folder_ / c.what;
        fs::create_directory(here);
        fs::current_path(here);
        c.arrange();
        try {
            ui::FileStream stream("gravir");
            stream.Write(image.data(), image.size());
            ADD_FAILURE() << "the write succeeded";
        } catch (const ui::Exception& error) {
            EXPECT_EQ(error.Message(), "Cannot write file gravir");
        }
        setrlimit(RLIMIT_FSIZE, &previous);
        if (fs::is_regular_file(fs::symlink_status("gravir"))) {
            EXPECT_EQ(fs::file_size("gravir"), c.bytesKept);
        }
        fs::current_path(folder_);
    }
    signal(SIGXFSZ, previousSignal);
}

}  // namespace
