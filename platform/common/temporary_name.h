#pragma once
// The names the file stream gives the new file it writes beside the old one, on every platform:
// ".<leaf>.<suffix>" in the same folder, so that a later run can tell its own leftovers from
// everything else in the folder.

#include <string>

namespace ui {

// Letters and digits only, in one case: a name that differs by case alone is the same name on
// Windows.
inline constexpr char kTemporaryLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
inline constexpr std::size_t kTemporarySuffixLength = 8;

// `path` up to the leaf, then ".<leaf>."; the suffix completes it.
template <class Char>
std::basic_string<Char> TemporaryPrefix(const std::basic_string<Char>& path,
                                        const Char* separators) {
    const auto separator = path.find_last_of(separators);
    const auto leafStart = separator == std::basic_string<Char>::npos ? 0 : separator + 1;
    std::basic_string<Char> prefix = path.substr(0, leafStart);
    prefix += Char('.');
    prefix.append(path, leafStart, std::basic_string<Char>::npos);
    prefix += Char('.');
    return prefix;
}

// A suffix from a number that differs from call to call.
template <class Char>
std::basic_string<Char> TemporarySuffix(unsigned long long unique) {
    std::basic_string<Char> suffix;
    for (std::size_t i = 0; i < kTemporarySuffixLength; ++i, unique /= sizeof kTemporaryLetters - 1)
        suffix += Char(kTemporaryLetters[unique % (sizeof kTemporaryLetters - 1)]);
    return suffix;
}

// Whether `candidate`, a name in the folder, is one the stream makes for the file `leaf`.
template <class Char>
bool IsTemporaryName(const std::basic_string<Char>& leaf,
                     const std::basic_string<Char>& candidate) {
    if (candidate.size() != leaf.size() + 2 + kTemporarySuffixLength) return false;
    if (candidate[0] != Char('.') || candidate.compare(1, leaf.size(), leaf) != 0 ||
        candidate[leaf.size() + 1] != Char('.'))
        return false;
    for (std::size_t i = leaf.size() + 2; i < candidate.size(); ++i) {
        const Char c = candidate[i];
        if (!((c >= Char('0') && c <= Char('9')) || (c >= Char('a') && c <= Char('z'))))
            return false;
    }
    return true;
}

}  // namespace ui
