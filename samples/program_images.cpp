// The two sample program images, assembled at compile time and checked against their layout.
#include "samples/program_images.h"

#include "samples/engraving_body.h"
#include "samples/frame_body.h"
#include "samples/image_assembler.h"

namespace samples {
namespace {

using assembly::Field16;
using assembly::ImageLength;

// Both lengths come from the body text itself. The engraving array is exactly this long, so its
// last byte is the end-of-file byte, while the frame array is longer than its image.
inline constexpr std::size_t kEngravingLength = ImageLength(kEngravingBody);
inline constexpr std::size_t kFrameLength = ImageLength(kFrameBody);
// The frame file has always been written with a zero-filled tail of this total length.
inline constexpr std::size_t kFrameStoredLength = 5430;

constexpr auto kEngraving = assembly::Assemble<kEngravingLength>(kEngravingBody);
// Bytes 1089 to 5429 keep the zeros the array starts with, so kFrame.size() is not the image
// length and LayoutHolds needs kFrameLength passed separately.
constexpr auto kFrame = assembly::Assemble<kFrameStoredLength>(kFrameBody);

template <std::size_t N>
constexpr bool LayoutHolds(const std::array<unsigned char, N>& image, std::size_t image_length,
                           std::string_view body) {
    // The five 5-byte sections start at 23 with their length at +3, so the fourth holds its length
    // at 23 + 15 + 3 = 41 and the fifth at 46. The table offset follows at 48.
    const std::size_t body_length = Field16(image, 41);
    const std::size_t table_at = Field16(image, 48);
    // Three names make a table of 1 + 3 * 11 + 2 = 36 bytes, stored as 35.
    return image[0] == 0x01 && image[21] == 0x02 && image[22] == 0x00 &&
           body_length == assembly::BodyLength(body) && table_at == 53 + body_length &&
           image[table_at] == '*' && Field16(image, 46) == 35 && image_length == table_at + 36 &&
           image[image_length - 1] == assembly::kEndOfFile &&
           image[53 + assembly::kFirstLineLength] == '\n' &&
           body.find('\r') == std::string_view::npos && body.find('\t') == std::string_view::npos;
}

static_assert(LayoutHolds(kEngraving, kEngravingLength, kEngravingBody));
static_assert(LayoutHolds(kFrame, kFrameLength, kFrameBody));
static_assert(assembly::PaddingLength(kEngravingBody) == 36);
static_assert(assembly::PaddingLength(kFrameBody) == 37);
// 53 + 12496 = 12549, and 36 table bytes more give 12585.
static_assert(Field16(kEngraving, 41) == 12496 && Field16(kEngraving, 48) == 12549);
static_assert(kEngravingLength == 12585);
static_assert(Field16(kFrame, 41) == 1000 && Field16(kFrame, 48) == 1053);
static_assert(kFrameLength == 1089 && kFrame.size() == 5430);

}  // namespace

ProgramImage EngravingImage() noexcept {
    return {kEngraving.data(), kEngraving.size()};
}

ProgramImage FrameImage() noexcept {
    return {kFrame.data(), kFrame.size()};
}

}  // namespace samples
