// FileStream's native part on Linux (POSIX calls only, no toolkit). The refusals are decided on
// the existing file, opened without truncation and locked; the image then goes to a hidden file
// made exclusively in the same folder, locked while in use, synced, and renamed over the name,
// followed by a sync of the folder. Where a rename would lose something of the file (its other
// hard links, its owner) or no file can be made beside it, the file is written in place, but
// only into room reserved first and with its old bytes kept to put back.
#include "platform/ui/file_stream.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>

#include "platform/common/temporary_name.h"

namespace ui {

namespace {

constexpr mode_t kAnyoneMayWrite = S_IWUSR | S_IWGRP | S_IWOTH;
// The largest file written in place: its old bytes are held in memory until the new ones are on
// the disk. A larger one is refused rather than risked.
constexpr off_t kLargestInPlace = 64 * 1024 * 1024;

// A descriptor closed when it goes out of scope unless released.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = other.Release();
        }
        return *this;
    }
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now; false when the close reports an error.
    bool Close() {
        if (fd_ < 0) return true;
        return ::close(Release()) == 0;
    }
    void Reset() { Close(); }

  private:
    int fd_ = -1;
};

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string LeafOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Creates, with O_EXCL, a file of a name no other file has, and locks it before anyone who
// clears leftovers can take it for one: a name whose lock another process won is given up.
Descriptor CreateExclusive(const std::string& target, mode_t mode, std::string& path) {
    static std::atomic<unsigned> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::string prefix = TemporaryPrefix(target, "/");
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned long long unique = static_cast<unsigned long long>(now.tv_nsec) ^
                                          (static_cast<unsigned long long>(::getpid()) << 24) ^
                                          (static_cast<unsigned long long>(++counter) << 44);
        path = prefix + TemporarySuffix<char>(unique);
        Descriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
        if (fd.Valid()) {
            struct stat status {};
            if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
                if (::fstat(fd.Get(), &status) == 0 && status.st_nlink > 0) return fd;
            } else if (errno != EWOULDBLOCK) {
                ::unlink(path.c_str());  // a file system without locks: no name to clear later
                break;
            }
        } else if (errno != EEXIST) {
            break;
        }
        now.tv_nsec = now.tv_nsec * 31 + attempt;
    }
    return Descriptor();
}

// Removes the new files that earlier runs left beside `target` when they were killed: names of
// the stream's own pattern whose lock nobody holds any more. One a running stream holds is kept.
void RemoveLeftovers(const std::string& target) {
    const std::string folder = FolderOf(target);
    const std::string leaf = LeafOf(target);
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr) return;
    while (const dirent* entry = ::readdir(entries)) {
        if (!IsTemporaryName(leaf, std::string(entry->d_name))) continue;
        const std::string path = folder + "/" + entry->d_name;
        Descriptor leftover(
            ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat opened {
        }, named{};
        if (leftover.Valid() && ::flock(leftover.Get(), LOCK_EX | LOCK_NB) == 0 &&
            ::fstat(leftover.Get(), &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::lstat(path.c_str(), &named) == 0 && SameFile(opened, named))
            ::unlink(path.c_str());
    }
    ::closedir(entries);
}

// Whether the system's rule for links in shared folders (as /tmp) lets this process follow the
// link `name`: in a sticky folder anyone may write, only a link of its own or of the folder's
// owner. Applied whatever the machine's setting, since resolving the link ourselves steps around
// it.
bool MayFollow(const std::string& name, const struct stat& link) {
    struct stat folder {};
    if (::stat(FolderOf(name).c_str(), &folder) != 0) return false;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// Where a chain of links that ends nowhere ends: the name a new file takes for the link to
// reach it. Empty for a chain too long, or one that passes a link the rule above refuses.
std::string LinkEnd(const std::string& link) {
    std::string path = link;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT ? path : std::string();
        if (!S_ISLNK(status.st_mode)) return path;
        if (hop > 0 && !MayFollow(path, status)) return {};
        std::string text(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= text.size()) return {};
        text.resize(static_cast<std::size_t>(length));
        path = text[0] == '/' ? text : FolderOf(path) + "/" + text;
    }
    return {};
}

bool WriteAll(int fd, const unsigned char* bytes, std::size_t count) {
    std::size_t written = 0;
    while (written < count) {
        const ssize_t result = ::write(fd, bytes + written, count - written);
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) return false;
        written += static_cast<std::size_t>(result);
    }
    return true;
}

bool WriteAllAt(int fd, const unsigned char* bytes, std::size_t count, off_t offset) {
    std::size_t written = 0;
    while (written < count) {
        const ssize_t result =
            ::pwrite(fd, bytes + written, count - written, offset + static_cast<off_t>(written));
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) return false;
        written += static_cast<std::size_t>(result);
    }
    return true;
}

bool ReadAllAt(int fd, std::string& bytes, off_t size) {
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t result = ::pread(fd, &bytes[done], bytes.size() - done, done);
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) return false;
        done += static_cast<std::size_t>(result);
    }
    return true;
}

// Opens a pipe for writing without waiting for a reader: with none, there is no one to take
// the image, which is a refusal rather than a success that went nowhere.
Descriptor OpenPipe(const std::string& path) {
    Descriptor pipe(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!pipe.Valid()) return pipe;
    const int flags = ::fcntl(pipe.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(pipe.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return Descriptor();
    return pipe;
}

}  // namespace

struct FileStream::Native {
    // The file under the name, when there is one: locked from the start, so that another
    // program's lock is seen before anything is written and the name is not taken meanwhile.
    Descriptor existing;
    // The new file beside it; invalid when writing in place or to a device or pipe.
    Descriptor temporary;
    std::string temporaryPath;
    std::string target;  // the name with a symbolic link resolved: what the rename replaces

    // Writing in place: what the file held, put back on any failure, and how far it is written.
    bool inPlace = false;
    std::string oldBytes;
    off_t written = 0;
    bool touched = false;  // the file may differ from oldBytes

    bool Write(const unsigned char* bytes, std::size_t count) {
        if (!inPlace)
            return WriteAll(temporary.Valid() ? temporary.Get() : existing.Get(), bytes, count);
        if (count == 0) return true;
        touched = true;
        // The room first: a full disk, a quota or a size limit refuses here, the old bytes
        // untouched (only a length the reservation added is cut off again).
        if (::posix_fallocate(existing.Get(), written, static_cast<off_t>(count)) != 0)
            return false;
        if (!WriteAllAt(existing.Get(), bytes, count, written)) return false;
        written += static_cast<off_t>(count);
        return true;
    }

    // Puts the old bytes back, as far as the system lets.
    void Restore() {
        if (!inPlace || !touched) return;
        WriteAllAt(existing.Get(), reinterpret_cast<const unsigned char*>(oldBytes.data()),
                   oldBytes.size(), 0);
        ::ftruncate(existing.Get(), static_cast<off_t>(oldBytes.size()));
        ::fsync(existing.Get());
        touched = false;
    }

    // Removes what was written; the name keeps what it held.
    void Discard() {
        Restore();
        if (!temporary.Valid()) return;
        temporary.Reset();
        ::unlink(temporaryPath.c_str());
    }

    // Makes the new file beside `target`, with the mode (and owner) the replaced file has; a
    // new name gets 0666 less the umask from the system. Returns false when none can be made
    // or it could not be given the existing file's owner.
    bool MakeTemporary(const struct stat* replaced) {
        RemoveLeftovers(target);
        temporary = CreateExclusive(target, replaced != nullptr ? 0600 : 0666, temporaryPath);
        if (!temporary.Valid()) return false;
        bool kept = true;
        if (replaced != nullptr) {
            const bool sameOwner =
                replaced->st_uid == ::geteuid() && replaced->st_gid == ::getegid();
            kept =
                (sameOwner || ::fchown(temporary.Get(), replaced->st_uid, replaced->st_gid) == 0) &&
                // After the owner: a change of owner clears the set-id bits.
                ::fchmod(temporary.Get(), replaced->st_mode & 07777) == 0;
        }
        if (!kept) {
            Discard();
            return false;
        }
        return true;
    }

    // Puts the written file in place and syncs it; false on any failure.
    bool Commit() {
        if (inPlace) {
            touched = true;
            // The new bytes are on the disk before the old ones beyond them go; a file that
            // grew has nothing to cut, and one sync less in the time a crash would mix the two.
            const bool cut = written < static_cast<off_t>(oldBytes.size());
            if (::fsync(existing.Get()) != 0 ||
                (cut &&
                 (::ftruncate(existing.Get(), written) != 0 || ::fsync(existing.Get()) != 0))) {
                Restore();
                return false;
            }
            return existing.Close();
        }
        if (!temporary.Valid()) {
            struct stat status {};
            // Devices and pipes have nothing to sync.
            const bool regular = ::fstat(existing.Get(), &status) == 0 && S_ISREG(status.st_mode);
            const bool synced = !regular || ::fsync(existing.Get()) == 0;
            return existing.Close() && synced;
        }
        if (::fsync(temporary.Get()) != 0 || ::rename(temporaryPath.c_str(), target.c_str()) != 0) {
            Discard();
            return false;
        }
        // The rename is on disk only once the folder is; until then the name may not hold the
        // new file after a crash, so a failure here is still reported.
        bool synced = true;
        Descriptor folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.Valid() && ::fsync(folder.Get()) != 0 && errno != EINVAL) synced = false;
        const bool closed = temporary.Close();
        existing.Close();
        return synced && closed;
    }
};

void FileStream::NativeDeleter::operator()(Native* native) const noexcept {
    std::default_delete<Native>()(native);
}

FileStream::NativePtr FileStream::OpenNative(const std::string& name) {
    NativePtr native(new Native);
    native->target = name;
    struct stat link {};
    const bool isLink = ::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if (isLink) {
        if (!MayFollow(name, link)) return nullptr;
        // The link stays; the file it points to is replaced beside itself, or made there.
        if (char* resolved = ::realpath(name.c_str(), nullptr)) {
            native->target = resolved;
            ::free(resolved);
        } else if (errno != ENOENT || (native->target = LinkEnd(name)).empty()) {
            return nullptr;
        }
    }
    // What the name is decides how it opens: a pipe must not wait for a reader.
    struct stat named = link;
    const bool known = isLink ? ::stat(native->target.c_str(), &named) == 0 : link.st_mode != 0;
    const bool pipe = known && S_ISFIFO(named.st_mode);
    native->existing =
        pipe ? OpenPipe(native->target)
             : Descriptor(::open(native->target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (!native->existing.Valid()) {
        // Nothing by that name: a new file, or a refusal (a folder, a file we may not write, a
        // pipe nobody reads).
        if (errno != ENOENT || pipe) return nullptr;
        return native->MakeTemporary(nullptr) ? std::move(native) : nullptr;
    }
    struct stat status {};
    // The lock comes before anything that changes the file: one held elsewhere stays untouched.
    if (::flock(native->existing.Get(), LOCK_EX | LOCK_NB) != 0 ||
        ::fstat(native->existing.Get(), &status) != 0 ||
        // A pipe put in place of the file between the look and the open would take O_RDWR.
        S_ISFIFO(status.st_mode) != pipe ||
        // Read-only means no one may write, even root, as on Windows.
        (status.st_mode & kAnyoneMayWrite) == 0)
        return nullptr;
    // Devices and pipes are written to as they are.
    if (!S_ISREG(status.st_mode)) return native;
    if (status.st_nlink == 1 && native->MakeTemporary(&status)) return native;
    // A file a rename would take from its other names, or one that cannot be replaced by a file
    // of its own owner and mode, or that has no room beside it: written in place.
    if (status.st_size > kLargestInPlace ||
        !ReadAllAt(native->existing.Get(), native->oldBytes, status.st_size))
        return nullptr;
    native->inPlace = true;
    return native;
}

bool FileStream::WriteNative(Native& native, const unsigned char* bytes, std::size_t count) {
    return native.Write(bytes, count);
}

void FileStream::DiscardNative(Native& native) {
    native.Discard();
}

bool FileStream::CommitNative(Native& native) {
    return native.Commit();
}

}  // namespace ui
