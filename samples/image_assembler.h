#pragma once
// Builds a program image at compile time from its body text, so that the header's lengths, the
// table offset, the first block's padding and the subprogram table can never drift from the body.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace samples::assembly {

inline constexpr std::size_t kHeaderLength = 53;
inline constexpr std::size_t kFirstLineLength = 75;  // without its line feed
inline constexpr std::size_t kTableFieldWidth = 11;
inline constexpr std::size_t kMaxSubprograms = 8;
inline constexpr unsigned char kEndOfFile = 0x1A;
inline constexpr std::string_view kTitle = "# CONVERTER by QJ # ";

// The first block is stored in the source without its padding, which editors would strip.
constexpr std::size_t FirstLineLength(std::string_view body) {
    return body.find('\n');
}

constexpr std::size_t PaddingLength(std::string_view body) {
    const std::size_t first = FirstLineLength(body);
    if (first == std::string_view::npos || first > kFirstLineLength) {
        throw "the first block must fit into the padded first line";
    }
    return kFirstLineLength - first;
}

constexpr std::size_t BodyLength(std::string_view body) {
    return body.size() + PaddingLength(body);
}

struct SubprogramNames {
    std::array<std::string_view, kMaxSubprograms> names{};
    std::size_t count = 0;
};

// Every "L=" word names a subprogram; the table lists each name once, in the order of first use.
constexpr SubprogramNames NamesInFirstUseOrder(std::string_view body) {
    SubprogramNames found;
    std::size_t at = 0;
    while ((at = body.find(" L=", at)) != std::string_view::npos) {
        const std::size_t start = at + 3;
        std::size_t end = start;
        while (end < body.size() && body[end] != ' ' && body[end] != '\n') ++end;
        const std::string_view name = body.substr(start, end - start);
        if (name.empty() || name.size() >= kTableFieldWidth)
            throw "a subprogram name must fit its field";
        bool known = false;
        for (std::size_t i = 0; i < found.count; ++i) known = known || found.names[i] == name;
        if (!known) {
            if (found.count == kMaxSubprograms) throw "too many subprograms";
            found.names[found.count++] = name;
        }
        at = end;
    }
    return found;
}

// "*", one space-filled field per name, ":" and the end-of-file byte.
constexpr std::size_t TableLength(std::string_view body) {
    return 1 + kTableFieldWidth * NamesInFirstUseOrder(body).count + 2;
}

constexpr std::size_t ImageLength(std::string_view body) {
    return kHeaderLength + BodyLength(body) + TableLength(body);
}

// Writes one image into an array of `Stored` bytes; bytes after the image stay zero.
template <std::size_t Stored>
constexpr std::array<unsigned char, Stored> Assemble(std::string_view body) {
    if (ImageLength(body) > Stored) throw "the stored length is shorter than the image";
    if (BodyLength(body) + kHeaderLength > 0xFFFF) throw "the table offset must fit 16 bits";

    std::array<unsigned char, Stored> image{};
    std::size_t pos = 0;
    const auto put = [&](unsigned char byte) { image[pos++] = byte; };
    const auto put16 = [&](std::size_t value) {
        put(static_cast<unsigned char>(value & 0xFF));
        put(static_cast<unsigned char>((value >> 8) & 0xFF));
    };
    const auto section = [&](char kind, std::size_t length) {
        put(static_cast<unsigned char>(kind));
        put(0x00);
        put('1');
        put16(length);
    };

    const std::size_t body_length = BodyLength(body);
    const std::size_t table_length = TableLength(body);

    put(0x01);
    for (char c : kTitle) put(static_cast<unsigned char>(c));
    put(0x02);
    put(0x00);
    section('3', 0);
    section('5', 0);
    section('5', 0);
    section('5', body_length);
    section('5', table_length - 1);
    put16(kHeaderLength + body_length);
    for (char c : std::string_view("011")) put(static_cast<unsigned char>(c));

    const std::size_t first = FirstLineLength(body);
    for (std::size_t i = 0; i < first; ++i) put(static_cast<unsigned char>(body[i]));
    for (std::size_t i = first; i < kFirstLineLength; ++i) put(' ');
    for (std::size_t i = first; i < body.size(); ++i) put(static_cast<unsigned char>(body[i]));

    const SubprogramNames names = NamesInFirstUseOrder(body);
    put('*');
    for (std::size_t n = 0; n < names.count; ++n) {
        for (char c : names.names[n]) put(static_cast<unsigned char>(c));
        for (std::size_t i = names.names[n].size(); i < kTableFieldWidth; ++i) put(' ');
    }
    put(':');
    put(kEndOfFile);
    return image;
}

// Reads a 16-bit little-endian field back, for the layout assertions.
template <std::size_t N>
constexpr std::size_t Field16(const std::array<unsigned char, N>& image, std::size_t at) {
    return static_cast<std::size_t>(image[at]) | (static_cast<std::size_t>(image[at + 1]) << 8);
}

}  // namespace samples::assembly
