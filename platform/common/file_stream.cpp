// The file stream's one strategy, the same on every platform: look at the name, refuse it or
// decide how to write it (a new file beside it renamed over it, or in place under a journal of
// its old bytes), write, put the old state back on a failure, commit, and clear what a killed
// run left. The system's operations are the backend's (common/native_file.h).
#include "platform/ui/file_stream.h"

#include <atomic>
#include <cstdint>

#include "platform/common/native_file.h"
#include "platform/common/temporary_name.h"
#include "platform/ui/exception.h"

namespace ui {

namespace {

using native::File;
using native::Kind;
using native::Looked;

// The largest file written in place: its old bytes are held in memory and in the journal until
// the new ones are on the disk. A larger one is refused rather than risked.
constexpr std::uint64_t kLargestInPlace = 64 * 1024 * 1024;
constexpr char kJournalMagic[] = "QJ journal 1\n";
// The journals in the state folder serve files anywhere; they are named after none.
constexpr char kStateJournalLeaf[] = "journal";

std::string FolderOf(const std::string& path) {
    std::size_t at = path.size();
    while (at > 0 && !native::IsSeparator(path[at - 1])) --at;
    if (at == 0) return ".";
    return at == 1 ? path.substr(0, 1) : path.substr(0, at - 1);
}

std::string LeafOf(const std::string& path) {
    std::size_t at = path.size();
    while (at > 0 && !native::IsSeparator(path[at - 1])) --at;
    return path.substr(at);
}

std::string Join(const std::string& folder, const std::string& leaf) {
    if (!folder.empty() && native::IsSeparator(folder.back())) return folder + leaf;
    return folder + native::kSeparator + leaf;
}

unsigned long long Unique() {
    static std::atomic<unsigned> counter{0};
    return native::Unique() ^ (static_cast<unsigned long long>(++counter) << 44);
}

// Makes a file of the stream's own name of `kind` for `leaf` in `folder`.
File MakeHidden(const std::string& folder, const std::string& leaf, HiddenKind kind, bool own,
                std::string& path) {
    const std::string prefix = HiddenPrefix(leaf, kind, native::LongestLeaf(folder));
    File file;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = Join(folder, prefix + HiddenSuffix(Unique()));
        const native::Made made = native::MakeNew(path, own, file);
        if (made == native::Made::Made) return file;
        if (made == native::Made::Failed) break;
    }
    return File();
}

// Removes the new files that killed runs left beside `leaf`: names with the stream's tag that
// belong to this user and that no running stream holds. A user's file of a like name is not one.
void ClearLeftovers(const std::string& folder, const std::string& leaf) {
    const std::size_t longest = native::LongestLeaf(folder);
    for (const std::string& name : native::ListFolder(folder)) {
        if (!IsHiddenName(leaf, HiddenKind::NewFile, longest, name)) continue;
        const std::string path = Join(folder, name);
        File leftover = native::OpenAbandoned(path);
        if (leftover.Valid()) native::Remove(leftover, path);
    }
}

std::uint64_t Checksum(const std::string& bytes, std::size_t count) {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string Hex(std::uint64_t value) {
    std::string text(16, '0');
    for (std::size_t i = 16; i-- > 0; value >>= 4) text[i] = "0123456789abcdef"[value & 15];
    return text;
}

// A journal: the magic, the file's id and path and old size, each on a line, the old bytes,
// then "end <checksum>\n" over all before it. Only a journal that ends so was complete (and on
// the disk) before the file was touched.
std::string JournalOf(const Looked& file, const std::string& oldBytes) {
    std::string journal = kJournalMagic;
    journal += file.id + "\n" + file.path + "\n" + std::to_string(oldBytes.size()) + "\n";
    journal += oldBytes;
    journal += "end " + Hex(Checksum(journal, journal.size())) + "\n";
    return journal;
}

struct Journal {
    std::string id, path, oldBytes;
};

bool ParseJournal(const std::string& bytes, Journal& journal) {
    constexpr std::size_t kTrailer = 4 + 16 + 1;
    const std::size_t magic = sizeof kJournalMagic - 1;
    if (bytes.size() < magic + kTrailer || bytes.compare(0, magic, kJournalMagic) != 0)
        return false;
    const std::size_t body = bytes.size() - kTrailer;
    if (bytes.compare(body, kTrailer, "end " + Hex(Checksum(bytes, body)) + "\n") != 0)
        return false;
    std::size_t at = magic;
    std::string lines[3];
    for (std::string& line : lines) {
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos || end >= body) return false;
        line = bytes.substr(at, end - at);
        at = end + 1;
    }
    if (lines[2] != std::to_string(body - at)) return false;
    journal = {lines[0], lines[1], bytes.substr(at, body - at)};
    return true;
}

// Puts back the file a journal that no running stream holds was kept for, then removes the
// journal; one that was never complete only goes (its file was not touched yet). A file held
// now is left with its journal for a later start.
void RollBack(const std::string& journalPath) {
    File journalFile = native::OpenAbandoned(journalPath);
    std::string bytes;
    if (!journalFile.Valid() || !native::ReadAll(journalFile, 2 * kLargestInPlace, bytes)) return;
    Journal journal;
    if (ParseJournal(bytes, journal)) {
        Looked file = native::Look(journal.path);
        if (file.kind == Kind::Refused) return;
        // A file replaced or removed since is not the one whose bytes these are.
        if (file.kind == Kind::Regular && file.id == journal.id) {
            const auto* old = reinterpret_cast<const unsigned char*>(journal.oldBytes.data());
            if (!native::WriteAt(file.file, 0, old, journal.oldBytes.size()) ||
                !native::Truncate(file.file, journal.oldBytes.size()) || !native::Sync(file.file))
                return;
        }
    }
    native::Remove(journalFile, journalPath);
    native::SyncFolder(FolderOf(journalPath));
}

void RollBackIn(const std::string& folder) {
    if (folder.empty()) return;
    for (const std::string& name : native::ListFolder(folder))
        if (IsAnyHiddenName(HiddenKind::Journal, name)) RollBack(Join(folder, name));
}

}  // namespace

struct FileStream::State {
    enum class Way { AsItIs, Beside, InPlace };
    Way way = Way::AsItIs;
    Looked existing;     // what the name was; its file stays open (and held) until the end
    std::string target;  // the file itself, links followed: what the new file replaces
    File fresh;          // the new file beside it
    std::string freshPath;

    // Writing in place: what the file held, how far it is written, and its journal.
    std::string oldBytes;
    std::uint64_t written = 0;
    bool touched = false;  // the file may differ from oldBytes
    File journal;
    std::string journalPath;

    // Makes the new file beside the target, given all that `replaced` is.
    bool MakeBeside(const Looked* replaced) {
        const std::string folder = FolderOf(target);
        const std::string leaf = LeafOf(target);
        ClearLeftovers(folder, leaf);
        fresh = MakeHidden(folder, leaf, HiddenKind::NewFile, replaced != nullptr, freshPath);
        if (!fresh.Valid()) return false;
        if (replaced != nullptr && !native::CopyWhatItIs(*replaced, fresh)) {
            RemoveFresh();
            return false;
        }
        way = Way::Beside;
        return true;
    }

    // Puts the old bytes where a later start finds them before the file is touched: beside it
    // when it is in the folder the program runs in (a plain name, no link), else, or when
    // nothing can be made there, in the user's state folder.
    bool MakeJournal(const std::string& name) {
        const std::string bytes = JournalOf(existing, oldBytes);
        const bool beside = !existing.viaLink && LeafOf(name) == name;
        const std::string places[2] = {beside ? FolderOf(target) : std::string(),
                                       native::StateFolder(true)};
        for (const std::string& folder : places) {
            if (folder.empty()) continue;
            journal = MakeHidden(folder, beside ? LeafOf(target) : kStateJournalLeaf,
                                 HiddenKind::Journal, true, journalPath);
            if (!journal.Valid()) continue;
            if (native::Write(journal, reinterpret_cast<const unsigned char*>(bytes.data()),
                              bytes.size()) &&
                native::Sync(journal) && native::SyncFolder(folder))
                return true;
            DropJournal();
        }
        return false;
    }

    void DropJournal() {
        if (!journal.Valid()) return;
        native::Remove(journal, journalPath);
        native::SyncFolder(FolderOf(journalPath));
        journal.Close();
    }

    void RemoveFresh() {
        if (!fresh.Valid()) return;
        native::Remove(fresh, freshPath);
        fresh.Close();
    }

    bool Write(const unsigned char* bytes, std::size_t count) {
        if (way == Way::Beside) return native::Write(fresh, bytes, count);
        if (way == Way::AsItIs) return native::Write(existing.file, bytes, count);
        if (count == 0) return true;
        touched = true;
        // The room first: a full disk, a quota or a size limit refuses here, the old bytes
        // untouched, the size unchanged.
        if (!native::Reserve(existing.file, written, count) ||
            !native::WriteAt(existing.file, written, bytes, count))
            return false;
        written += count;
        return true;
    }

    // Puts the old bytes back in place; false when the system did not let it all happen, which
    // leaves the journal for the next start.
    bool Restore() {
        if (!touched) return true;
        const auto* old = reinterpret_cast<const unsigned char*>(oldBytes.data());
        const bool restored = native::WriteAt(existing.file, 0, old, oldBytes.size()) &&
                              native::Truncate(existing.file, oldBytes.size()) &&
                              native::Sync(existing.file);
        touched = !restored;
        return restored;
    }

    // Removes what was written; the name keeps what it held.
    void Discard() {
        if (way == Way::InPlace && Restore()) DropJournal();
        RemoveFresh();
    }

    // Puts what was written under the name, on the disk; false on any failure.
    bool Commit() {
        if (way == Way::AsItIs) return existing.file.Close();  // devices have nothing to sync
        if (way == Way::InPlace) {
            touched = true;
            // The new bytes are on the disk before the old ones beyond them go; a file that
            // grew has nothing to cut.
            const bool cut = written < oldBytes.size();
            if (!native::Sync(existing.file) ||
                (cut &&
                 (!native::Truncate(existing.file, written) || !native::Sync(existing.file)))) {
                Discard();
                return false;
            }
            DropJournal();
            return existing.file.Close();
        }
        if (!native::Sync(fresh)) {
            Discard();
            return false;
        }
        existing.file.Close();  // on Windows a file open here cannot be renamed over
        if (!native::RenameOver(fresh, freshPath, target)) {
            Discard();
            return false;
        }
        // The rename is on the disk only once the folder is; until then the name may not hold
        // the new file after a crash, so a failure here is still reported.
        const bool synced = native::SyncFolder(FolderOf(target));
        return fresh.Close() && synced;
    }
};

void FileStream::StateDeleter::operator()(State* state) const noexcept {
    delete state;
}

namespace {

std::unique_ptr<FileStream::State> Open(const std::string& name) {
    auto state = std::make_unique<FileStream::State>();
    Looked& existing = state->existing;
    existing = native::Look(name);
    state->target = existing.path;
    switch (existing.kind) {
        case Kind::Refused:
            return nullptr;
        case Kind::Device:
            return state;
        case Kind::Missing:
            return state->MakeBeside(nullptr) ? std::move(state) : nullptr;
        case Kind::Regular:
            break;
    }
    // Read-only means no one may write, even root or the owner where the system would let them.
    if (existing.readOnly) return nullptr;
    if (existing.links == 1 && state->MakeBeside(&existing)) return state;
    // A file a rename would take from its other names, or whose owner, mode, ACL or attributes
    // a new file cannot be given, or that has no room beside it: written in place.
    if (existing.size > kLargestInPlace ||
        !native::ReadAll(existing.file, kLargestInPlace, state->oldBytes) ||
        !state->MakeJournal(name))
        return nullptr;
    state->way = FileStream::State::Way::InPlace;
    return state;
}

}  // namespace

FileStream::FileStream(const std::string& name) : name_(name), state_(Open(name).release()) {
    if (!state_) throw Exception("Cannot create file " + name_);
}

FileStream::~FileStream() {
    if (state_) state_->Commit();
}

std::size_t FileStream::Write(const void* buffer, std::size_t count) {
    if (!state_ || !state_->Write(static_cast<const unsigned char*>(buffer), count)) {
        if (state_) state_->Discard();
        state_.reset();
        throw Exception("Cannot write file " + name_);
    }
    return count;
}

void FileStream::Close() {
    if (!state_) return;
    const std::unique_ptr<State, StateDeleter> state = std::move(state_);
    if (!state->Commit()) throw Exception("Cannot write file " + name_);
}

void RollBackInterruptedWrites() {
    RollBackIn(".");
    RollBackIn(native::StateFolder(false));
}

}  // namespace ui
