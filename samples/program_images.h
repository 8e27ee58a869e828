#pragma once
// The two built-in sample part programs, as constant byte sequences that live for the whole run.

#include <cstddef>

namespace samples {

// A read-only program image handed to a writer as a start and a length.
struct ProgramImage {
    const unsigned char* start;
    std::size_t length;
};

// The engraving job written as "gravir": exactly the image, ending with the byte 0x1A.
ProgramImage EngravingImage() noexcept;

// The frame job written as "ramka": its 1,089-byte image followed by zero bytes, 5,430 in all.
ProgramImage FrameImage() noexcept;

}  // namespace samples
