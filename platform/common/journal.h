#pragma once
// The journal a write in place keeps: the file's old bytes, and each piece of new bytes before
// it is written, on the disk, so that the start after a kill puts back what that write left
// torn and nothing else. Where a journal lives and what it may restore is decided here alone.
//
// A journal's life (a writer holds its journal locked, so a start only finds a killed one's):
//
//   (none) --made, header and old bytes synced--> KEPT --a piece synced--> KEPT, one piece more
//      |                                            |        (then that piece written in place)
//      killed before the header was whole:          +--the new bytes synced, or the old ones put
//      MAKING, the file not touched yet                back and synced--> removed --> (none)
//
// What a start does with a journal it finds:
//   not plainly its own (another owner, a link, a second name, larger than any journal it
//     writes, in a folder others may write to, not of this format): not read, left as it is;
//   one it cannot remove (a read-only medium): not read either, so that none is applied twice;
//   MAKING: removed;
//   KEPT, its file out of reach (its folder is not there, or is another one: renamed, a medium
//     not mounted) or held by another program: kept for a later start;
//   KEPT, its file gone from the folder it was in, or another file under the name: removed;
//   KEPT, the file holds the old bytes or all of the new ones: removed, the file left;
//   KEPT, the file torn by that write (each byte the old or the new one at its offset, its size
//     one the write could give it): the old bytes put back and synced, then removed;
//   KEPT, anything else (the file changed since): removed, the file left as it is.
//
// Where: a journal beside the file, ".<leaf>.qj~j~journal", when the stream's name is a plain
// leaf, no link, in a folder only this user may write; it restores that leaf in its own folder
// whatever path it records, so that a folder renamed keeps its journal and a planted one can
// reach no other file. A start finds it only through a note in the user's private state folder
// (made before the journal, removed after it) naming that folder by its identity and the leaf:
// so a start reads nothing at all in the folder it starts in unless a note names that folder
// (a folder of any size costs nothing, and a journal that came with a copied folder is never
// read), and a note not whole is one whose journal was never begun. Otherwise the journal is in
// the state folder itself, where it restores the path it records. Without a state folder no
// file is written in place.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/common/native_file.h"

namespace ui {

// The most bytes one journal carries: the file's old bytes and all its new ones together. A file
// written in place with more is refused before it is touched.
inline constexpr std::uint64_t kLargestJournalPayload = 64 * 1024 * 1024;
// The most bytes a journal file can be: the payload, the header's fields (a path of at most
// kLongestJournalPath bytes) and each piece's framing. A larger file is none of ours.
inline constexpr std::uint64_t kLongestJournalPath = 64 * 1024;
inline constexpr std::size_t kMostJournalPieces = 4096;
inline constexpr std::uint64_t kLargestJournal = kLargestJournalPayload + 1024 * 1024;

// What a journal says, read back.
struct JournalRecord {
    std::string id;        // the file's identity when the write began
    std::string folderId;  // its folder's, to tell a file removed from a medium not mounted
    std::string path;      // the file itself, links followed, as the writer reached it
    std::string oldBytes;  // all of it
    std::string newBytes;  // every piece recorded, in order from offset 0
};

// The journal's format, apart from any file: what the writer puts and what a start reads back.
namespace journal {

// The magic and the header record: the identities of the file and its folder, its path and its
// old bytes.
std::string Header(const std::string& id, const std::string& folderId, const std::string& path,
                   const std::string& oldBytes);
// The record of `count` new bytes about to be written at `offset`.
std::string Piece(std::uint64_t offset, const unsigned char* bytes, std::size_t count);

enum class Read {
    Kept,     // a whole header, and every whole piece after it
    Making,   // of this format, its header not whole: the writer died making it
    NotOurs,  // anything else
};
// Reads `bytes` as a journal; a piece that is not whole (the writer died recording it, so it
// was not written yet) and anything after it are left out.
Read Parse(std::string_view bytes, JournalRecord& record);

enum class Verdict { AsItWas, Finished, Torn, ChangedSince };
// What the file that now holds `file` is to the write `record` kept.
Verdict Judge(const JournalRecord& record, std::string_view file);
// The largest file that write could leave; a larger one changed since.
std::uint64_t LargestLeft(const JournalRecord& record);

}  // namespace journal

// The writer's journal: made before the file is touched, a piece recorded before each write,
// removed once the file holds the new bytes or its old ones again.
class Journal {
  public:
    // Makes and syncs the journal of `file`, which the stream reached by `name` and which holds
    // `oldBytes`: beside it, or in the state folder. False when none can be made, or when an
    // earlier write's journal is still beside it (its file may still be torn).
    bool Make(const native::Looked& file, const std::string& name, const std::string& oldBytes);
    // Puts the piece about to be written at `offset` on the disk; false when that fails or the
    // journal would outgrow kLargestJournalPayload.
    bool Record(std::uint64_t offset, const unsigned char* bytes, std::size_t count);
    // Removes the journal and syncs its folder.
    void Drop();

  private:
    native::File file_;
    std::string path_;
    native::File note_;  // beside the file, the state folder's note of where the journal is
    std::string notePath_;
    std::uint64_t carried_ = 0;  // payload so far
    std::size_t pieces_ = 0;
};

// Writes `oldBytes` back over the whole file, cuts it to their size and syncs it.
bool PutBack(native::File& file, const std::string& oldBytes);

// The start: settles the journals of the files `names` in the current folder that the state
// folder's notes name (each looked for under its one name), and the state folder's own.
void SettleJournals(std::span<const std::string_view> names);

}  // namespace ui
