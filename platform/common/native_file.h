#pragma once
// What the file stream asks of the system, one typed operation at a time; each backend
// (posix/file_stream.cpp, win32/file_stream.cpp) defines these and nothing of the strategy,
// which is common/file_stream.cpp's. Paths are UTF-8 with '/' (or '\' on Windows) between names.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ui::native {

// An open file: a descriptor on POSIX systems, a handle on Windows; -1 is none on both.
class File {
  public:
    File() = default;
    explicit File(std::intptr_t handle) : handle_(handle) {}
    File(File&& other) noexcept : handle_(other.Release()) {}
    File& operator=(File&& other) noexcept {
        if (this != &other) {
            Close();
            handle_ = other.Release();
        }
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { Close(); }

    bool Valid() const { return handle_ != -1; }
    std::intptr_t Get() const { return handle_; }
    std::intptr_t Release() {
        const std::intptr_t handle = handle_;
        handle_ = -1;
        return handle;
    }
    // Closes now; false when the system reports an error on closing (defined by the backend).
    bool Close();

  private:
    std::intptr_t handle_ = -1;
};

enum class Kind {
    Missing,  // no file: `path` is where a new one would go
    Refused,  // there, but not to be written: a folder, no right to write, held by another
              // program, a pipe nobody reads, a link the system's rule does not let us follow
    Regular,
    Device,  // and a pipe with a reader: written as it is
};

struct Looked {
    Kind kind = Kind::Refused;
    File file;              // open for reading and writing, kept from other writers while open
    std::string path;       // the file itself, links followed
    bool readOnly = false;  // marked so, whether or not this process could write it anyway
    unsigned links = 1;     // its names (hard links)
    std::uint64_t size = 0;
    std::string id;        // what tells this file from any other on the machine
    bool viaLink = false;  // the name is a link, or a path through one
};

// Where the system puts a separator between names of a path.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
inline bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}
#else
inline constexpr char kSeparator = '/';
inline bool IsSeparator(char c) {
    return c == '/';
}
#endif

// Looks at the name, following links one at a time with the system's rule for shared folders
// at each, and opens what is there.
Looked Look(const std::string& name);

enum class Made { Made, NameTaken, Failed };
// Makes a new empty file at `path` that no one else has open, kept from everyone else (and
// from the clearing of leftovers) while open: readable only by this user until given more when
// `own`, else with the mode a new file gets (0666 less the umask).
Made MakeNew(const std::string& path, bool own, File& file);

// Gives `to` what `from` is beyond its bytes: owner, group, mode, ACL and extended attributes
// (on Windows its DACL and attributes). False when any of it could not be given exactly.
bool CopyWhatItIs(const Looked& from, File& to);

// Makes room for `count` bytes from `offset` without changing the size; true where the file
// system cannot reserve at all (the write itself then finds a full disk).
bool Reserve(File& file, std::uint64_t offset, std::uint64_t count);
bool Write(File& file, const unsigned char* bytes, std::size_t count);  // at the current end
bool WriteAt(File& file, std::uint64_t offset, const unsigned char* bytes, std::size_t count);
// Reads the file from its start to its end; false when that is more than `most` bytes, before
// reading any.
bool ReadAll(File& file, std::uint64_t most, std::string& bytes);
bool Truncate(File& file, std::uint64_t size);
bool Sync(File& file);
// Flushes a rename or removal in the folder to the disk; true where the system has no such step.
bool SyncFolder(const std::string& folder);
// Puts the file at `from` under the name `to` in one step, replacing what `to` names.
bool RenameOver(const std::string& from, const std::string& to);
// Removes the name of an open file, provided `path` still names that file.
bool Remove(File& file, const std::string& path);

// Opens a file this program left: this user's, a plain file with no other name, that `path`
// names directly (no link), nobody has open (locked or unshared), at most `most` bytes long, and
// that can be removed from where it is (open for writing, so a read-only medium refuses); none
// when any of that is not so.
File OpenAbandoned(const std::string& path, std::uint64_t most);

// What a journal's file is at the next start.
struct Reached {
    enum class State {
        Opened,   // a plain file, open for reading and writing, kept from other writers
        Missing,  // nothing by that name (its folder may be another one now: FolderId tells)
        Other,    // something under the name that is not a plain file: a link, a folder
        Away,     // the folder is not there, or cannot be looked into now
        Held,     // another program holds it
    };
    State state = State::Away;
    File file;
    std::string id;  // as Looked's
    std::uint64_t size = 0;
};
// Opens the file `path` names to put old bytes back; only a plain file, never through a link
// in its last name, never a device or a pipe.
Reached OpenToRestore(const std::string& path);

// Whether anything at all is under the name `path` (a link is, whatever it points to).
bool Exists(const std::string& path);

// What tells the folder from any other on the machine, as Looked's id does a file; "" when it
// cannot be opened.
std::string FolderId(const std::string& folder);

// Whether no one but this user may make or remove files in `folder`.
bool PrivateFolder(const std::string& folder);
std::vector<std::string> ListFolder(const std::string& folder);
// The longest leaf name the folder takes, in UTF-8 bytes at most.
std::size_t LongestLeaf(const std::string& folder);
// A number that differs from process to process and from call to call.
unsigned long long Unique();
// This user's private folder for the program's state, made when `make`; "" when there is none,
// or when what is there is not a folder of this user's that only this user may reach.
std::string StateFolder(bool make);

}  // namespace ui::native
