// The journal's reader and the start's decision over a journal and the file beside it, fuzzed:
// whatever the bytes, the reader reads back only what the writer writes, and a file is put back
// only when that write could have left it as it is. A broken property aborts, which libFuzzer
// reports as a crash with the input that broke it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/journal.h"
#include "tests/fuzz/fuzz_input.h"

namespace fuzz {
namespace {

using ui::JournalRecord;
namespace journal = ui::journal;

void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "journal_fuzz: %s\n", what);
    std::abort();
}

const char* Name(journal::Verdict verdict) {
    switch (verdict) {
        case journal::Verdict::AsItWas:
            return "AsItWas";
        case journal::Verdict::Finished:
            return "Finished";
        case journal::Verdict::Torn:
            return "Torn";
        case journal::Verdict::ChangedSince:
            return "ChangedSince";
    }
    return "?";
}

// The journal the writer would have written for `record`, as it lies at the start of `bytes`:
// its header, then pieces that carry the new bytes in order. Where each of them ends (and how
// many new bytes lie before that end) goes to `ends`; false when `bytes` does not begin so.
struct End {
    std::size_t at;
    std::size_t carried;
};
bool WrittenBy(const JournalRecord& record, std::string_view bytes, std::vector<End>& ends) {
    const std::string header =
        journal::Header(record.id, record.folderId, record.path, record.oldBytes);
    if (!bytes.starts_with(header)) return false;
    std::size_t at = header.size(), carried = 0;
    ends.push_back({at, carried});
    const auto* fresh = reinterpret_cast<const unsigned char*>(record.newBytes.data());
    while (carried < record.newBytes.size()) {
        // At most one length of piece can match where the next one starts (it records its
        // length); the writer's most usual, all that is left in one piece, is tried first.
        const std::size_t left = record.newBytes.size() - carried;
        bool found = false;
        for (std::size_t i = 0; i <= left && !found; ++i) {
            const std::size_t count = i == 0 ? left : i - 1;
            const std::string piece = journal::Piece(carried, fresh + carried, count);
            if (bytes.substr(at).starts_with(piece)) {
                at += piece.size();
                carried += count;
                ends.push_back({at, carried});
                found = true;
            }
        }
        if (!found) return false;
    }
    return true;
}

// What the start is to make of `file` after the write `record` kept, by the rule alone: the
// old bytes or all the new ones are the write not begun or done; a torn file has each byte the
// old or the new one at its offset and a size from the old one to the larger of the two.
journal::Verdict Expected(const JournalRecord& record, std::string_view file) {
    const std::string_view old = record.oldBytes, fresh = record.newBytes;
    if (file == old) return journal::Verdict::AsItWas;
    if (file == fresh) return journal::Verdict::Finished;
    const std::size_t largest = old.size() > fresh.size() ? old.size() : fresh.size();
    if (file.size() < old.size() || file.size() > largest) return journal::Verdict::ChangedSince;
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (i < old.size() && file[i] == old[i]) continue;
        if (i < fresh.size() && file[i] == fresh[i]) continue;
        return journal::Verdict::ChangedSince;
    }
    return journal::Verdict::Torn;
}

// Whether a header and a piece are, after the magic, records as Framed() makes them: else the
// inputs whose journal is records would stop at the checksum and fuzz nothing past it.
bool FramesAsWritten(const std::string& magic) {
    const unsigned char bytes[] = {'n', 'e', 'w'};
    const std::string header = journal::Header("1:2", "1:1", "/a/b", "old");
    std::string body;
    return header.starts_with(magic) && BodyOf(header.substr(magic.size()), body) &&
           BodyOf(journal::Piece(3, bytes, sizeof bytes), body);
}

bool Same(const JournalRecord& a, const JournalRecord& b) {
    return a.id == b.id && a.folderId == b.folderId && a.path == b.path &&
           a.oldBytes == b.oldBytes && a.newBytes == b.newBytes;
}

void CheckKept(std::string_view data, const Input& input, const JournalRecord& record) {
    Check(record.id.size() <= 256 && record.folderId.size() <= 256,
          "an identity longer than any the writer records");
    Check(record.path.size() <= ui::kLongestJournalPath,
          "a path longer than any the writer records");
    Check(record.oldBytes.size() + record.newBytes.size() <= ui::kLargestJournalPayload,
          "more bytes than any journal carries");
    std::vector<End> ends;
    Check(WrittenBy(record, input.journal, ends),
          "read as kept, but not what the writer writes for that record");
    Check(ends.size() - 1 <= ui::kMostJournalPieces, "more pieces than any journal holds");

    // Cut anywhere, the same journal reads as the writer's death at that point: within the
    // header, as being made; after it, with the pieces wholly before the cut.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : data) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    const std::size_t cut = hash % (ends.back().at + 1);
    JournalRecord shorter;
    const journal::Read read = journal::Parse(input.journal.substr(0, cut), shorter);
    if (cut < ends.front().at) {
        Check(read == journal::Read::Making, "a cut header not read as being made");
    } else {
        Check(read == journal::Read::Kept, "a cut journal, its header whole, not read as kept");
        std::size_t carried = 0;
        for (const End& end : ends)
            if (end.at <= cut) carried = end.carried;
        JournalRecord expected = record;
        expected.newBytes.resize(carried);
        Check(Same(shorter, expected), "a cut journal read as other than its whole pieces");
    }

    const std::string file = FileOf(input.filePart, record.oldBytes, record.newBytes);
    Check(journal::LargestLeft(record) == std::max(record.oldBytes.size(), record.newBytes.size()),
          "the largest file the write can leave is not the larger of its old and new bytes");
    const journal::Verdict verdict = journal::Judge(record, file);
    const journal::Verdict expected = Expected(record, file);
    if (verdict != expected) {
        std::fprintf(stderr,
                     "journal_fuzz: judged %s, the rule says %s (old %zu, new %zu, file %zu)\n",
                     Name(verdict), Name(expected), record.oldBytes.size(), record.newBytes.size(),
                     file.size());
        Check(false, "the file judged against the rule");
    }
}

}  // namespace
}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace fuzz;
    static const std::string magic = Magic();
    static const bool framesAsWritten = FramesAsWritten(magic);
    Check(!magic.empty(), "no magic shared by two headers");
    Check(framesAsWritten, "the writer frames its records otherwise than Framed() in fuzz_input.h");
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    const Input input = Split(data);
    JournalRecord record;
    switch (journal::Parse(input.journal, record)) {
        case journal::Read::NotOurs:
            Check(!std::string_view(magic).starts_with(input.journal),
                  "the beginning of a journal's magic read as none of ours");
            break;
        case journal::Read::Making: {
            const std::size_t n = std::min(input.journal.size(), magic.size());
            Check(input.journal.substr(0, n) == std::string_view(magic).substr(0, n),
                  "read as being made, but does not begin as a journal");
            break;
        }
        case journal::Read::Kept:
            CheckKept(data, input, record);
            break;
    }
    return 0;
}
