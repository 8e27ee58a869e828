// The file stream on Linux: the common table of cases with Linux's ways of bringing them about
// (a lock held elsewhere, small file systems filled or left without inodes, pipes, links in a
// shared folder, another process's stream killed or still running), the table again as an
// unprivileged user, and what only Linux has: the new file's descriptor, mode and owner kept
// across the replacement, a device written as it is, two processes writing the same names.
#include "platform/ui/file_stream.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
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
using file_stream_contract::Situation;
using testing_support::ReadAll;

constexpr const char* kForeignOwnerVariable = "QJ_FOREIGN_OWNER_DIR";

void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Another process, forked, that says once whether it is ready and then may wait to be released;
// it is released (and reaped) when this goes, or killed before.
class Child {
  public:
    // What the child's work has: its two ends of the pipes.
    struct Side {
        int ready, release;
        void Ready(bool ready) const { (void)!write(this->ready, ready ? "y" : "n", 1); }
        // Returns when the parent closes its end.
        void WaitForRelease() const {
            char ignored;
            (void)!read(release, &ignored, 1);
        }
    };

    // Runs `work(side)` in the child, whose result is its exit code, and waits until it is ready.
    template <class Work>
    explicit Child(Work work) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release_[1]);
            _exit(work(Side{ready[1], release_[0]}));
        }
        close(ready[1]);
        close(release_[0]);
        char state = 'n';
        ready_ = read(ready[0], &state, 1) == 1 && state == 'y';
        close(ready[0]);
    }
    ~Child() { Release(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Ready() const { return ready_; }
    // Kills it now, as a crash or a power cut would end it; false when it did not die so.
    bool Kill() {
        if (pid_ <= 0) return false;
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFSIGNALED(status);
    }
    // Lets it go on and waits for its end: its wait status, or -1 when it had none left.
    int Release() {
        if (release_[1] >= 0) close(release_[1]);
        release_[1] = -1;
        if (pid_ <= 0) return -1;
        int status = -1;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

  private:
    int release_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool ready_ = false;
};

// Another process holding a shared lock on a file, as a program reading it would.
class HeldByAnotherProcess {
  public:
    explicit HeldByAnotherProcess(const char* name)
        : child_([name](const Child::Side& side) {
              const int fd = open(name, O_RDWR);
              side.Ready(fd >= 0 && flock(fd, LOCK_SH) == 0);
              side.WaitForRelease();
              return 0;
          }) {}
    bool Held() const { return child_.Ready(); }

  private:
    Child child_;
};

// A file-size limit for this process, with the signal that would end it ignored, until released.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) : signal_(signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        signal(SIGXFSZ, signal_);
    }
    bool Set() const { return set_; }

  private:
    rlimit previous_{};
    void (*signal_)(int);
    bool set_ = false;
};

// A reader of a named pipe, open before the stream opens it, taking everything that comes
// until released; then what it got must be the image.
class PipeReader {
  public:
    explicit PipeReader(const char* name) : fd_(open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        if (fd_ < 0) return;
        thread_ = std::thread([this] {
            char chunk[4096];
            for (bool last = false;;) {
                const ssize_t got = read(fd_, chunk, sizeof chunk);
                if (got > 0) {
                    received_.append(chunk, static_cast<std::size_t>(got));
                    continue;
                }
                if (last) break;
                last = released_.load();  // one more round after the release drains the rest
                usleep(1000);
            }
        });
    }
    ~PipeReader() {
        released_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
        EXPECT_EQ(received_, file_stream_contract::Image()) << "what the reader got";
    }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    bool Open() const { return fd_ >= 0; }

  private:
    int fd_;
    std::atomic<bool> released_{false};
    std::string received_;
    std::thread thread_;
};

// Another process with a stream on "gravir": it writes the image and then either waits to be
// killed (what it leaves is a killed run's) or, when released, closes the stream and exits
// with 0 when that succeeded.
class OtherStream {
  public:
    enum class Then { WaitToBeKilled, CloseWhenReleased };
    explicit OtherStream(Then then)
        : child_([then](const Child::Side& side) {
              const std::string failure = file_stream_contract::MessageOf([&] {
                  ui::FileStream stream("gravir");
                  if (then == Then::CloseWhenReleased) {
                      side.Ready(true);
                      side.WaitForRelease();
                  }
                  const std::string& image = file_stream_contract::Image();
                  stream.Write(image.data(), image.size());
                  if (then == Then::WaitToBeKilled) {
                      side.Ready(true);
                      for (;;) pause();
                  }
                  stream.Close();
              });
              return failure.empty() ? 0 : 1;
          }),
          killed_(then == Then::WaitToBeKilled) {
        if (killed_) {
            EXPECT_TRUE(child_.Kill()) << "the other stream did not die by the kill";
        }
    }
    ~OtherStream() {
        const int status = child_.Release();
        if (!killed_) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "the other stream could not put its file under the name: " << status;
        }
    }
    bool Started() const { return child_.Ready(); }

  private:
    Child child_;
    bool killed_;
};

// Linux's ways of bringing the contract's situations about. The small file systems it mounts
// (as root) are unmounted when it goes.
class LinuxPlatform : public file_stream_contract::ContractPlatform {
  public:
    ~LinuxPlatform() override {
        for (const fs::path& mount : mounts_) umount2(mount.c_str(), MNT_DETACH);
    }

    Arranged Arrange(const Case& c, const fs::path& here, const std::string& old) override {
        const bool root = geteuid() == 0;
        switch (c.situation) {
            case Situation::ReadOnlyFile:
                fs::permissions("gravir", fs::perms::owner_read | fs::perms::group_read |
                                              fs::perms::others_read);
                return {};
            case Situation::FullDisk:
            case Situation::HardLinkFullDisk:
            case Situation::NoFileBeside:
                return SmallDisk(c, here, old);
            case Situation::FileSizeLimit: {
                auto limit = std::make_shared<FileSizeLimit>(c.amount);
                EXPECT_TRUE(limit->Set());
                return {"", limit, {}};
            }
            case Situation::FolderNotWritable:
            case Situation::FolderNotWritableFileIs: {
                if (root) return {"root writes anywhere; the run as nobody has it", {}, {}};
                fs::permissions(
                    here, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
                if (c.amount == 0) return {};
                auto limit = std::make_shared<FileSizeLimit>(c.amount);
                EXPECT_TRUE(limit->Set());
                return {"", limit, {}};
            }
            case Situation::OwnerCannotBeKept: {
                if (root) return {"root can give any owner; the run as nobody has it", {}, {}};
                const char* prepared = getenv(kForeignOwnerVariable);
                if (prepared == nullptr) return {"no file of another owner prepared", {}, {}};
                WriteAll(fs::path(prepared) / "gravir", old);  // writable by all, owned by root
                return {"", {}, prepared};
            }
            case Situation::PipeWithoutReader:
                EXPECT_EQ(mkfifo("gravir", 0666), 0);
                return {};
            case Situation::PipeWithReader: {
                EXPECT_EQ(mkfifo("gravir", 0666), 0);
                auto reader = std::make_shared<PipeReader>("gravir");
                EXPECT_TRUE(reader->Open());
                return {"", reader, {}};
            }
            case Situation::OwnLinkInSharedFolder:
                EXPECT_EQ(chmod(here.c_str(), 01777), 0);
                return {};
            case Situation::ForeignLinkInSharedFolder:
                if (!root) return {"giving a link to another user needs root", {}, {}};
                EXPECT_EQ(chmod(here.c_str(), 01777), 0);
                EXPECT_EQ(lchown("gravir", 65534, 65534), 0);
                return {};
            case Situation::LinkChainThroughSharedFolder: {
                // gravir -> shared/x (this user's link), x -> ../victim (another user's).
                if (!root) return {"giving a link to another user needs root", {}, {}};
                fs::create_directory("shared");
                EXPECT_EQ(chmod("shared", 01777), 0);
                fs::create_symlink("../victim", "shared/x");
                EXPECT_EQ(lchown("shared/x", 65534, 65534), 0);
                fs::create_symlink("shared/x", "gravir");
                return {};
            }
            case Situation::KeepsWhatTheFileIs: {
                EXPECT_EQ(chmod("gravir", 0640), 0);
                if (std::system("setfacl -m u:nobody:rw gravir") != 0)
                    return {"no ACL on this file system", {}, {}};
                if (setxattr("gravir", "user.note", "kept", 4, 0) != 0)
                    return {"no user attributes on this file system", {}, {}};
                return {};
            }
            case Situation::NoJournalAnywhere: {
                Arranged disk = SmallDisk(c, here, old);
                // A state folder that cannot be made.
                setenv("XDG_STATE_HOME", "/proc/qj-no-state", 1);
                return disk;
            }
            case Situation::KilledMediumAway:
                return MediumAway(here, old);
            case Situation::KilledJournalStuck:
                // A medium that cannot remove the journal now: this folder again, read-only.
                if (!root) {
                    fs::permissions(here, fs::perms::owner_write, fs::perm_options::remove);
                    return {};
                }
                if (mount(here.c_str(), here.c_str(), nullptr, MS_BIND, nullptr) != 0)
                    return {"cannot bind a folder: " + std::string(strerror(errno)), {}, {}};
                mounts_.push_back(here);
                EXPECT_EQ(mount(nullptr, here.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                                nullptr),
                          0)
                    << strerror(errno);
                return {};
            default:
                return {};
        }
    }

    std::shared_ptr<void> OtherStream(bool killed) override {
        return file_stream_contract::StartOtherStream<::OtherStream>(killed);
    }

    std::shared_ptr<void> HoldElsewhere() override {
        return file_stream_contract::StartHolder<HeldByAnotherProcess>();
    }

    std::string GiveToAnotherUser(const fs::path& path) override {
        if (geteuid() != 0) return "giving a file to another user needs root";
        return lchown(path.c_str(), 65534, 65534) == 0 ? "" : strerror(errno);
    }

    std::string WhatItIs(const fs::path& path) override {
        struct stat status {};
        if (stat(path.c_str(), &status) != 0) return "nothing";
        std::string what = "owner " + std::to_string(status.st_uid) + ":" +
                           std::to_string(status.st_gid) + ", mode ";
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        what += std::string(mode) + ", ACL ";
        if (acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS)) {
            char* text = acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE);
            what += text != nullptr ? text : "?";
            acl_free(text);
            acl_free(acl);
        }
        what += ", attributes";
        char names[4096];
        const ssize_t length = listxattr(path.c_str(), names, sizeof names);
        for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
            // The ACL's own attributes are binary; its text is above.
            if (std::strncmp(names + at, "system.posix_acl_", 17) == 0) continue;
            char value[256];
            const ssize_t size = getxattr(path.c_str(), names + at, value, sizeof value);
            what += std::string(" ") + (names + at) + "=" +
                    (size >= 0 ? std::string(value, static_cast<std::size_t>(size)) : "?");
        }
        return what;
    }

    std::string FileId(const fs::path& path) override {
        struct stat status {};
        if (stat(path.c_str(), &status) != 0) return "none";
        return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    }

    file_stream_contract::ReadResult ReadWhole(const fs::path& path, std::string& bytes) override {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return errno == ENOENT ? file_stream_contract::ReadResult::Missing
                                   : file_stream_contract::ReadResult::Busy;
        bytes.clear();
        char chunk[4096];
        for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;)
            bytes.append(chunk, static_cast<std::size_t>(got));
        close(fd);
        return file_stream_contract::ReadResult::Read;
    }

  private:
    // "gravir" a link to a file with a second hard link on a medium of its own (a loop-mounted
    // ext4 image beside the case's folder), a convert killed while it was torn there, and the
    // medium unmounted; it is mounted again between the two starts.
    Arranged MediumAway(const fs::path& here, const std::string& old) {
        if (geteuid() != 0) return {"mounting a medium needs root", {}, {}};
        const fs::path image = here.parent_path() / "medium.img";
        const fs::path medium = here.parent_path() / "medium";
        fs::create_directory(medium);
        WriteAll(image, "");
        fs::resize_file(image, 4 << 20);
        const std::string mountIt = "mount -o loop " + image.string() + " " + medium.string();
        if (std::system(("mkfs.ext4 -q -F " + image.string() + " >/dev/null 2>&1").c_str()) != 0 ||
            std::system(mountIt.c_str()) != 0)
            return {"cannot make and mount an ext4 image here", {}, {}};
        WriteAll(medium / "target", old);
        fs::create_hard_link(medium / "target", medium / "target-link");
        fs::create_symlink(medium / "target", "gravir");
        OtherStream(true);
        EXPECT_NE(ReadAll(medium / "target"), old) << "the killed write did not reach the medium";
        EXPECT_EQ(umount2(medium.c_str(), 0), 0) << strerror(errno);
        Arranged arranged;
        arranged.betweenStarts = [this, mountIt, medium] {
            EXPECT_EQ(std::system(mountIt.c_str()), 0);
            mounts_.push_back(medium);
        };
        return arranged;
    }

    // A folder of its own on a 64 KiB tmpfs: "gravir" with the old content (with a second hard
    // link, or with every inode taken), and a filler that leaves exactly `c.amount` bytes free.
    Arranged SmallDisk(const Case& c, const fs::path& here, const std::string& old) {
        if (geteuid() != 0) return {"mounting a small file system needs root", {}, {}};
        const fs::path disk = here / "disk";
        fs::create_directory(disk);
        const bool noInode = c.situation == Situation::NoFileBeside;
        const bool fewInodes = noInode || c.situation == Situation::NoJournalAnywhere;
        const char* options = fewInodes ? "size=64k,nr_inodes=8,mode=0755" : "size=64k,mode=0755";
        if (mount("tmpfs", disk.c_str(), "tmpfs", 0, options) != 0)
            return {"cannot mount a tmpfs: " + std::string(strerror(errno)), {}, {}};
        mounts_.push_back(disk);
        WriteAll(disk / "gravir", old);
        if (c.situation == Situation::HardLinkFullDisk ||
            c.situation == Situation::NoJournalAnywhere)
            fs::create_hard_link(disk / "gravir", disk / "gravir-link");
        WriteAll(disk / "filler", "");
        if (fewInodes) {
            for (int i = 0; i < 100; ++i) {
                const int fd = open((disk / ("inode-" + std::to_string(i))).c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL, 0644);
                if (fd < 0) break;
                close(fd);
            }
            const int probe = open((disk / "probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            EXPECT_LT(probe, 0) << "an inode is still free";
            if (probe >= 0) close(probe);
        }
        const auto free = fs::space(disk).available;
        EXPECT_GE(free, c.amount);
        WriteAll(disk / "filler", std::string(free - c.amount, 'f'));
        EXPECT_EQ(fs::space(disk).available, c.amount);
        return {"", {}, disk};
    }

    std::vector<fs::path> mounts_;
};

}  // namespace

std::unique_ptr<file_stream_contract::ContractPlatform>
file_stream_contract::MakeContractPlatform() {
    return std::make_unique<LinuxPlatform>();
}

namespace {

// Runs `command` in the shell and takes all it writes; its wait status, or -1 when it did not run.
int RunAndRead(const std::string& command, std::string& output) {
    std::FILE* child = popen(command.c_str(), "r");
    if (child == nullptr) return -1;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, child)) > 0;)
        output.append(chunk, n);
    return pclose(child);
}

// Runs each test in a fresh folder of its own, made the current one.
class InTempFolder : public testing::Test {
  protected:
    testing_support::ScratchFolder scratch_{"qj-file-stream"};
    const fs::path folder_ = scratch_.Path();
};

class FileStreamContractAsNobody : public InTempFolder {};

// Root passes every permission check and may give any owner, so the contract runs again as
// nobody: this same test binary, copied where nobody can reach it, with a root-owned file that
// anyone may write prepared in a folder of nobody's.
TEST_F(FileStreamContractAsNobody, RunTheTableAgainAsAnUnprivilegedUser) {
    if (geteuid() != 0) GTEST_SKIP() << "not root: the table above already ran as this user";
    const passwd* nobody = getpwnam("nobody");
    const group* nogroup = getgrnam("nogroup");
    ASSERT_TRUE(nobody != nullptr && nogroup != nullptr);
    const fs::path copy = folder_ / "file_stream_test";
    fs::copy_file("/proc/self/exe", copy);
    fs::permissions(folder_, fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
    fs::permissions(copy, fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
    const fs::path foreign = folder_ / "foreign";
    fs::create_directory(foreign);
    ASSERT_EQ(chown(foreign.c_str(), nobody->pw_uid, nogroup->gr_gid), 0);
    WriteAll(foreign / "gravir", "");
    fs::permissions(foreign / "gravir", fs::perms::owner_read | fs::perms::owner_write |
                                            fs::perms::group_read | fs::perms::group_write |
                                            fs::perms::others_read | fs::perms::others_write);
    const std::string command = "cd / && " + std::string(kForeignOwnerVariable) + "=" +
                                foreign.string() +
                                " setpriv --reuid=nobody --regid=nogroup --clear-groups " +
                                copy.string() + " --gtest_filter='Every/FileStreamContract.*' 2>&1";
    std::string output;
    const int status = RunAndRead(command, output);
    // Shown for the reader, with the inner run's own skips reworded: CTest takes GoogleTest's
    // skip marker anywhere in the output as this whole test skipped.
    std::string shown = output;
    for (std::size_t at = 0; (at = shown.find("[  SKIPPED ]", at)) != std::string::npos;)
        shown.replace(at, 12, "[ skipped  ]");
    std::fputs(shown.c_str(), stdout);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_EQ(output.find("[  FAILED  ]"), std::string::npos) << output;
    // The cases root cannot see ran and passed here.
    for (const char* name : {"FolderNotWritable", "FolderNotWritableFileIs",
                             "FolderNotWritableFileSizeLimit", "OwnerCannotBeKept"}) {
        EXPECT_NE(output.find(std::string("[       OK ] Every/FileStreamContract."
                                          "LeavesEachNameOldOrCompleteAndNothingBehind/") +
                              name + " "),
                  std::string::npos)
            << name << " did not pass as nobody";
    }
    struct stat after {};
    ASSERT_EQ(stat((foreign / "gravir").c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, 0u) << "written in place, the file is still root's";
    EXPECT_EQ(ReadAll(foreign / "gravir"), file_stream_contract::Image());
}

class FileStreamOnLinux : public InTempFolder {};

// The descriptor the stream writes through: a new file in the same folder, opened for reading
// and writing, closed on exec, locked; the name gets 0666 less the umask once closed.
TEST_F(FileStreamOnLinux, ANewFileIsWrittenBesideTheNameLockedAndClosedOnExec) {
    const mode_t previousMask = umask(022);
    {
        ui::FileStream stream("ramka");
        EXPECT_FALSE(fs::exists("ramka")) << "the name is given only when complete";
        int found = 0;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ignored;
            const fs::path file = fs::read_symlink(entry.path(), ignored);
            if (file.parent_path() != folder_) continue;
            const int fd = std::stoi(entry.path().filename().string());
            ++found;
            EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, O_RDWR);
            EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
            EXPECT_EQ(file.filename().string().rfind(".ramka.", 0), 0u) << file;
            const int other = open(file.c_str(), O_RDONLY);
            ASSERT_GE(other, 0);
            EXPECT_NE(flock(other, LOCK_SH | LOCK_NB), 0) << "not even a reader can lock it";
            EXPECT_EQ(errno, EWOULDBLOCK);
            close(other);
        }
        EXPECT_EQ(found, 1);
        EXPECT_EQ(stream.Write("abc", 3), 3u);
        stream.Close();
    }
    umask(previousMask);
    struct stat status {};
    ASSERT_EQ(stat("ramka", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_EQ(ReadAll("ramka"), "abc");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 1);
}

// The replacement has the old file's mode and, as root, its owner and group.
TEST_F(FileStreamOnLinux, TheReplacedFileKeepsItsModeOwnerAndGroup) {
    WriteAll("gravir", "old");
    ASSERT_EQ(chmod("gravir", 02671), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown("gravir", 65534, 65534), 0);
    }
    struct stat before {};
    ASSERT_EQ(stat("gravir", &before), 0);
    {
        ui::FileStream stream("gravir");
        stream.Write("new", 3);
        stream.Close();
    }
    struct stat after {};
    ASSERT_EQ(stat("gravir", &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written in place";
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(ReadAll("gravir"), "new");
}

// A device is not replaced by a file: a link to /dev/full is written through and fails.
TEST_F(FileStreamOnLinux, ALinkToADeviceIsWrittenThroughAndItsErrorReported) {
    fs::create_symlink("/dev/full", "gravir");
    const std::string image(12585, '\x1a');
    try {
        ui::FileStream stream("gravir");
        stream.Write(image.data(), image.size());
        ADD_FAILURE() << "the write succeeded";
    } catch (const ui::Exception& error) {
        EXPECT_EQ(error.Message(), file_stream_contract::CannotWrite("gravir"));
    }
    EXPECT_EQ(fs::read_symlink("gravir"), "/dev/full");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 1);
}

// The modes of this program that the tests below start as other processes.
constexpr const char* kWriteGravirOnce = "--write-gravir-once";  // prints what the stream raised

int WriteGravirOnce() {
    std::printf("pid %d\n", static_cast<int>(getpid()));
    std::fflush(stdout);
    const std::string& image = file_stream_contract::Image();
    const std::string message = file_stream_contract::MessageOf([&] {
        ui::FileStream stream("gravir");
        stream.Write(image.data(), image.size());
        stream.Close();
    });
    std::printf("stream says: [%s]\n", message.c_str());
    return 0;
}

// How many names a folder holds; none when it is not there.
long NamesUnder(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    return error ? 0 : std::distance(it, fs::directory_iterator{});
}

// A system call failing where no file system fails on demand: this program again, under
// strace's fault injection, writing "gravir" once in the case's folder; what every name holds
// afterwards is then checked here.
struct InjectedFault {
    const char* what;
    const char* inject;  // strace's -e inject= argument
    bool hardLink;       // "gravir" has a second name, so it is written in place
    bool refused;        // the stream says it cannot create the file, else that it cannot write it
    bool holdsNewImage;  // else every name keeps its old bytes
};

TEST_F(FileStreamOnLinux, AFailingSystemCallLeavesEachNameOldOrNewAndNothingBehind) {
    const InjectedFault faults[] = {
        {"the file's sync fails", "fsync:error=EIO:when=1", false, false, false},
        {"the rename fails", "rename:error=EIO", false, false, false},
        {"the folder's sync fails after the rename: the new file may not be on the disk",
         "fsync:error=EIO:when=2", false, false, true},
        {"an I/O error writing in place: the old bytes are written back",
         "pwrite64:error=EIO:when=1", true, false, false},
        {"the journal's record of the new bytes fails to sync: nothing is written in place",
         "fsync:error=EIO:when=5", true, false, false},
        {"the sync in place fails (after those of the note, the journal, their folders and the "
         "record of the new bytes): the old bytes are written back",
         "fsync:error=EIO:when=6", true, false, false},
        {"no journal can be synced, beside the file or in the state folder: refused",
         "fsync:error=EIO", true, true, false},
    };
    const std::string old(20000, 'o');
    int index = 0;
    for (const InjectedFault& fault : faults) {
        SCOPED_TRACE(fault.what);
        const fs::path here = folder_ / ("fault-" + std::to_string(++index));
        fs::create_directory(here);
        WriteAll(here / "gravir", old);
        if (fault.hardLink) fs::create_hard_link(here / "gravir", here / "gravir-link");
        const std::string call =
            std::string(fault.inject).substr(0, std::string(fault.inject).find(':'));
        // The leak check of a sanitized build cannot run under ptrace.
        const std::string command = "cd " + here.string() + " && XDG_STATE_HOME=" + here.string() +
                                    "-state" +
                                    " ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
                                    " strace -f -o /dev/null -e trace=" +
                                    call + " -e inject=" + fault.inject + " /proc/" +
                                    std::to_string(getpid()) + "/exe " + kWriteGravirOnce + " 2>&1";
        std::string output;
        const int status = RunAndRead(command, output);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        const std::string message = fault.refused ? file_stream_contract::CannotCreate("gravir")
                                                  : file_stream_contract::CannotWrite("gravir");
        EXPECT_NE(output.find("stream says: [" + message + "]"), std::string::npos) << output;
        const std::string& expected = fault.holdsNewImage ? file_stream_contract::Image() : old;
        EXPECT_TRUE(ReadAll(here / "gravir") == expected) << "gravir";
        if (fault.hardLink) {
            EXPECT_TRUE(ReadAll(here / "gravir-link") == expected) << "the second hard link";
        }
        const long names = std::distance(fs::directory_iterator(here), fs::directory_iterator{});
        EXPECT_EQ(names, fault.hardLink ? 2 : 1) << "something was left behind";
        EXPECT_EQ(NamesUnder(here.string() + "-state/qj-converter"), 0) << "a journal was left";
    }
}

// Writes both files as the convert command does, `rounds` times, and exits with the count of
// rounds that found a name held by the other writer (any other failure exits with 255).
[[noreturn]] void ConvertRepeatedly(int rounds) {
    int refused = 0;
    const auto files = expected::Files();
    for (int round = 0; round < rounds; ++round) {
        for (const expected::File& file : files) {
            const std::string name(file.name);
            try {
                ui::FileStream stream(name);
                stream.Write(file.bytes.data(), file.bytes.size());
                stream.Close();
            } catch (const ui::Exception& error) {
                if (error.Message() != file_stream_contract::CannotCreate(name)) _exit(255);
                ++refused;
            }
        }
    }
    _exit(refused > 250 ? 250 : refused);
}

// Two converts at once in one folder, while a reader keeps reading: whatever it reads under
// either name is a complete image, and so is what is left.
TEST_F(FileStreamOnLinux, TwoProcessesConvertingAtOnceLeaveCompleteFiles) {
    constexpr int kRounds = 200;
    const auto files = expected::Files();
    pid_t writers[2];
    for (pid_t& writer : writers) {
        writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) ConvertRepeatedly(kRounds);
    }
    int reads = 0, incomplete = 0;
    int statuses[2] = {-1, -1};
    while (statuses[0] == -1 || statuses[1] == -1) {
        for (const expected::File& file : files) {
            if (!fs::exists(file.name)) continue;
            ++reads;
            if (ReadAll(file.name) != file.bytes) ++incomplete;
        }
        for (int i = 0; i < 2; ++i) {
            int status = 0;
            if (statuses[i] == -1 && waitpid(writers[i], &status, WNOHANG) == writers[i])
                statuses[i] = status;
        }
    }
    for (int status : statuses) {
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_LT(WEXITSTATUS(status), 255) << "a write failed other than by a held name";
        std::printf("one writer found the name held by the other %d times of %d\n",
                    WEXITSTATUS(status), 2 * kRounds);
    }
    EXPECT_EQ(incomplete, 0) << "of " << reads << " reads";
    EXPECT_GT(reads, 0);
    for (const expected::File& file : files) EXPECT_EQ(ReadAll(file.name), file.bytes) << file.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}),
              static_cast<long>(files.size()))
        << "a temporary file was left";
}

}  // namespace

// The helper processes of these tests are modes of this program rather than cases of its own.
int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], kWriteGravirOnce) == 0) return WriteGravirOnce();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
