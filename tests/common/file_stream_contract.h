#pragma once
// What the file stream promises on every platform, as one table of cases run against either
// backend: what each situation gives and what every name holds afterwards. How a situation is
// brought about (a file held by another process, a read-only file, a full disk) is the backend
// test's part, behind ContractPlatform.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/exception.h"

namespace file_stream_contract {

enum class Situation {
    NewFile,
    LongerFile,
    ReadOnlyFile,
    FolderOfThatName,
    HeldElsewhere,
    SymbolicLink,
    HardLink,
    FullDisk,                 // amount: the bytes left free beside the old file
    FileSizeLimit,            // amount: the largest file the process may write
    FolderNotWritable,        // and no file of that name
    FolderNotWritableFileIs,  // the file itself may be written
    OwnerCannotBeKept,        // the file belongs to someone the process cannot give a file to
};

enum class Steps {
    WriteAndClose,
    WriteThenDestructor,  // Close() never called
    NothingWritten,       // neither Write() nor Close(): the destructor alone
    WriteAfterClose,      // then Write() again, and Close() a second time
};

enum class Outcome { Written, CreateRefused, WriteFails };

// How an existing file is written: the name given a new file, or the old file emptied.
enum class Placement { Replaced, InPlace, NotChecked };

struct Case {
    const char* what;
    Situation situation;
    unsigned long long amount;
    Steps steps;
    Outcome outcome;
    Placement placement;
};

const std::vector<Case>& Cases();

// What the platform made of a situation.
struct Arranged {
    std::string skipped;           // not empty: the situation cannot be made here, and why
    std::shared_ptr<void> keep;    // held while the stream runs, released before the check
    std::filesystem::path folder;  // where the stream runs, when not the case's own folder
};

// One backend's way of bringing the platform-specific situations about.
class ContractPlatform {
  public:
    virtual ~ContractPlatform() = default;
    // Brings `c.situation` about for the name "gravir" in the empty folder `here` (the current
    // one). For the situations about an existing file, "gravir" already holds `old`.
    virtual Arranged Arrange(const Case& c, const std::filesystem::path& here,
                             const std::string& old) = 0;
    // What tells one file from another: a rename changes it, writing in place keeps it.
    virtual std::string FileId(const std::filesystem::path& path) = 0;
};

// Runs every case of the table, each in a folder of its own under `scratch`.
void RunEveryCase(ContractPlatform& platform, const std::filesystem::path& scratch);

// The image every case writes: the size of the larger sample, zeros included.
const std::string& Image();

// The message of the ui::Exception that `action` raises, or "" when it raises none.
template <class Action>
std::string MessageOf(Action action) {
    try {
        action();
    } catch (const ui::Exception& error) {
        return error.Message();
    }
    return "";
}

}  // namespace file_stream_contract
