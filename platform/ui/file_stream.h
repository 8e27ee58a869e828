#pragma once
// A file opened in create mode for one write: created or emptied, read and write access, not
// shared while open. Every failure raises ui::Exception naming the file exactly as passed.

#include <cstddef>
#include <string>

namespace ui {

class FileStream {
public:
    // Raises "Cannot create file <name>" when the file cannot be created or emptied.
    explicit FileStream(const std::string& name);
    ~FileStream();  // closes if Close() was not reached; errors are not reported here
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Writes all `count` bytes or raises "Cannot write file <name>"; returns the count written.
    std::size_t Write(const void* buffer, std::size_t count);

    // Closes the file; raises "Cannot write file <name>" when the close reports an error.
    void Close();

private:
    std::string name_;
    // The backend's native handle: a file descriptor on Linux, a HANDLE on Windows.
    long long handle_;
    bool open_ = false;
};

}  // namespace ui
