// Writes the journal fuzzer's seeds into the folder it is given: journals made by the writer's
// own encoding (ui::journal::Header and Piece), each at a point a killed writer leaves one,
// with a file beside it as a start could find it (tests/fuzz/fuzz_input.h has the layout).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/journal.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

namespace journal = ui::journal;
using namespace std::string_view_literals;

// The new bytes cut into pieces of `sizes` (the rest in a last one), as a write in place records
// them.
std::string Pieces(const std::string& fresh, const std::vector<std::size_t>& sizes) {
    // The sizes must not add up to more than `fresh` holds, since each piece is read straight from
    // its bytes with no check. An empty list gives one piece with everything, and an empty `fresh`
    // with it gives no piece at all.
    std::string out;
    std::size_t at = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(fresh.data());
    for (const std::size_t size : sizes) {
        out += journal::Piece(at, bytes + at, size);
        at += size;
    }
    if (at < fresh.size()) out += journal::Piece(at, bytes + at, fresh.size() - at);
    return out;
}

// The journal's part that carries `journal` as records, and the bytes after its last whole one
// as they are.
std::string AsRecords(const std::string& journal) {
    // The walk starts behind the magic, which is left out of the part, so `journal` must be at
    // least that long or the subtraction in the loop wraps around.
    const std::string magic = fuzz::Magic();
    std::string part, body;
    std::size_t at = magic.size();
    while (journal.size() - at >= 16) {
        std::uint64_t length = 0;
        // The length is stored with its lowest byte first, so it is built from the eighth byte
        // down. A record takes 16 bytes more than its length says: 100 moves `at` on by 116.
        for (int i = 7; i >= 0; --i)
            length =
                length << 8 | static_cast<unsigned char>(journal[at + static_cast<unsigned>(i)]);
        // Subtracting from what is left, at least 16 here, keeps a huge length from overflowing a
        // sum. A record that is cut short or refused by BodyOf ends the walk.
        if (length > journal.size() - at - 16 ||
            !fuzz::BodyOf(journal.substr(at, length + 16), body))
            break;
        fuzz::PutTwoBytes(part, body.size());
        part += body;
        at += length + 16;
    }
    // `at` never passes the end, so this adds an empty string when every record was whole.
    return part + journal.substr(at);
}

// `start` shifts only the X values: Program(3, 7) runs from "N10 G01 X7.5 Y-0 F300" to "N30 G01
// X9.5 Y-6 F300".
std::string Program(int lines, int start) {
    std::string text = "%\nO0001 (RAMKA)\n";
    for (int i = 0; i < lines; ++i)
        text += "N" + std::to_string(10 * (i + 1)) + " G01 X" + std::to_string(start + i) +
                ".5 Y-" + std::to_string(i * 3) + " F300\n";
    return text + "M30\n%\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: journal_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string id = "fs 1.2:1835012", folderId = "fs 1.2:1835000",
                      path = "/home/user/work/gravir";
    // These are 156, 234 and 88 bytes long, so one write makes the old file grow and the other
    // makes it shrink.
    const std::string old = Program(6, 0), longer = Program(9, 40), shorter = Program(3, 7);
    const std::string header = journal::Header(id, folderId, path, old);

    // `three` is cut at 40 and 130, which leaves 104 bytes for its last piece.
    const std::string whole = header + Pieces(longer, {}),
                      three = header + Pieces(longer, {40, 90});
    // The pieces carry 50 and 184 bytes. Taking 30 off the end cuts into the second and leaves the
    // first whole.
    std::string halfPiece = header + Pieces(longer, {50});
    halfPiece.resize(halfPiece.size() - 30);
    std::string many = journal::Header(id, folderId, path, old);
    // The 88 bytes make 22 pieces of 4; the minimum matters only if the program's length stops
    // being a multiple of 4.
    for (std::size_t at = 0; at < shorter.size(); at += 4)
        many += journal::Piece(at, reinterpret_cast<const unsigned char*>(shorter.data()) + at,
                               std::min<std::size_t>(4, shorter.size() - at));
    // A piece of no bytes still gets a valid pointer.
    const auto* none = reinterpret_cast<const unsigned char*>("");
    const std::string oddPath =
        journal::Header("dev 64769:12", "", "/home/user/a\nb/" + std::string(300, 'q'), old) +
        journal::Piece(0, none, 0) + Pieces(longer, {1});
    const std::string fromEmpty = journal::Header(id, folderId, path, "") + Pieces(shorter, {});

    // Each seed with what a start makes of it, checked here, so that the fuzzing starts from
    // every verdict and not from inputs that all read alike.
    using Read = journal::Read;
    using Verdict = journal::Verdict;
    struct Seed {
        const char* name;
        std::string journal, filePart;
        Read read;
        Verdict verdict;  // when kept
    };
    // The 79 in "one-past-largest" is 234 - 156 + 1, one more than the new program adds to the
    // old. A journal passed through AsRecords goes with kFramedJournal in its file part; change
    // both together.
    const Seed seeds[] = {
        {"header-as-it-was", header, fuzz::AsIs(old), Read::Kept, Verdict::AsItWas},
        {"finished", whole, fuzz::AsIs(longer), Read::Kept, Verdict::Finished},
        {"torn-growing", three, fuzz::Mixed(60, 0, 0, "\x0f\xf0\x33"), Read::Kept, Verdict::Torn},
        {"torn-shrinking", header + Pieces(shorter, {20}),
         fuzz::Mixed(0, 0, 0, "\xff\xff\x00\x55"sv), Read::Kept, Verdict::Torn},
        {"changed-since", three, fuzz::Mixed(30, 77, 0x20, "\xaa"), Read::Kept,
         Verdict::ChangedSince},
        {"one-past-largest", whole,
         fuzz::Mixed(static_cast<unsigned>(longer.size() - old.size() + 1), 0, 0, "\xff"),
         Read::Kept, Verdict::ChangedSince},
        {"piece-cut", halfPiece, fuzz::Mixed(10, 0, 0, "\xff"), Read::Kept, Verdict::Torn},
        {"many-pieces", many, fuzz::Mixed(0, 0, 0, "\x01\x80"), Read::Kept, Verdict::Torn},
        {"odd-path", oddPath, fuzz::AsIs(longer), Read::Kept, Verdict::Finished},
        {"from-empty", fromEmpty, fuzz::Mixed(5, 0, 0, "\xff"), Read::Kept, Verdict::Torn},
        {"header-cut", header.substr(0, header.size() / 2), fuzz::AsIs(old), Read::Making, {}},
        {"records-torn", AsRecords(three),
         fuzz::Mixed(60, 0, 0, "\x0f\xf0\x33", fuzz::kFramedJournal), Read::Kept, Verdict::Torn},
        {"records-many-pieces", AsRecords(many),
         fuzz::Mixed(0, 0, 0, "\x01\x80", fuzz::kFramedJournal), Read::Kept, Verdict::Torn},
        {"records-piece-cut", AsRecords(halfPiece),
         fuzz::Mixed(0x8000, 0, 0, "", fuzz::kFramedJournal), Read::Kept, Verdict::AsItWas},
        {"records-odd-path", AsRecords(oddPath), fuzz::AsIs(longer, fuzz::kFramedJournal),
         Read::Kept, Verdict::Finished},
        {"shorter-than-old", three, fuzz::Mixed(0x8001, 0, 0, "\x00"), Read::Kept,
         Verdict::ChangedSince},
        {"not-a-journal", "%\nO0001\n", fuzz::AsIs(old), Read::NotOurs, {}},
    };
    int failed = 0;
    for (const Seed& seed : seeds) {
        ui::JournalRecord record;
        // Joining and splitting again checks the very bytes that are written below.
        const std::string data = fuzz::Join(seed.journal, seed.filePart);
        const fuzz::Input input = fuzz::Split(data);
        const Read read = journal::Parse(input.journal, record);
        // The record is used only after Parse has kept the journal, because FileOf needs its old
        // and new bytes. For other results the row's verdict is ignored.
        const bool right = read == seed.read &&
                           (read != Read::Kept ||
                            journal::Judge(record, fuzz::FileOf(input.filePart, record.oldBytes,
                                                                record.newBytes)) == seed.verdict);
        // A mismatch is only counted, so one run names every wrong seed and still writes its file.
        if (!right) {
            std::fprintf(stderr, "journal_seeds: %s does not read as it was made to\n", seed.name);
            ++failed;
        }
        std::ofstream out(folder + "/" + seed.name, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        // This also catches a file that could not be opened, for instance because the folder does
        // not exist; nothing here creates it.
        if (!out.flush()) {
            std::fprintf(stderr, "journal_seeds: cannot write %s/%s\n", folder.c_str(), seed.name);
            return 1;
        }
    }
    if (failed != 0) return 1;
    return 0;
}
