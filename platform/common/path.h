#pragma once
// Paths as the file stream and its journal take them apart: a folder, a leaf, and the one
// separator the system puts between them (common/native_file.h's).

#include <string>

#include "platform/common/native_file.h"

namespace ui {

// Where the last name of `path` starts.
inline std::size_t LeafStart(const std::string& path) {
    std::size_t at = path.size();
    while (at > 0 && !native::IsSeparator(path[at - 1])) --at;
    return at;
}

inline std::string LeafOf(const std::string& path) {
    return path.substr(LeafStart(path));
}

// "." for a plain leaf, the root for a name in it.
inline std::string FolderOf(const std::string& path) {
    const std::size_t at = LeafStart(path);
    if (at == 0) return ".";
    return at == 1 ? path.substr(0, 1) : path.substr(0, at - 1);
}

inline std::string Join(const std::string& folder, const std::string& leaf) {
    if (!folder.empty() && native::IsSeparator(folder.back())) return folder + leaf;
    return folder + native::kSeparator + leaf;
}

}  // namespace ui
