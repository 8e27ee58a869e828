#pragma once
// The files the convert command must leave, in the order it writes them: each sample the
// expected layout names, with the bytes of the program's image for it.

#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "samples/program_images.h"
#include "tests/common/expected_layout.h"

namespace expected {

// The program's images in the order of kSamples: a sample added there needs its image here.
inline constexpr samples::ProgramImage (*kImages[])() noexcept = {samples::EngravingImage,
                                                                  samples::FrameImage};
static_assert(std::size(kImages) == kSamples.size(), "a sample without its image, or the reverse");

struct File {
    std::string_view name;
    std::wstring_view wideName;
    std::size_t size;   // as the expected layout gives it
    std::string bytes;  // the program's image
};

inline std::array<File, kSamples.size()> Files() {
    std::array<File, kSamples.size()> files;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const samples::ProgramImage image = kImages[i]();
        files[i] = {kSamples[i].name, kSamples[i].wideName, kSamples[i].size,
                    std::string(reinterpret_cast<const char*>(image.start), image.length)};
    }
    return files;
}

}  // namespace expected
