// Layout of both built-in images: header bytes, invariants, lines, blocks and the table.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "samples/program_images.h"
#include "tests/common/expected_layout.h"
#include "tests/samples/program_reader.h"
#include "tests/samples/sha256.h"

namespace {

using qjtest::ReadError;

// One row of figures for a built-in image, passed to the SampleImage tests as their parameter. The
// body, table and image figures are written out rather than computed, and they must agree with
// each other: 53 header bytes plus bodyLength give tableOffset, and 36 table bytes more give
// imageLength. For the second row that is 53 + 1000 = 1053 and 1053 + 36 = 1089.
struct Expected {
    std::string_view name;
    samples::ProgramImage (*image)();
    // Counts the zeros after the table too, so it may exceed imageLength.
    std::size_t writtenLength;
    std::size_t bodyLength;
    std::size_t tableOffset;
    std::size_t imageLength;
    // Spaces that fill the first body line up to its newline at index 75: 39 characters of text
    // leave 36.
    std::size_t padding;
    int lastBlock;
};

// In the order of the expected layout's samples, which give each its name and written length.
const Expected kSamples[] = {
    {expected::kSamples[0].name, samples::EngravingImage, expected::kSamples[0].size, 12496, 12549,
     12585, 36, 454},
    {expected::kSamples[1].name, samples::FrameImage, expected::kSamples[1].size, 1000, 1053, 1089,
     37, 51},
};
// A sample added to the expected layout without a row here stops the build instead of going
// untested.
static_assert(std::size(kSamples) == expected::kSamples.size(), "a sample without its figures");

class SampleImage : public ::testing::TestWithParam<Expected> {
  protected:
    samples::ProgramImage image() const { return GetParam().image(); }
    // The low byte comes first: 0x1D at 48 and 0x04 at 49 give 0x041D, which is 1053.
    std::size_t At16(std::size_t at) const {
        return image().start[at] | (image().start[at + 1] << 8);
    }
    // ReadImage throws ReadError when a layout rule is broken, so a test calling this fails there,
    // before its own checks run.
    qjtest::ImageParts parts() const { return qjtest::ReadImage(image().start, image().length); }
};

// Looks at the raw bytes without going through ReadImage, so the header is checked independently
// of the reader.
TEST_P(SampleImage, HeaderBytesAndSectionEntries) {
    const unsigned char* b = image().start;
    EXPECT_EQ(image().length, GetParam().writtenLength);
    EXPECT_EQ(b[0], 0x01);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 1), 20), "# CONVERTER by QJ # ");
    EXPECT_EQ(b[21], 0x02);
    EXPECT_EQ(b[22], 0x00);
    const char kinds[] = "35555";
    // Entries take five bytes each from byte 23: kind, zero, '1' and a 16-bit length. The fifth
    // ends at byte 47, just before the table offset.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(b[23 + 5 * i], kinds[i]);
        EXPECT_EQ(b[24 + 5 * i], 0x00);
        EXPECT_EQ(b[25 + 5 * i], '1');
        // The first three lengths are zero; the fourth, at 41, is the body's and the fifth, at 46,
        // the table's.
        if (i < 3) {
            EXPECT_EQ(At16(26 + 5 * i), 0u);
        }
    }
    EXPECT_EQ(At16(41), GetParam().bodyLength);
    // Counts from '*' to ':' and leaves out the final 0x1A, though the table takes 36 bytes in the
    // image.
    EXPECT_EQ(At16(46), 35u);
    EXPECT_EQ(At16(48), GetParam().tableOffset);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 50), 3), "011");
}

TEST_P(SampleImage, InvariantsHold) {
    const auto p = parts();
    EXPECT_EQ(p.body.size(), GetParam().bodyLength);
    EXPECT_EQ(p.tableOffset, 53 + p.body.size());
    EXPECT_EQ(image().start[p.tableOffset], '*');
    EXPECT_EQ(p.imageLength, GetParam().imageLength);
    EXPECT_EQ(image().start[p.imageLength - 1], 0x1A);
    EXPECT_EQ(p.table, std::string("*GCUA       PON        POFF       :\x1A"));
}

TEST_P(SampleImage, NothingButZerosAfterTheTable) {
    const auto p = parts();
    EXPECT_EQ(p.trailer.size(), GetParam().writtenLength - GetParam().imageLength);
    EXPECT_TRUE(
        std::all_of(p.trailer.begin(), p.trailer.end(), [](unsigned char c) { return c == 0; }));
}

TEST_P(SampleImage, LinesFollowTheRules) {
    const std::string body = parts().body;
    EXPECT_EQ(body.find('\r'), std::string::npos);
    EXPECT_EQ(body.find('\t'), std::string::npos);
    const std::size_t first = body.find('\n');
    // Stops the test on a mismatch, because the lines below use this index as a position.
    ASSERT_EQ(first, 75u);
    const std::size_t text = body.find_last_not_of(' ', first - 1) + 1;
    EXPECT_EQ(first - text, GetParam().padding);
    // Starts at the first newline itself, so the padding before it is passed over and only later
    // lines are refused a trailing space.
    EXPECT_EQ(body.find(" \n", first), std::string::npos);
    EXPECT_EQ(body.substr(body.size() - 3), "\n%\n");
    const auto blocks = qjtest::ReadBlocks(body);
    EXPECT_EQ(blocks.front().number, 10);
    EXPECT_EQ(blocks.back().number, GetParam().lastBlock);
}

TEST_P(SampleImage, TableListsTheNamesOfTheBodyInFirstUseOrder) {
    const auto p = parts();
    // Collects the names from the body's "L=" words, independently of the table they are compared
    // with.
    const auto program = qjtest::ReadProgram(qjtest::ReadBlocks(p.body));
    EXPECT_EQ(program.subprograms, (std::vector<std::string>{"GCUA", "PON", "POFF"}));
    EXPECT_EQ(qjtest::ReadTable(p.table), program.subprograms);
}

TEST_P(SampleImage, ReaderAcceptsTheWholeImage) {
    EXPECT_NO_THROW(qjtest::ReadProgramImage(image().start, image().length));
}

// GoogleTest builds test names from this text, so sample names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothSamples, SampleImage, ::testing::ValuesIn(kSamples),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameImage, MatchesTheStoredFileByteForByte) {
    const auto frame = samples::FrameImage();
    // The digest covers the full length, so it also catches a changed coordinate that still obeys
    // the layout rules.
    EXPECT_EQ(qjtest::Sha256Hex(frame.start, frame.length),
              "9c9b116ca6c5d3229d1d1e2ae62d634a8d8080d7eae32da4557e5734dd517508");
}

TEST(Sha256, KnownDigests) {
    // Digests taken from sha256sum.
    const std::string thousand(1000, 'a');
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {thousand, "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qjtest::Sha256Hex(reinterpret_cast<const unsigned char*>(c.input.data()),
                                    c.input.size()),
                  c.digest);
    }
}

TEST(EngravingImage, GivenBlocksStandAsWritten) {
    const auto image = samples::EngravingImage();
    const std::string body = qjtest::ReadImage(image.start, image.length).body;
    const std::string head =
        "N10 G71 LX=1900 LY=800 LZ=10 HC=5 Z=PRK" + std::string(36, ' ') +
        "\n"
        "N11 PAN=1 UT=1 L=GCUA\nN12 X0.0 Y-0.0 TP=1 PRF=0 F8 S17000 G40 L=PON\n"
        "N13 G0 X653.22 Y136.89 Z-20.0\nN14 G1 Z-2.0\nN15 G4 X644.49 Y131.11 R9.6\nN16 G1 X172.90\n"
        "N17 Y665.76\nN18 X644.49\nN19 G4 X653.22 Y659.99 R9.6\nN20 G4 X692.13 Y543.43 R640.9\n"
        "N21 G4 X655.35 Y530.51 R84.3\nN22 G5 X655.35 Y266.37 R-646.5\nN23 G4 X692.13 Y253.44 "
        "R84.3\n"
        "N24 G4 X653.22 Y136.89 R640.9\nN25 G0 Z-20.0\nN26 G0 X675.47 Y296.72\n";
    // The leading newline ties N447 to the start of a line.
    const std::string tail =
        "\nN447 G0 X1741.80 Y296.72\nN448 G1 Z-2.0\nN449 G5 X1747.79 Y322.49 R-20.1\n"
        "N450 G4 X1737.22 Y294.33 R20.0\nN451 G0 Z-20.0\nN452 G0 X0.00 Y-0.00\nN453 L=POFF\n"
        "N454 G0 X2577 Y=PRK\n%\n";
    EXPECT_EQ(body.substr(0, head.size()), head);
    // Without this stop, a shorter body would wrap the unsigned subtraction below and make substr
    // throw.
    ASSERT_GE(body.size(), tail.size());
    EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
    // The newlines on both sides match the whole line, so an extra word or digit would fail.
    EXPECT_NE(body.find("\nN73 G0 X817.54\n"), std::string::npos);
    EXPECT_NE(body.find("\nN430 G0 Y370.96\n"), std::string::npos);
}

// Hand-broken images that the layout reader must refuse.
TEST(ImageReader, RefusesBrokenLayouts) {
    const auto good = samples::FrameImage();
    // Stays unchanged; each case breaks one byte of its own copy, so faults don't add up.
    const std::vector<unsigned char> original(good.start, good.start + good.length);
    const struct {
        const char* what;
        std::size_t at;
        unsigned char value;
    } cases[] = {
        {"start byte", 0, 0x00},   {"title", 5, 'x'},          {"text byte", 21, 0x03},
        {"section kind", 23, '5'}, {"section one", 30, '2'},   {"first lengths", 26, 1},
        {"body length", 41, 0xE9}, {"table offset", 48, 0x1E}, {"tag", 52, '2'},
        {"table star", 1053, '#'}, {"end byte", 1088, 0x1B},   {"table length", 46, 34},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> bad = original;
        bad[c.at] = c.value;
        // Any ReadError passes, whichever rule it names. The unbroken image is accepted in
        // ReaderAcceptsTheWholeImage, so the refusal comes from the one changed byte.
        EXPECT_THROW(qjtest::ReadProgramImage(bad.data(), bad.size()), ReadError);
    }
}

}  // namespace
