#pragma once
// The names the file stream gives the files it makes beside the one it writes (the new file,
// the journal of old bytes): ".<leaf>.qj~<kind>~<suffix>". The tag "qj~<kind>~" is the
// program's own, so a later run tells its own leftovers from the user's files, however alike
// they look (".gravir.12345678", ".gravir.old"); a leaf too long to take the tag is shortened.

#include <atomic>
#include <cstddef>
#include <string>

#include "platform/common/native_file.h"
#include "platform/common/path.h"

namespace ui {

enum class HiddenKind : char { NewFile = 'n', Journal = 'j' };

// Letters and digits only, in one case: a name that differs by case alone is the same name on
// Windows.
inline constexpr char kHiddenLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
inline constexpr std::size_t kHiddenSuffixLength = 8;
// '.', '.', "qj~", the kind, '~'.
inline constexpr std::size_t kHiddenOverhead = 7 + kHiddenSuffixLength;

// ".<leaf>.qj~<kind>~", the leaf cut (at a character's start) so that the whole name fits in
// `longest` bytes.
inline std::string HiddenPrefix(const std::string& leaf, HiddenKind kind, std::size_t longest) {
    std::size_t keep = leaf.size();
    if (keep + kHiddenOverhead > longest) {
        keep = longest > kHiddenOverhead ? longest - kHiddenOverhead : 0;
        while (keep > 0 && (static_cast<unsigned char>(leaf[keep]) & 0xC0) == 0x80) --keep;
    }
    // Appended piece by piece: GCC 12 at -O2 warns (-Wrestrict) about a chain of operator+ here.
    std::string prefix;
    prefix.reserve(keep + kHiddenOverhead - kHiddenSuffixLength);
    prefix += '.';
    prefix.append(leaf, 0, keep);
    prefix += ".qj~";
    prefix += static_cast<char>(kind);
    prefix += '~';
    return prefix;
}

// A suffix from a number that differs from call to call.
inline std::string HiddenSuffix(unsigned long long unique) {
    std::string suffix;
    for (std::size_t i = 0; i < kHiddenSuffixLength; ++i, unique /= sizeof kHiddenLetters - 1)
        suffix += kHiddenLetters[unique % (sizeof kHiddenLetters - 1)];
    return suffix;
}

// One suffix after another, from the system's number (common/native_file.h's Unique()); the
// count of suffixes made keeps two asked for in one tick of the clock apart.
inline std::string NextHiddenSuffix() {
    static std::atomic<unsigned long long> made{0};
    return HiddenSuffix(native::Unique() ^ (++made << 44));
}

// Makes a new file in `folder` named `prefix` and the first suffix not taken, as MakeNew makes it
// (`own`); `path` is where it was tried last.
inline native::Made MakeUniquelyNamed(const std::string& folder, const std::string& prefix,
                                      bool own, native::File& file, std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = Join(folder, prefix + NextHiddenSuffix());
        const native::Made made = native::MakeNew(path, own, file);
        if (made != native::Made::NameTaken) return made;
    }
    return native::Made::NameTaken;
}

// Whether `candidate`, a leaf in a folder, is one the stream makes of `kind` for the file
// `leaf`.
inline bool IsHiddenName(const std::string& leaf, HiddenKind kind, std::size_t longest,
                         const std::string& candidate) {
    const std::string prefix = HiddenPrefix(leaf, kind, longest);
    return candidate.size() == prefix.size() + kHiddenSuffixLength &&
           candidate.compare(0, prefix.size(), prefix) == 0 &&
           candidate.find_first_not_of(kHiddenLetters, prefix.size()) == std::string::npos;
}

// The one name of the journal kept beside `leaf`, which a start opens without listing the
// folder: ".<leaf>.qj~j~journal" (a word no suffix of HiddenSuffix's length is). "" when the
// leaf would have to be cut to take it, since two leaves cut alike would share one journal.
inline std::string BesideJournalName(const std::string& leaf, std::size_t longest) {
    if (leaf.empty() || leaf.size() + kHiddenOverhead > longest) return {};
    return HiddenPrefix(leaf, HiddenKind::Journal, longest) + "journal";
}

}  // namespace ui
