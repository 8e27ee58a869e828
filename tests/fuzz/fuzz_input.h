#pragma once
// How one fuzz input carries a journal and the file a start finds beside it, shared by the fuzz
// target that reads inputs and the program that writes its seeds.
//
// An input is the journal's part, then the file's part, then the file's part's length in two
// bytes (least significant first), so that inserting or removing bytes in the journal leaves the
// file's part where it is. The file's part begins with a byte of flags:
//   bit 1  the journal's part is records, not the journal's bytes: each record two bytes of its
//          body's length, then the body, which is framed here as the writer frames a record
//          (its length, the body, a checksum over both) after the magic, so that a mutated body
//          still gets past the checksum; bytes left over after the last whole record go on as
//          they are, as a record the writer did not finish;
//   bit 0  the file is a recipe that mixes the journal's old and new bytes, not the bytes after
//          the flags, so that torn files and near misses are common rather than a matter of luck:
//     byte 1-2  its size: below 0x8000 the old size plus this number modulo (the largest size
//               the write could leave - the old size + 2), which reaches one byte past the
//               largest; from 0x8000 the old size less (this number - 0x8000) modulo (the old
//               size + 1), which reaches down to nothing;
//     byte 3-4  where one byte is changed, modulo the size;
//     byte 5    what that byte is XORed with (0: none);
//     the rest  one bit a byte of the file, cycled, lowest first: 1 the new byte there, 0 the
//               old one; where the chosen one is not there the other, and 'x' where neither is.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/common/journal.h"

namespace fuzz {

inline constexpr unsigned char kMixedFile = 1, kFramedJournal = 2;

inline std::size_t TwoBytes(std::string_view bytes, std::size_t at) {
    if (bytes.size() < at + 2) return 0;
    return static_cast<unsigned char>(bytes[at]) |
           static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

inline void PutTwoBytes(std::string& out, std::size_t value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

// What every journal begins with, as the writer puts it: the bytes two different headers share.
inline std::string Magic() {
    const std::string a = ui::journal::Header("", "", "", ""),
                      b = ui::journal::Header("x", "", "", "");
    return a.substr(
        0, static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first -
                                    a.begin()));
}

// A record as the writer frames one: the body's length in eight bytes, least significant
// first, the body, and the 64-bit FNV-1a checksum of those two, stored the same way. The fuzz
// target checks at its start that the writer still frames its records so.
inline std::string Framed(std::string_view body) {
    std::string record;
    std::uint64_t length = body.size();
    for (int i = 0; i < 8; ++i, length >>= 8) record += static_cast<char>(length & 0xff);
    record += body;
    std::uint64_t sum = 14695981039346656037ull;
    for (const char c : record) sum = (sum ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    for (int i = 0; i < 8; ++i, sum >>= 8) record += static_cast<char>(sum & 0xff);
    return record;
}

// The body of `record` if it is one whole record as Framed() makes it, else "" and false.
inline bool BodyOf(std::string_view record, std::string& body) {
    if (record.size() < 16) return false;
    body = std::string(record.substr(8, record.size() - 16));
    return Framed(body) == record;
}

struct Input {
    std::string journal;  // as the start reads it
    std::string_view filePart;
};

inline Input Split(std::string_view data) {
    if (data.size() < 2) return {std::string(data), {}};
    const std::size_t length = std::min(TwoBytes(data, data.size() - 2), data.size() - 2);
    const std::string_view journal = data.substr(0, data.size() - 2 - length);
    const std::string_view filePart = data.substr(data.size() - 2 - length, length);
    if (filePart.empty() || (static_cast<unsigned char>(filePart[0]) & kFramedJournal) == 0)
        return {std::string(journal), filePart};
    static const std::string magic = Magic();
    std::string bytes = magic;
    std::size_t at = 0;
    while (at + 2 <= journal.size() && at + 2 + TwoBytes(journal, at) <= journal.size()) {
        bytes += Framed(journal.substr(at + 2, TwoBytes(journal, at)));
        at += 2 + TwoBytes(journal, at);
    }
    bytes += journal.substr(at);
    return {bytes, filePart};
}

inline std::string Join(std::string_view journal, std::string_view filePart) {
    std::string data(journal);
    data += filePart;
    PutTwoBytes(data, filePart.size());
    return data;
}

// The journal's part that carries `bodies` as records.
inline std::string AsRecords(std::initializer_list<std::string_view> bodies) {
    std::string part;
    for (const std::string_view body : bodies) {
        PutTwoBytes(part, body.size());
        part += body;
    }
    return part;
}

// The file's part that is `file` itself.
inline std::string AsIs(std::string_view file, unsigned char flags = 0) {
    return std::string(1, static_cast<char>(flags)) + std::string(file);
}

// The file's part of a recipe (see above).
inline std::string Mixed(unsigned size, unsigned changedAt, unsigned char change,
                         std::string_view mask, unsigned char flags = 0) {
    std::string part(1, static_cast<char>(flags | kMixedFile));
    PutTwoBytes(part, size);
    PutTwoBytes(part, changedAt);
    part += static_cast<char>(change);
    part += mask;
    return part;
}

// The file the part stands for, given the write's old and new bytes.
inline std::string FileOf(std::string_view part, std::string_view old, std::string_view fresh) {
    if (part.empty() || (static_cast<unsigned char>(part[0]) & kMixedFile) == 0)
        return std::string(part.empty() ? part : part.substr(1));
    const std::size_t largest = std::max(old.size(), fresh.size());
    const std::size_t sized = TwoBytes(part, 1);
    const std::size_t size = sized < 0x8000 ? old.size() + sized % (largest - old.size() + 2)
                                            : old.size() - (sized - 0x8000) % (old.size() + 1);
    const std::string_view mask = part.size() > 6 ? part.substr(6) : std::string_view();
    std::string file(size, 'x');
    for (std::size_t i = 0; i < size; ++i) {
        const bool wantNew =
            !mask.empty() &&
            (static_cast<unsigned char>(mask[(i / 8) % mask.size()]) >> (i % 8)) & 1;
        const bool fromNew = wantNew ? i < fresh.size() : i >= old.size() && i < fresh.size();
        if (fromNew)
            file[i] = fresh[i];
        else if (i < old.size())
            file[i] = old[i];
    }
    const unsigned char change = part.size() > 5 ? static_cast<unsigned char>(part[5]) : 0;
    if (change != 0 && size > 0) {
        const std::size_t at = TwoBytes(part, 3) % size;
        file[at] = static_cast<char>(static_cast<unsigned char>(file[at]) ^ change);
    }
    return file;
}

}  // namespace fuzz
