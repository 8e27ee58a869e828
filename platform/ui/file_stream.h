#pragma once
// A file opened in create mode for one write, replaced whole or not at all: what is written goes
// to a new file beside it, which takes the name in one rename only when Close() succeeds, so a
// failed write leaves the name holding exactly what it held, and the name is never without a
// file. The new file is given everything the old one was (owner, group, mode, ACL, extended
// attributes; on Windows its DACL and attributes) before the rename. Where a rename cannot keep
// what the file is (several hard links, an owner or ACL the process cannot give, a folder it
// cannot create in) it is written in place, into room reserved first, with its old bytes kept
// in memory and in a journal on the disk (beside it, or in the user's state folder) until the new
// ones are: a failure writes them back at once, a kill at the next start
// (RollBackInterruptedWrites), but only while the file still holds what that write left. Links are
// followed one at a time, each under the system's rule for shared folders. Every failure raises
// ui::Exception naming the file exactly as passed.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace ui {

class FileStream {
  public:
    // Raises "Cannot create file <name>" before anything is written when the name is a folder, a
    // read-only file, a file another process holds, a pipe nobody reads, a link another user
    // planted in a shared folder (at any step of a chain), a file to be written in place that is
    // too large to keep a copy of (over 64 MiB) or whose old bytes no journal can be made for
    // (an earlier write's journal still beside it among the reasons), or a name that cannot be
    // made.
    explicit FileStream(const std::string& name);
    // Puts what was written in place as Close() does, unless a write failed; errors are not
    // reported here.
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Writes all `count` bytes or raises "Cannot write file <name>", having removed what it had
    // written and left the name as it was; returns the count written. In place, the old and the
    // new bytes together may not pass 64 MiB, the most a journal carries.
    std::size_t Write(const void* buffer, std::size_t count);

    // Flushes what was written to the disk and puts it under the name in one step; raises
    // "Cannot write file <name>" when any of it fails, leaving the name as it was.
    void Close();

    struct State;  // common/file_stream.cpp's

  private:
    struct StateDeleter {
        void operator()(State* state) const noexcept;
    };

    std::string name_;
    // Null once closed or failed.
    std::unique_ptr<State, StateDeleter> state_;
};

// Puts back the old bytes of the files a killed stream left torn in place, and of no others: the
// files `names` of the current folder, by the journal beside each that the user's state folder
// notes, and those whose journal is in the state folder; each only while it holds that write's
// mixture of old and new bytes. Nothing in the current folder is read unless a note names it.
// The program calls it as it starts, with the names it writes, before anything can be written.
void RollBackInterruptedWrites(std::span<const std::string_view> names);

}  // namespace ui
