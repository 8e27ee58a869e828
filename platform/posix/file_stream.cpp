// The file stream's system operations on Linux (POSIX calls, libacl and libattr; no toolkit).
// A file is held with flock(): a stream locks the file it writes and every file it makes, so a
// file of the stream's name that is not locked was left by a killed run.
#include <acl/libacl.h>
#include <attr/libattr.h>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/common/native_file.h"
#include "platform/common/path.h"

namespace ui::native {

namespace {

constexpr mode_t kAnyoneMayWrite = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr int kMostLinks = 40;  // as the kernel's limit on links in one path

int Fd(const File& file) {
    return static_cast<int>(file.Get());
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the system's rule for links in shared folders (as /tmp) lets this process follow the
// link `link` found in `folder`: in a sticky folder anyone may write, only a link of its own or
// of the folder's owner. Applied whatever the machine's setting, since resolving links here
// steps around the kernel's own check.
bool MayFollow(const std::string& folder, const struct stat& link) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) return false;
    const bool shared = (status.st_mode & S_ISVTX) != 0 && (status.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == status.st_uid;
}

// `head` and `tail` with one slash between them.
std::string Joined(const std::string& head, const std::string& tail) {
    std::string joined;
    joined.reserve(head.size() + 1 + tail.size());
    joined += head;
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += tail;
    return joined;
}

// The path `name` leads to, every link in it followed one at a time under the rule above: the
// file itself, or where a new one would be made for a link to nowhere. Empty when a link is
// refused or the chain is too long; `viaLink` tells whether any link was followed.
std::string Resolve(const std::string& name, bool& viaLink) {
    std::string done;  // resolved so far: "" (relative to here) or from "/"
    std::string rest = name;
    // assign(1, '/'): GCC 12 at -O2 warns (-Wrestrict) wrongly about assigning "/" here.
    if (!rest.empty() && rest[0] == '/') done.assign(1, '/');
    int links = 0;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string part = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        const std::string folder = done.empty() ? "." : done;
        const std::string path = done.empty() ? part : Joined(done, part);
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            // Nothing there: the last name is made; a missing folder fails later.
            if (errno != ENOENT) return {};
            done = path;
            continue;
        }
        if (!S_ISLNK(status.st_mode)) {
            done = path;
            continue;
        }
        if (++links > kMostLinks || !MayFollow(folder, status)) return {};
        std::string text(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= text.size()) return {};
        text.resize(static_cast<std::size_t>(length));
        viaLink = true;
        rest = rest.empty() ? text : Joined(text, rest);
        if (text[0] == '/') done.assign(1, '/');
    }
    return done.empty() ? "." : done;
}

std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char* here = ::getcwd(nullptr, 0);
    if (here == nullptr) return path;
    std::string absolute = std::string(here) + "/" + path;
    ::free(here);
    return absolute;
}

// The file system's own identity where it has one (a disk's, kept however it is mounted again,
// whatever device number it gets) or else its device, and the file's inode.
std::string IdOf(const File& file, const struct stat& status) {
    struct statfs system {};
    std::string id;
    int parts[2] = {};
    if (::fstatfs(Fd(file), &system) == 0) std::memcpy(parts, &system.f_fsid, sizeof parts);
    if (parts[0] != 0 || parts[1] != 0)
        id = "fs " + std::to_string(static_cast<unsigned>(parts[0])) + "." +
             std::to_string(static_cast<unsigned>(parts[1]));
    else
        id = "dev " + std::to_string(status.st_dev);
    return id + ":" + std::to_string(status.st_ino);
}

// Opens a pipe for writing without waiting for a reader: with none, there is no one to take
// the image, which is a refusal rather than a success that went nowhere.
File OpenPipe(const std::string& path) {
    File pipe(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    if (!pipe.Valid()) return pipe;
    const int flags = ::fcntl(Fd(pipe), F_GETFL);
    if (flags < 0 || ::fcntl(Fd(pipe), F_SETFL, flags & ~O_NONBLOCK) != 0) return File();
    return pipe;
}

}  // namespace

bool File::Close() {
    if (!Valid()) return true;
    return ::close(static_cast<int>(Release())) == 0;
}

Looked Look(const std::string& name) {
    Looked looked;
    const std::string path = Resolve(name, looked.viaLink);
    if (path.empty()) return looked;
    looked.path = Absolute(path);
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) {
        if (errno == ENOENT) looked.kind = Kind::Missing;
        return looked;
    }
    // What the name is decides how it opens: a pipe must not wait for a reader. A link put in
    // its place since it was resolved is not followed.
    const bool pipe = S_ISFIFO(named.st_mode);
    looked.file = pipe ? OpenPipe(path)
                       : File(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    struct stat status {};
    // The lock comes before anything that changes the file: one held elsewhere stays untouched.
    if (!looked.file.Valid() || ::flock(Fd(looked.file), LOCK_EX | LOCK_NB) != 0 ||
        ::fstat(Fd(looked.file), &status) != 0 || !SameFile(status, named))
        return looked;
    looked.kind = S_ISREG(status.st_mode) ? Kind::Regular : Kind::Device;
    // Read-only means no one may write, even root, as on Windows.
    looked.readOnly = (status.st_mode & kAnyoneMayWrite) == 0;
    looked.links = static_cast<unsigned>(status.st_nlink);
    looked.size = static_cast<std::uint64_t>(status.st_size);
    looked.id = IdOf(looked.file, status);
    return looked;
}

Made MakeNew(const std::string& path, bool own, File& file) {
    file = File(
        ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, own ? 0600 : 0666));
    if (!file.Valid()) return errno == EEXIST ? Made::NameTaken : Made::Failed;
    // Locked before anyone who clears leftovers can take it for one: a name whose lock another
    // process won was cleared meanwhile, and another is tried.
    struct stat status {};
    if (::flock(Fd(file), LOCK_EX | LOCK_NB) == 0) {
        if (::fstat(Fd(file), &status) == 0 && status.st_nlink > 0) return Made::Made;
        file.Close();
        return Made::NameTaken;
    }
    const bool taken = errno == EWOULDBLOCK;
    if (!taken) ::unlink(path.c_str());  // a file system without locks: no name to clear later
    file.Close();
    return taken ? Made::NameTaken : Made::Failed;
}

bool CopyWhatItIs(const Looked& from, File& to) {
    struct stat old {};
    if (::fstat(Fd(from.file), &old) != 0) return false;
    const bool sameOwner = old.st_uid == ::geteuid() && old.st_gid == ::getegid();
    // The owner first: a change of owner clears the set-id bits the mode then gives back.
    if (!sameOwner && ::fchown(Fd(to), old.st_uid, old.st_gid) != 0) return false;
    // The mode and the ACL together (a file with an ACL has its mask in the group bits), then
    // the extended attributes; an error context of none, since every failure is one answer.
    if (::perm_copy_fd(from.path.c_str(), Fd(from.file), "", Fd(to), nullptr) != 0 ||
        ::attr_copy_fd(from.path.c_str(), Fd(from.file), "", Fd(to), nullptr, nullptr) != 0)
        return false;
    // The set-id and sticky bits, which an ACL does not carry; the group bits are the mask the
    // ACL copy already set, so this grants nothing more.
    if (::fchmod(Fd(to), old.st_mode & 07777) != 0) return false;
    // Whatever the libraries made of it, the new file grants exactly what the old one did.
    struct stat fresh {};
    return ::fstat(Fd(to), &fresh) == 0 && fresh.st_uid == old.st_uid &&
           fresh.st_gid == old.st_gid && (fresh.st_mode & 07777) == (old.st_mode & 07777);
}

bool Reserve(File& file, std::uint64_t offset, std::uint64_t count) {
    if (::fallocate(Fd(file), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                    static_cast<off_t>(count)) == 0)
        return true;
    return errno == EOPNOTSUPP || errno == ENOSYS;
}

bool Write(File& file, const unsigned char* bytes, std::size_t count) {
    std::size_t written = 0;
    while (written < count) {
        const ssize_t result = ::write(Fd(file), bytes + written, count - written);
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) return false;
        written += static_cast<std::size_t>(result);
    }
    return true;
}

bool WriteAt(File& file, std::uint64_t offset, const unsigned char* bytes, std::size_t count) {
    std::size_t written = 0;
    while (written < count) {
        const ssize_t result = ::pwrite(Fd(file), bytes + written, count - written,
                                        static_cast<off_t>(offset + written));
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) return false;
        written += static_cast<std::size_t>(result);
    }
    return true;
}

bool ReadAll(File& file, std::uint64_t most, std::string& bytes) {
    bytes.clear();
    struct stat status {};
    if (::fstat(Fd(file), &status) != 0 || static_cast<std::uint64_t>(status.st_size) > most)
        return false;
    char chunk[65536];
    for (;;) {
        const ssize_t got =
            ::pread(Fd(file), chunk, sizeof chunk, static_cast<off_t>(bytes.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (bytes.size() + static_cast<std::size_t>(got) > most) return false;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

bool Truncate(File& file, std::uint64_t size) {
    return ::ftruncate(Fd(file), static_cast<off_t>(size)) == 0;
}

bool Sync(File& file) {
    return ::fsync(Fd(file)) == 0;
}

bool SyncFolder(const std::string& folder) {
    File opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Some file systems cannot sync a folder at all (EINVAL): nothing more can be done there.
    return !opened.Valid() || ::fsync(Fd(opened)) == 0 || errno == EINVAL;
}

bool RenameOver(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool Remove(File& file, const std::string& path) {
    struct stat opened {
    }, named{};
    return ::fstat(Fd(file), &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           SameFile(opened, named) && ::unlink(path.c_str()) == 0;
}

File OpenAbandoned(const std::string& path, std::uint64_t most) {
    // What the name is decides whether it is opened at all: a pipe or a device is no one's
    // leftover, and opening either may do something.
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return File();
    File file(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    if (!file.Valid() || ::flock(Fd(file), LOCK_EX | LOCK_NB) != 0 ||
        ::fstat(Fd(file), &status) != 0 || !SameFile(status, named) ||
        status.st_uid != ::geteuid() || status.st_nlink != 1 ||
        static_cast<std::uint64_t>(status.st_size) > most ||
        ::faccessat(AT_FDCWD, FolderOf(path).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return File();
    return file;
}

Reached OpenToRestore(const std::string& path) {
    Reached reached;
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) {
        reached.state = errno == ENOENT ? Reached::State::Missing : Reached::State::Away;
        return reached;
    }
    if (!S_ISREG(named.st_mode)) {
        reached.state = Reached::State::Other;
        return reached;
    }
    reached.file =
        File(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    if (!reached.file.Valid() || ::flock(Fd(reached.file), LOCK_EX | LOCK_NB) != 0 ||
        ::fstat(Fd(reached.file), &status) != 0 || !SameFile(status, named)) {
        reached.state = Reached::State::Held;
        reached.file.Close();
        return reached;
    }
    reached.state = Reached::State::Opened;
    reached.id = IdOf(reached.file, status);
    reached.size = static_cast<std::uint64_t>(status.st_size);
    return reached;
}

bool Exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 || errno != ENOENT;
}

std::string FolderId(const std::string& folder) {
    const File opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (!opened.Valid() || ::fstat(Fd(opened), &status) != 0) return {};
    return IdOf(opened, status);
}

bool PrivateFolder(const std::string& folder) {
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr) return names;
    while (const dirent* entry = ::readdir(entries)) names.emplace_back(entry->d_name);
    ::closedir(entries);
    return names;
}

std::size_t LongestLeaf(const std::string& folder) {
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

unsigned long long Unique() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<unsigned long long>(now.tv_nsec) ^
           (static_cast<unsigned long long>(now.tv_sec) << 30) ^
           (static_cast<unsigned long long>(::getpid()) << 20);
}

std::string StateFolder(bool make) {
    std::string base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
        base = state;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.local/state";
    } else {
        return {};
    }
    const std::string folder = base + "/qj-converter";
    struct stat status {};
    if (::lstat(folder.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
                       (status.st_mode & (S_IRWXG | S_IRWXO)) == 0
                   ? folder
                   : std::string();
    if (!make) return {};
    // The base as the XDG rules ask (0700), then the program's own folder in it.
    for (std::size_t slash = base.find('/', 1); slash != std::string::npos;
         slash = base.find('/', slash + 1))
        ::mkdir(base.substr(0, slash).c_str(), 0700);
    ::mkdir(base.c_str(), 0700);
    return ::mkdir(folder.c_str(), 0700) == 0 ? folder : std::string();
}

}  // namespace ui::native
