// FileStream on Linux: a descriptor opened without truncation, locked, checked, then emptied, so
// that a file another program holds or a read-only file is left exactly as it was.
#include "ui/file_stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ui/exception.h"

namespace ui {

namespace {

constexpr mode_t kAnyoneMayWrite = S_IWUSR | S_IWGRP | S_IWOTH;

// Opens `name` ready for one write, or returns -1 having changed nothing but perhaps created it.
int OpenForCreate(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat status {};
    // The lock comes before anything that changes the file: one held elsewhere stays untouched.
    const bool usable = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &status) == 0 &&
                        // Read-only means no one may write, even root, as on Windows.
                        (status.st_mode & kAnyoneMayWrite) != 0 &&
                        // Devices and pipes have no length to cut, as with O_TRUNC.
                        (!S_ISREG(status.st_mode) || ::ftruncate(fd, 0) == 0);
    if (!usable) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

FileStream::FileStream(const std::string& name) : name_(name), handle_(OpenForCreate(name)) {
    if (handle_ < 0) throw Exception("Cannot create file " + name_);
    open_ = true;
}

FileStream::~FileStream() {
    if (open_) ::close(static_cast<int>(handle_));
}

std::size_t FileStream::Write(const void* buffer, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::size_t written = 0;
    while (open_ && written < count) {
        const ssize_t result = ::write(static_cast<int>(handle_), bytes + written, count - written);
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) break;
        written += static_cast<std::size_t>(result);
    }
    if (written < count) throw Exception("Cannot write file " + name_);
    return written;
}

void FileStream::Close() {
    if (!open_) return;
    open_ = false;
    if (::close(static_cast<int>(handle_)) != 0) throw Exception("Cannot write file " + name_);
}

}  // namespace ui
