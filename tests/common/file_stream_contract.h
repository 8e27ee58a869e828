#pragma once
// What the file stream promises on every platform, as one table of cases run against either
// backend, one test per case: what each situation gives and what every name holds afterwards,
// a convert's or the program's start after a killed one. How a situation is brought about (a
// file held by another process, a read-only file, a full disk, a medium taken away) is the
// backend test's part, behind ContractPlatform.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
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
    LinkToNowhere,  // a symbolic link to a name in an existing folder that holds no file
    HardLink,
    FullDisk,                      // amount: the bytes left free beside the old file
    HardLinkFullDisk,              // the same, the file having a second hard link
    NoFileBeside,                  // no inode left for a new file; amount: the bytes left free
    FileSizeLimit,                 // amount: the largest file the process may write
    FolderNotWritable,             // and no file of that name
    FolderNotWritableFileIs,       // the file itself may be written
    OwnerCannotBeKept,             // the file belongs to someone the process cannot give a file to
    PipeWithoutReader,             // the name is a named pipe nobody has open
    PipeWithReader,                // the same, with a reader taking what comes
    OwnLinkInSharedFolder,         // a symbolic link of this user in a sticky folder all may write
    ForeignLinkInSharedFolder,     // the same link, made by another user
    LeftoverOfAKilledRun,          // an earlier stream on the name was killed after writing
    AnotherStreamRunning,          // another process's stream on the same new name is still open
    LinkChainThroughSharedFolder,  // this user's link to another user's link in a sticky
                                   // folder all may write, which points to this user's file
    KeepsWhatTheFileIs,            // "gravir" has permissions and attributes of its own (mode
                                   // 0640, an ACL and an extended attribute; a DACL and hidden)
    LinkToLongName,                // a link to no file, whose leaf is 250 characters long
    NoJournalAnywhere,  // a second hard link, no file can be made beside it, no state folder
    // What the start finds after a convert killed while "gravir" (with a second hard link, so
    // written in place) was torn, and what the user or someone else did since:
    KilledInPlace,          // nothing
    KilledThenUserWrote,    // amount: how (UserChange)
    KilledFolderRenamed,    // the folder renamed, the program started in it
    KilledMediumAway,       // "gravir" a link to a file on a medium, not mounted at the start
    KilledInNewlineFolder,  // a folder whose name holds a newline; amount 1: others may write
                            // there too, so the journal is in the state folder
    KilledJournalStuck,     // the journal cannot be removed (a read-only medium)
    KilledThroughLink,      // "gravir" a link to a file with a second hard link elsewhere
    // Journals the program did not write, planted in the folder it starts in:
    PlantedJournal,         // beside "gravir", right checksum, naming the victim (amount 1: the
                            // null device) with its identity, as a copied folder would bring
    PlantedOldJournals,     // in the last release's format and names, naming the victim
    ForeignJournal,         // killed, then its journal replaced by another user's, crafted to
                            // put other bytes into "gravir"
    OversizedJournalNames,  // 10 GB sparse files under journal names, "gravir" not torn
};

// How the user changed "gravir" after the kill (KilledThenUserWrote's amount).
enum class UserChange { Overwrote, CopiedOver, Cut, WroteInto, RemovedAndMadeAnew };

enum class Steps {
    WriteAndClose,
    WriteThenDestructor,  // Close() never called
    NothingWritten,       // neither Write() nor Close(): the destructor alone
    WriteAfterClose,      // then Write() again, and Close() a second time
    Start,                // no stream: the program's start in the folder
};

enum class Outcome { Written, CreateRefused, WriteFails };

// What a name holds afterwards (read through a symbolic link).
enum class Holds {
    NewImage,
    OldContent,
    Nothing,
    EmptyFile,
    Folder,
    Pipe,
    KilledMixture,  // the killed write's new bytes over the start of the old ones
    UsersBytes,     // what the user left there after the kill
};

// Whether the journals a situation left are there after the start.
enum class Journals { Gone, Kept };

// How an existing file is written: the name given a new file, or the old file written over.
enum class Placement { Replaced, InPlace, NotChecked };

struct Case {
    const char* name;  // the test's name
    const char* what;
    Situation situation;
    unsigned long long amount;
    Steps steps;
    Outcome outcome;
    Holds holds;  // every name of the file: the second hard link and the link's target too
    Placement placement;
    Journals journals = Journals::Gone;
};

const std::vector<Case>& Cases();

// A failing case names itself in GoogleTest's output by its name, not by its bytes.
void PrintTo(const Case& c, std::ostream* out);

// What the platform made of a situation.
struct Arranged {
    Arranged() = default;
    Arranged(std::string why, std::shared_ptr<void> held = {}, std::filesystem::path there = {})
        : skipped(std::move(why)), keep(std::move(held)), folder(std::move(there)) {}

    std::string skipped;           // not empty: the situation cannot be made here, and why
    std::shared_ptr<void> keep;    // held while the stream runs, released before the check
    std::filesystem::path folder;  // where the stream runs, when not the case's own folder
    // Not empty: the start runs twice, this between (a medium mounted again, say); before it,
    // the journal must still be there and the names as they were.
    std::function<void()> betweenStarts;
};

enum class ReadResult { Read, Missing, Busy };

// One backend's way of bringing the platform-specific situations about.
class ContractPlatform {
  public:
    virtual ~ContractPlatform() = default;
    // Brings `c.situation` about for the name "gravir" in the empty folder `here` (the current
    // one). For the situations about an existing file, "gravir" already holds `old`; for the
    // killed ones, a killed convert has already left it torn, unless the platform does it
    // itself (KilledMediumAway, KilledJournalStuck) with KillAStreamInPlace.
    virtual Arranged Arrange(const Case& c, const std::filesystem::path& here,
                             const std::string& old) = 0;
    // Another process holding "gravir" in the current folder as another program would, until
    // the returned object goes.
    virtual std::shared_ptr<void> HoldElsewhere() = 0;
    // Another process with a stream on "gravir" in the current folder: it writes the image and
    // then is killed, leaving what a killed run leaves; or, unless `killed`, waits until the
    // returned object goes and then closes its stream, which must succeed.
    virtual std::shared_ptr<void> OtherStream(bool killed) = 0;
    // Gives `path` to another user, or says why it cannot here.
    virtual std::string GiveToAnotherUser(const std::filesystem::path& path) = 0;
    // What tells one file from another: a rename changes it, writing in place keeps it.
    virtual std::string FileId(const std::filesystem::path& path) = 0;
    // What the file is beyond its bytes (owner, group, mode, ACL, extended attributes; on
    // Windows its security descriptor and attributes), in words compared before and after.
    virtual std::string WhatItIs(const std::filesystem::path& path) = 0;
    // Reads a whole file as another program would, telling a missing name from one that is
    // there but cannot be opened at this moment.
    virtual ReadResult ReadWhole(const std::filesystem::path& path, std::string& bytes) = 0;
};

// ContractPlatform::OtherStream for a backend whose `Stream` starts that other process: killed
// once it has written, or kept until the object returned goes.
template <class Stream>
std::shared_ptr<void> StartOtherStream(bool killed) {
    if (killed) {
        const Stream stream(Stream::Then::WaitToBeKilled);
        EXPECT_TRUE(stream.Started()) << "the stream to kill did not start";
        return nullptr;
    }
    auto stream = std::make_shared<Stream>(Stream::Then::CloseWhenReleased);
    EXPECT_TRUE(stream->Started()) << "the other stream did not start";
    return stream;
}

// ContractPlatform::HoldElsewhere for a backend whose `Holder` starts that other process.
template <class Holder>
std::shared_ptr<void> StartHolder() {
    auto holder = std::make_shared<Holder>("gravir");
    EXPECT_TRUE(holder->Held()) << "the other process could not hold the file";
    return holder;
}

// Defined by each backend's test: a fresh platform for one case.
std::unique_ptr<ContractPlatform> MakeContractPlatform();

// The program's start: what it does before anything else.
void Start();

// The errors the stream raises for `name`, as the expected layout words them.
std::string CannotCreate(std::string_view name);
std::string CannotWrite(std::string_view name);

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
