// The journal of a write in place: its format, the writer's side, and the start's settling of
// what killed writers left (journal.h has the states).
#include "platform/common/journal.h"

#include <algorithm>

#include "platform/common/path.h"
#include "platform/common/temporary_name.h"

namespace ui {

namespace {

using native::File;

// The version is part of the magic: a journal of another version is not read as this one.
constexpr std::string_view kMagic = "QJ journal 2\n";
constexpr char kHeaderKind = 'H';
constexpr char kPieceKind = 'P';
constexpr std::size_t kLongestId = 256;
// The journals in the state folder serve files anywhere; they are named after none. So are the
// notes of the journals kept beside a file.
constexpr char kStateJournalLeaf[] = "journal";
constexpr char kNoteLeaf[] = "beside";
constexpr std::string_view kNoteMagic = "QJ note 1\n";
constexpr char kNoteKind = 'B';
constexpr std::uint64_t kLargestNote = 4096;

std::uint64_t Checksum(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

void PutNumber(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i, value >>= 8) out += static_cast<char>(value & 0xff);
}

void PutText(std::string& out, std::string_view text) {
    PutNumber(out, text.size());
    out.append(text);
}

// A record: its body's length, the body (a kind, then fields), and a checksum over both.
std::string Framed(const std::string& body) {
    std::string record;
    record.reserve(body.size() + 16);
    PutNumber(record, body.size());
    record += body;
    PutNumber(record, Checksum(record));
    return record;
}

// Reads what Framed() and the Put functions wrote, never past the end.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool AtEnd() const { return at_ == bytes_.size(); }
    bool Number(std::uint64_t& value) {
        if (bytes_.size() - at_ < 8) return false;
        value = 0;
        for (int i = 7; i >= 0; --i)
            value =
                (value << 8) | static_cast<unsigned char>(bytes_[at_ + static_cast<unsigned>(i)]);
        at_ += 8;
        return true;
    }
    bool Text(std::uint64_t longest, std::string_view& text) {
        std::uint64_t length = 0;
        if (!Number(length) || length > longest || length > bytes_.size() - at_) return false;
        text = bytes_.substr(at_, length);
        at_ += length;
        return true;
    }
    // The next whole record's body, its checksum right.
    bool Record(std::string_view& body) {
        const std::size_t start = at_;
        std::uint64_t length = 0, sum = 0;
        if (!Number(length) || length > bytes_.size() - at_) return false;
        body = bytes_.substr(at_, length);
        at_ += length;
        return Number(sum) && sum == Checksum(bytes_.substr(start, 8 + length));
    }

  private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// A note in the state folder: the journal of the file `leaf` is beside it in the folder
// `folderId` names.
std::string Note(const std::string& folderId, const std::string& leaf) {
    std::string body(1, kNoteKind);
    PutText(body, folderId);
    PutText(body, leaf);
    return std::string(kNoteMagic) + Framed(body);
}

bool ParseNote(std::string_view bytes, std::string& folderId, std::string& leaf) {
    if (bytes.substr(0, kNoteMagic.size()) != kNoteMagic) return false;
    Reader reader(bytes.substr(kNoteMagic.size()));
    std::string_view body, folder, name;
    if (!reader.Record(body) || !reader.AtEnd() || body.empty() || body[0] != kNoteKind)
        return false;
    Reader fields(body.substr(1));
    if (!fields.Text(kLongestId, folder) || !fields.Text(kLongestId, name) || !fields.AtEnd())
        return false;
    folderId = folder;
    leaf = name;
    return true;
}

void RemoveSynced(File& file, const std::string& path) {
    if (!file.Valid()) return;
    if (native::Remove(file, path)) native::SyncFolder(FolderOf(path));
    file.Close();
}

// Puts `bytes` into the new file at `path` in `folder`, on the disk; removes it when that fails.
bool Fill(const std::string& folder, const std::string& bytes, File& file,
          const std::string& path) {
    if (native::Write(file, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) &&
        native::Sync(file) && native::SyncFolder(folder))
        return true;
    RemoveSynced(file, path);
    return false;
}

// Makes the file `leaf` in `folder` with `bytes` in it, on the disk.
native::Made MakeSynced(const std::string& folder, const std::string& leaf,
                        const std::string& bytes, File& file, std::string& path) {
    path = Join(folder, leaf);
    const native::Made made = native::MakeNew(path, true, file);
    if (made != native::Made::Made) return made;
    return Fill(folder, bytes, file, path) ? made : native::Made::Failed;
}

// The same under the first free name of the state folder's kind `kindLeaf`.
bool MakeInState(const std::string& state, const char* kindLeaf, const std::string& bytes,
                 File& file, std::string& path) {
    const std::string prefix =
        HiddenPrefix(kindLeaf, HiddenKind::Journal, native::LongestLeaf(state));
    return MakeUniquelyNamed(state, prefix, true, file, path) == native::Made::Made &&
           Fill(state, bytes, file, path);
}

}  // namespace

namespace journal {

std::string Header(const std::string& id, const std::string& folderId, const std::string& path,
                   const std::string& oldBytes) {
    std::string body(1, kHeaderKind);
    PutText(body, id);
    PutText(body, folderId);
    PutText(body, path);
    PutText(body, oldBytes);
    return std::string(kMagic) + Framed(body);
}

std::string Piece(std::uint64_t offset, const unsigned char* bytes, std::size_t count) {
    std::string body(1, kPieceKind);
    PutNumber(body, offset);
    PutText(body, std::string_view(reinterpret_cast<const char*>(bytes), count));
    return Framed(body);
}

Read Parse(std::string_view bytes, JournalRecord& record) {
    if (bytes.size() < kMagic.size())
        return kMagic.substr(0, bytes.size()) == bytes ? Read::Making : Read::NotOurs;
    if (bytes.substr(0, kMagic.size()) != kMagic) return Read::NotOurs;
    Reader reader(bytes.substr(kMagic.size()));
    std::string_view header, id, folderId, path, old;
    if (!reader.Record(header)) return Read::Making;
    // A whole header that says something else was not written by this program.
    if (header.empty() || header[0] != kHeaderKind) return Read::NotOurs;
    Reader fields(header.substr(1));
    if (!fields.Text(kLongestId, id) || !fields.Text(kLongestId, folderId) ||
        !fields.Text(kLongestJournalPath, path) || !fields.Text(kLargestJournalPayload, old) ||
        !fields.AtEnd())
        return Read::NotOurs;
    record = {std::string(id), std::string(folderId), std::string(path), std::string(old), {}};
    std::size_t pieces = 0;
    std::string_view body, piece;
    while (!reader.AtEnd() && reader.Record(body)) {
        // Pieces follow one another from the start of the file and stay within the payload;
        // one that does not is not ours, and neither is anything after it.
        if (body.empty() || body[0] != kPieceKind || ++pieces > kMostJournalPieces) break;
        Reader fields(body.substr(1));
        std::uint64_t offset = 0;
        const std::uint64_t room =
            kLargestJournalPayload - record.oldBytes.size() - record.newBytes.size();
        if (!fields.Number(offset) || offset != record.newBytes.size() ||
            !fields.Text(room, piece) || !fields.AtEnd())
            break;
        record.newBytes.append(piece);
    }
    return Read::Kept;
}

std::uint64_t LargestLeft(const JournalRecord& record) {
    return std::max(record.oldBytes.size(), record.newBytes.size());
}

Verdict Judge(const JournalRecord& record, std::string_view file) {
    const std::string_view old = record.oldBytes, fresh = record.newBytes;
    if (file == old) return Verdict::AsItWas;
    if (file == fresh) return Verdict::Finished;
    // While it writes, the file keeps at least its old size and grows to the new one; only the
    // commit cuts it, once every new byte is there (and then it holds the new bytes alone).
    if (file.size() < old.size() || file.size() > LargestLeft(record)) return Verdict::ChangedSince;
    for (std::size_t i = 0; i < file.size(); ++i) {
        const bool wasOld = i < old.size() && file[i] == old[i];
        const bool isNew = i < fresh.size() && file[i] == fresh[i];
        if (!wasOld && !isNew) return Verdict::ChangedSince;
    }
    return Verdict::Torn;
}

}  // namespace journal

bool Journal::Make(const native::Looked& file, const std::string& name,
                   const std::string& oldBytes) {
    if (oldBytes.size() > kLargestJournalPayload || file.path.size() > kLongestJournalPath ||
        file.id.size() > kLongestId)
        return false;
    const std::string folder = FolderOf(file.path);
    const std::string folderId = native::FolderId(folder);
    const std::string header = journal::Header(file.id, folderId, file.path, oldBytes);
    carried_ = oldBytes.size();
    pieces_ = 0;
    // Every journal needs the state folder: one beside a file is found through its note there.
    const std::string state = native::StateFolder(true);
    if (state.empty()) return false;
    const std::string beside = BesideJournalName(name, native::LongestLeaf(folder));
    if (!file.viaLink && LeafOf(name) == name && !beside.empty() && !folderId.empty() &&
        native::PrivateFolder(folder)) {
        // The note first: a journal is never on the disk without the note a start finds it by.
        if (!MakeInState(state, kNoteLeaf, Note(folderId, name), note_, notePath_)) return false;
        switch (MakeSynced(folder, beside, header, file_, path_)) {
            case native::Made::Made:
                return true;
            case native::Made::NameTaken:
                // An earlier write's, not settled: its file may still be torn.
                RemoveSynced(note_, notePath_);
                return false;
            case native::Made::Failed:
                RemoveSynced(note_, notePath_);
                break;  // no room, say: the state folder may have it
        }
    }
    return MakeInState(state, kStateJournalLeaf, header, file_, path_);
}

bool Journal::Record(std::uint64_t offset, const unsigned char* bytes, std::size_t count) {
    if (!file_.Valid() || count > kLargestJournalPayload - carried_ ||
        pieces_ >= kMostJournalPieces)
        return false;
    const std::string piece = journal::Piece(offset, bytes, count);
    if (!native::Write(file_, reinterpret_cast<const unsigned char*>(piece.data()), piece.size()) ||
        !native::Sync(file_))
        return false;
    carried_ += count;
    ++pieces_;
    return true;
}

void Journal::Drop() {
    // The journal first: a note without its journal is only cleared by the next start.
    RemoveSynced(file_, path_);
    RemoveSynced(note_, notePath_);
}

bool PutBack(File& file, const std::string& oldBytes) {
    const auto* old = reinterpret_cast<const unsigned char*>(oldBytes.data());
    return native::WriteAt(file, 0, old, oldBytes.size()) &&
           native::Truncate(file, oldBytes.size()) && native::Sync(file);
}

namespace {

// Settles one journal a killed writer may have left (journal.h says how); true when it is gone.
// `beside` names the file a journal found beside it may restore; a state folder's restores the
// path it records.
bool Settle(const std::string& journalPath, const std::string* beside) {
    File journalFile = native::OpenAbandoned(journalPath, kLargestJournal);
    std::string bytes;
    if (!journalFile.Valid()) return !native::Exists(journalPath);
    if (!native::ReadAll(journalFile, kLargestJournal, bytes)) return false;
    JournalRecord record;
    switch (journal::Parse(bytes, record)) {
        case journal::Read::NotOurs:
            return false;
        case journal::Read::Making:
            RemoveSynced(journalFile, journalPath);
            return true;
        case journal::Read::Kept:
            break;
    }
    const std::string path = beside != nullptr ? *beside : record.path;
    native::Reached file = native::OpenToRestore(path);
    switch (file.state) {
        case native::Reached::State::Away:
        case native::Reached::State::Held:
            return false;
        case native::Reached::State::Missing:
            // Beside, its folder is the journal's own; elsewhere, a folder that is not the one
            // the file was in (a mount point without its medium) may still get it back.
            if (beside == nullptr &&
                (record.folderId.empty() || native::FolderId(FolderOf(path)) != record.folderId))
                return false;
            RemoveSynced(journalFile, journalPath);
            return true;
        case native::Reached::State::Other:
            RemoveSynced(journalFile, journalPath);
            return true;
        case native::Reached::State::Opened:
            break;
    }
    // Another file under the name now is not the one whose bytes these are.
    auto verdict = journal::Verdict::ChangedSince;
    if (file.id == record.id && file.size <= journal::LargestLeft(record)) {
        std::string now;
        if (!native::ReadAll(file.file, journal::LargestLeft(record), now)) return false;
        verdict = journal::Judge(record, now);
    }
    if (verdict == journal::Verdict::Torn && !PutBack(file.file, record.oldBytes)) return false;
    RemoveSynced(journalFile, journalPath);
    return true;
}

// Settles the journal a note names when it is beside one of `names` in the current folder, and
// then clears the note; a note of another folder's journal is left for a start there.
void SettleNoted(const std::string& notePath, const std::string& here,
                 std::span<const std::string_view> names) {
    File note = native::OpenAbandoned(notePath, kLargestNote);
    std::string bytes, folderId, leaf;
    if (!note.Valid() || !native::ReadAll(note, kLargestNote, bytes)) return;
    // One that is not whole was being made: its journal was not begun.
    if (!ParseNote(bytes, folderId, leaf)) {
        RemoveSynced(note, notePath);
        return;
    }
    if (folderId != here || std::find(names.begin(), names.end(), leaf) == names.end()) return;
    const std::string journalLeaf = BesideJournalName(leaf, native::LongestLeaf("."));
    if (!journalLeaf.empty() && native::PrivateFolder(".") && Settle(journalLeaf, &leaf))
        RemoveSynced(note, notePath);
}

}  // namespace

void SettleJournals(std::span<const std::string_view> names) {
    const std::string state = native::StateFolder(false);
    if (state.empty()) return;
    // What the current folder is, asked of the folder itself: nothing in it is looked up unless a
    // note names it.
    const std::string here = native::FolderId(".");
    const std::size_t longest = native::LongestLeaf(state);
    for (const std::string& name : native::ListFolder(state)) {
        if (IsHiddenName(kNoteLeaf, HiddenKind::Journal, longest, name) && !here.empty())
            SettleNoted(Join(state, name), here, names);
        else if (IsHiddenName(kStateJournalLeaf, HiddenKind::Journal, longest, name))
            Settle(Join(state, name), nullptr);
    }
}

}  // namespace ui
