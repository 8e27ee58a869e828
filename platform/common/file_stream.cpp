// The file stream's one strategy, the same on every platform: look at the name, refuse it or
// decide how to write it (a new file beside it renamed over it, or in place under a journal,
// common/journal.h), write, put the old state back on a failure, commit, and clear the new files
// a killed run left. The system's operations are the backend's (common/native_file.h).
#include "platform/ui/file_stream.h"

#include <cstdint>

#include "platform/common/journal.h"
#include "platform/common/native_file.h"
#include "platform/common/path.h"
#include "platform/common/temporary_name.h"
#include "platform/ui/exception.h"

namespace ui {

namespace {

using native::File;
using native::Kind;
using native::Looked;

// Makes a new file of the stream's own name for `leaf` in `folder`.
File MakeHidden(const std::string& folder, const std::string& leaf, bool own, std::string& path) {
    File file;
    const std::string prefix = HiddenPrefix(leaf, HiddenKind::NewFile, native::LongestLeaf(folder));
    if (MakeUniquelyNamed(folder, prefix, own, file, path) != native::Made::Made) return File();
    return file;
}

// Removes the new files that killed runs left beside `leaf`: names with the stream's tag that
// belong to this user and that no running stream holds. A user's file of a like name is not one.
void ClearLeftovers(const std::string& folder, const std::string& leaf) {
    const std::size_t longest = native::LongestLeaf(folder);
    for (const std::string& name : native::ListFolder(folder)) {
        if (!IsHiddenName(leaf, HiddenKind::NewFile, longest, name)) continue;
        const std::string path = Join(folder, name);
        File leftover = native::OpenAbandoned(path, UINT64_MAX);
        if (leftover.Valid()) native::Remove(leftover, path);
    }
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
    Journal journal;

    // Makes the new file beside the target, given all that `replaced` is.
    bool MakeBeside(const Looked* replaced) {
        const std::string folder = FolderOf(target);
        const std::string leaf = LeafOf(target);
        ClearLeftovers(folder, leaf);
        fresh = MakeHidden(folder, leaf, replaced != nullptr, freshPath);
        if (!fresh.Valid()) return false;
        if (replaced != nullptr && !native::CopyWhatItIs(*replaced, fresh)) {
            RemoveFresh();
            return false;
        }
        way = Way::Beside;
        return true;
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
        // What is about to be written goes to the journal first, so that a start after a kill
        // can tell this write's mixture of old and new bytes from a file changed since.
        if (!journal.Record(written, bytes, count)) return false;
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
        if (touched) touched = !PutBack(existing.file, oldBytes);
        return !touched;
    }

    // Removes what was written; the name keeps what it held.
    void Discard() {
        if (way == Way::InPlace && Restore()) journal.Drop();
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
            journal.Drop();
            return existing.file.Close();
        }
        if (!native::Sync(fresh)) {
            Discard();
            return false;
        }
        existing.file.Close();  // on Windows a file open here cannot be renamed over
        if (!native::RenameOver(freshPath, target)) {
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
    if (existing.size > kLargestJournalPayload ||
        !native::ReadAll(existing.file, kLargestJournalPayload, state->oldBytes) ||
        !state->journal.Make(existing, name, state->oldBytes))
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

void RollBackInterruptedWrites(std::span<const std::string_view> names) {
    SettleJournals(names);
}

}  // namespace ui
