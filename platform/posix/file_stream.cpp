// FileStream's native part on Linux (POSIX calls only, no toolkit). The refusals are decided on the
// existing file, opened without truncation and locked; the image then goes to a hidden file made
// exclusively in the same folder, synced, and renamed over the name, followed by a sync of the
// folder. Where the rename would lose something of the file (its other hard links, its owner) or no
// file can be made beside it, the existing file is emptied and written in place instead.
#include "platform/ui/file_stream.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

#include "platform/ui/exception.h"

namespace ui {

namespace {

constexpr mode_t kAnyoneMayWrite = S_IWUSR | S_IWGRP | S_IWOTH;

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

// Creates a file of a name no other file has: `prefix` and six characters, made with O_EXCL.
Descriptor CreateExclusive(const std::string& prefix, mode_t mode, std::string& path) {
    static std::atomic<unsigned> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long long unique = static_cast<unsigned long long>(now.tv_nsec) ^
                                    (static_cast<unsigned long long>(::getpid()) << 20) ^
                                    (static_cast<unsigned long long>(++counter) << 40);
        path = prefix;
        for (int i = 0; i < 6; ++i, unique /= 62)
            path += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"[unique % 62];
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0) return Descriptor(fd);
        if (errno != EEXIST) break;
        now.tv_nsec = now.tv_nsec * 31 + attempt;
    }
    return Descriptor();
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

}  // namespace

struct FileStream::Native {
    // The file under the name, when there is one: locked from the start, so that another
    // program's lock is seen before anything is written and the name is not taken meanwhile.
    Descriptor existing;
    // The new file beside it; invalid when writing in place.
    Descriptor temporary;
    std::string temporaryPath;
    std::string target;  // the name with a symbolic link resolved: what the rename replaces

    int Out() const { return temporary.Valid() ? temporary.Get() : existing.Get(); }

    // Removes the new file; the name keeps what it held.
    void Discard() {
        if (!temporary.Valid()) return;
        temporary.Reset();
        ::unlink(temporaryPath.c_str());
    }

    // Puts the written file in place and syncs it; false on any failure.
    bool Commit() {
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
        // The rename is on disk only once the folder is.
        bool synced = true;
        Descriptor folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.Valid() && ::fsync(folder.Get()) != 0 && errno != EINVAL) synced = false;
        const bool closed = temporary.Close();
        existing.Close();
        return synced && closed;
    }
};

namespace {

// Makes the new file beside `target`, with the mode (and owner) the replaced file has; a new
// name gets 0666 less the umask from the system. Returns false when none can be made or it
// could not be given the existing file's owner.
bool MakeTemporary(FileStream::Native& native, const struct stat* existing) {
    const std::string prefix = FolderOf(native.target) + "/." + LeafOf(native.target) + ".";
    native.temporary =
        CreateExclusive(prefix, existing != nullptr ? 0600 : 0666, native.temporaryPath);
    if (!native.temporary.Valid()) return false;
    bool kept = true;
    if (existing != nullptr) {
        const bool sameOwner = existing->st_uid == ::geteuid() && existing->st_gid == ::getegid();
        kept = (sameOwner ||
                ::fchown(native.temporary.Get(), existing->st_uid, existing->st_gid) == 0) &&
               // After the owner: a change of owner clears the set-id bits.
               ::fchmod(native.temporary.Get(), existing->st_mode & 07777) == 0;
    }
    if (!kept || ::flock(native.temporary.Get(), LOCK_EX | LOCK_NB) != 0) {
        native.Discard();
        return false;
    }
    return true;
}

}  // namespace

void FileStream::NativeDeleter::operator()(Native* native) const noexcept {
    std::default_delete<Native>()(native);
}

FileStream::NativePtr FileStream::OpenNative(const std::string& name) {
    NativePtr native(new Native);
    native->target = name;
    struct stat link {};
    if (::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // The link stays; the file it points to is replaced beside itself.
        if (char* resolved = ::realpath(name.c_str(), nullptr)) {
            native->target = resolved;
            ::free(resolved);
        }
    }
    native->existing = Descriptor(::open(native->target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (!native->existing.Valid()) {
        // Nothing by that name: a new file, or a refusal (a folder, a file we may not write).
        if (errno != ENOENT) return nullptr;
        // A link to nowhere is written through, creating the file it names, as before.
        if (native->target == name && S_ISLNK(link.st_mode)) {
            native->existing =
                Descriptor(::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666));
            if (!native->existing.Valid() ||
                ::flock(native->existing.Get(), LOCK_EX | LOCK_NB) != 0)
                return nullptr;
            return native;
        }
        return MakeTemporary(*native, nullptr) ? std::move(native) : NativePtr();
    }
    struct stat status {};
    // The lock comes before anything that changes the file: one held elsewhere stays untouched.
    if (::flock(native->existing.Get(), LOCK_EX | LOCK_NB) != 0 ||
        ::fstat(native->existing.Get(), &status) != 0 ||
        // Read-only means no one may write, even root, as on Windows.
        (status.st_mode & kAnyoneMayWrite) == 0)
        return nullptr;
    // Devices and pipes are written to as they are; so is a file a rename would take from its
    // other names, or one that cannot be replaced by a file of its own owner and mode.
    if (!S_ISREG(status.st_mode)) return native;
    if (status.st_nlink > 1 || !MakeTemporary(*native, &status)) {
        if (::ftruncate(native->existing.Get(), 0) != 0) return nullptr;
    }
    return native;
}

bool FileStream::WriteNative(Native& native, const unsigned char* bytes, std::size_t count) {
    return WriteAll(native.Out(), bytes, count);
}

void FileStream::DiscardNative(Native& native) {
    native.Discard();
}

bool FileStream::CommitNative(Native& native) {
    return native.Commit();
}

}  // namespace ui
