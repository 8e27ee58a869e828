#pragma once
// A file opened in create mode for one write, replaced whole or not at all: what is written goes
// to a new file beside it, which takes the name in one rename only when Close() succeeds, so a
// failed write leaves the name holding exactly what it held, and the name is never without a
// file. Where a rename cannot keep what the file is (several hard links, an owner the process
// cannot give, a folder it cannot create in) it is written in place, into room reserved first,
// with its old bytes kept and written back on a failure. Every failure raises ui::Exception
// naming the file exactly as passed.

#include <cstddef>
#include <memory>
#include <string>

namespace ui {

class FileStream {
  public:
    // Raises "Cannot create file <name>" before anything is written when the name is a folder, a
    // read-only file, a file another process holds, a pipe nobody reads, a link another user
    // planted in a shared folder, a file to be written in place that is too large to keep a
    // copy of (over 64 MiB), or a name that cannot be made.
    explicit FileStream(const std::string& name);
    // Puts what was written in place as Close() does, unless a write failed; errors are not
    // reported here.
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Writes all `count` bytes or raises "Cannot write file <name>", having removed what it had
    // written and left the name as it was; returns the count written.
    std::size_t Write(const void* buffer, std::size_t count);

    // Flushes what was written to the disk and puts it under the name in one step; raises
    // "Cannot write file <name>" when any of it fails, leaving the name as it was.
    void Close();

    // The backend's open files (descriptors on Linux, handles on Windows), defined by each backend.
    struct Native;

  private:
    // What each backend supplies; the members above are the same for all (common/file_stream.cpp).
    struct NativeDeleter {
        void operator()(Native* native) const noexcept;
    };
    using NativePtr = std::unique_ptr<Native, NativeDeleter>;
    // Null when `name` is refused, having changed nothing.
    static NativePtr OpenNative(const std::string& name);
    static bool WriteNative(Native& native, const unsigned char* bytes, std::size_t count);
    // Removes what was written; the name keeps what it held.
    static void DiscardNative(Native& native);
    // Puts what was written under the name, on the disk; false on any failure.
    static bool CommitNative(Native& native);

    std::string name_;
    // Null once closed or failed.
    NativePtr native_;
};

}  // namespace ui
