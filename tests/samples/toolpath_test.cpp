// The traced toolpaths of both samples, their stated figures, and the geometry rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "samples/program_images.h"
#include "tests/samples/program_reader.h"

namespace {

using qjtest::MoveKind;
using qjtest::Program;
using qjtest::ReadError;

// Runs the complete chain from header to traced path, so a ReadError from any stage fails the
// calling test.
Program Read(samples::ProgramImage image) {
    return qjtest::ReadProgramImage(image.start, image.length);
}

// Cuts per contour in program order. Comparing the whole vector checks the number of contours too.
std::vector<int> CutCounts(const Program& p) {
    std::vector<int> counts;
    for (const auto& c : p.contours) counts.push_back(static_cast<int>(c.cuts.size()));
    return counts;
}

// What each sample's description states about it, read back from the image.
struct StatedFigures {
    const char* name;
    samples::ProgramImage (*image)();
    // Only the words listed here are compared; the program may hold others.
    std::map<std::string, std::string> setup;
    std::vector<int> cutCounts;
    double depth;  // of every contour
    // Counts G words as written, plunges and positioning included, so it does not equal the number
    // of moves. In "gravir" G1, G4 and G5 add up to 381; less 27 plunges that leaves 354 words for
    // 358 cuts, the other four cuts being written without one, such as N17 and N18.
    std::map<std::string, int> motionWords;
    // Contour index, first block, last block (-1: not stated).
    std::vector<std::array<int, 3>> blocks;
    // Left empty when no extents are stated, which skips that check.
    std::optional<qjtest::Extents> cutExtents;
};

// The block numbers can be checked against the cut counts, since a contour is a positioning block,
// a plunge, its cuts and a retract. Contour index 15 starts at N127 and has 117 cuts: 127 + 1 +
// 117 + 1 = 246, its last block. A cut added to a contour shifts every later block number.
const StatedFigures kStated[] = {
    {"gravir",
     samples::EngravingImage,
     {{"LX=", "1900"}, {"LY=", "800"}, {"LZ=", "10"}, {"UT=", "1"}, {"F", "8"}},
     {10, 4, 4, 4, 1, 2, 9, 2, 2, 4, 2, 2, 9, 2, 12, 117, 118, 4, 8, 16, 4, 4, 3, 2, 2, 9, 2},
     -2.0,
     {{"G0", 56}, {"G1", 46}, {"G4", 196}, {"G5", 139}},
     {{15, 127, 246}, {16, 247, 367}, {1, 26, -1}, {8, 73, -1}, {24, 430, -1}},
     qjtest::Extents{172.90, 1767.75, 131.11, 665.76}},
    {"ramka",
     samples::FrameImage,
     {{"LX=", "240"}, {"LY=", "180"}, {"UT=", "2"}, {"F", "5"}},
     {7, 23},
     1.0,
     {{"G0", 6}, {"G1", 8}, {"G4", 4}, {"G5", 13}},
     {{1, -1, 48}},
     std::nullopt},
};

class SampleToolpath : public testing::TestWithParam<StatedFigures> {};

TEST_P(SampleToolpath, StatedFigures) {
    const StatedFigures& want = GetParam();
    const Program p = Read(want.image());
    // at() throws for a missing word, so an absent entry fails the test instead of comparing as an
    // empty string.
    for (const auto& [word, value] : want.setup) EXPECT_EQ(p.setup.at(word), value) << word;
    EXPECT_EQ(CutCounts(p), want.cutCounts);
    for (const auto& c : p.contours) EXPECT_EQ(c.depth, want.depth) << "N" << c.firstBlock;
    for (const auto& [word, count] : want.motionWords)
        EXPECT_EQ(p.motionWords.at(word), count) << word;
    for (const auto& [contour, first, last] : want.blocks) {
        // Stops before the vector is indexed with a contour that was not read.
        ASSERT_LT(static_cast<std::size_t>(contour), p.contours.size());
        if (first >= 0) {
            EXPECT_EQ(p.contours[contour].firstBlock, first) << "contour " << contour;
        }
        if (last >= 0) {
            EXPECT_EQ(p.contours[contour].lastBlock, last) << "contour " << contour;
        }
    }
    if (want.cutExtents) {
        EXPECT_DOUBLE_EQ(p.cutExtents.minX, want.cutExtents->minX);
        EXPECT_DOUBLE_EQ(p.cutExtents.maxX, want.cutExtents->maxX);
        EXPECT_DOUBLE_EQ(p.cutExtents.minY, want.cutExtents->minY);
        EXPECT_DOUBLE_EQ(p.cutExtents.maxY, want.cutExtents->maxY);
    }
}

INSTANTIATE_TEST_SUITE_P(BothSamples, SampleToolpath, testing::ValuesIn(kStated),
                         [](const auto& info) { return std::string(info.param.name); });

// A positioning block may name just one coordinate, and the other must carry over from where the
// previous contour ended, as the retract moves only Z. Indices count from 0, so contours[8] is
// contour 9.
TEST(EngravingToolpath, PositioningLeavesOutTheUnchangedCoordinate) {
    const Program p = Read(samples::EngravingImage());
    // Contour 9 starts level with the end of contour 8, contour 25 straight above contour 24's end.
    EXPECT_DOUBLE_EQ(p.contours[8].cuts.front().from.x, 817.54);
    EXPECT_DOUBLE_EQ(p.contours[8].cuts.front().from.y, p.contours[7].cuts.back().to.y);
    EXPECT_DOUBLE_EQ(p.contours[24].cuts.front().from.y, 370.96);
    EXPECT_DOUBLE_EQ(p.contours[24].cuts.front().from.x, p.contours[23].cuts.back().to.x);
}

// Where a long contour turns smoothly, each arc leaves in the direction the previous one arrived.
TEST(EngravingToolpath, LongContoursAreChainsOfTangentArcs) {
    const Program p = Read(samples::EngravingImage());
    // Direction of travel at a point on an arc, as an angle. Directly right of the centre the
    // radius is (1, 0): anticlockwise gives atan2(1, 0), straight up, and clockwise gives straight
    // down.
    const auto heading = [](const qjtest::Move& m, const qjtest::Point& at) {
        const double s = m.kind == MoveKind::Clockwise
                             ? -1.0
                             : 1.0;  // tangent is the radius turned by 90 degrees
        return std::atan2(s * (at.x - m.centre.x), -s * (at.y - m.centre.y));
    };
    for (int index : {15, 16}) {
        const auto& cuts = p.contours[index].cuts;
        for (std::size_t i = 1; i < cuts.size(); ++i) {
            // heading() needs a centre, which only arcs have.
            ASSERT_NE(cuts[i].kind, MoveKind::Line);
            // Both headings are taken at the same joint, once as the start of this arc and once as
            // the end of the one before.
            double turn = heading(cuts[i], cuts[i].from) - heading(cuts[i - 1], cuts[i].from);
            // Brings the difference into -pi to pi, so that headings on either side of the wrap
            // compare as close: 3.14 - (-3.14) = 6.28 becomes about -0.003.
            turn = std::remainder(turn, 2 * std::acos(-1.0));
            // 0.02 radians is a little over one degree, which leaves room for joints computed from
            // rounded coordinates and radii.
            EXPECT_LT(std::fabs(turn), 0.02) << "N" << cuts[i].block;
        }
    }
}

// Each cut followed point by point: arcs walked in small steps from their start, turning the
// way their G word says, about the centre their end points and R give. The reader finds the
// extents from the few points where an arc can reach furthest (the bulges drawn in docs/ and
// stated for the engraving); the walk must reach exactly as far, and agree on every centre.
TEST(BothToolpaths, WalkedCutsReachTheReadExtents) {
    const double pi = std::acos(-1.0);
    for (const auto& image : {samples::EngravingImage(), samples::FrameImage()}) {
        const Program p = Read(image);
        // Starts inside out, so the first point visited replaces all four limits.
        qjtest::Extents walked{1e300, -1e300, 1e300, -1e300};
        const auto visit = [&walked](double x, double y) {
            walked = {std::min(walked.minX, x), std::max(walked.maxX, x), std::min(walked.minY, y),
                      std::max(walked.maxY, y)};
        };
        for (const auto& c : p.contours) {
            for (const auto& m : c.cuts) {
                visit(m.from.x, m.from.y);
                visit(m.to.x, m.to.y);
                // A straight cut reaches furthest at its ends, which are already visited.
                if (m.kind == MoveKind::Line) continue;
                // The shorter arc's centre lies right of the chord for a clockwise arc.
                const double r = std::fabs(m.radius);
                const double dx = m.to.x - m.from.x, dy = m.to.y - m.from.y;
                const double chord = std::hypot(dx, dy);
                // Distance from the middle of the chord to the centre, by Pythagoras. In a half
                // circle the two terms are equal and rounding could make the difference slightly
                // negative, hence the floor at 0.
                const double h = std::sqrt(std::max(0.0, r * r - chord * chord / 4));
                const double side = m.kind == MoveKind::Clockwise ? -1.0 : 1.0;
                // Steps h from the chord's middle at right angles to it, to the left for
                // anticlockwise and to the right for clockwise. Clockwise from (20, 20) to (30,
                // 10) with R 10: the middle is (25, 15), the chord 14.14 and h 7.07, so the centre
                // is (25 - 5, 15 - 5) = (20, 10). The division by chord relies on the reader
                // having refused zero-length moves.
                const double cx = (m.from.x + m.to.x) / 2 - side * dy / chord * h;
                const double cy = (m.from.y + m.to.y) / 2 + side * dx / chord * h;
                EXPECT_NEAR(cx, m.centre.x, 1e-6) << "N" << m.block;
                EXPECT_NEAR(cy, m.centre.y, 1e-6) << "N" << m.block;
                const double a0 = std::atan2(m.from.y - cy, m.from.x - cx);
                const double a1 = std::atan2(m.to.y - cy, m.to.x - cx);
                // Angle covered in the arc's own direction, brought into 0 to 2 pi by the next
                // line. For the same example a0 is pi/2, a1 is 0 and side is -1, which gives pi/2.
                double sweep = std::remainder(side * (a1 - a0), 2 * pi);
                if (sweep < 0) sweep += 2 * pi;
                // Only the shorter arc is meant, so a larger sweep shows a wrong side or centre.
                // The margin admits half circles that rounding puts just above pi.
                ASSERT_LE(sweep, pi + 1e-6) << "N" << m.block;
                constexpr int kSteps = 4096;
                // Leaves out both ends, visited above from the written coordinates.
                for (int i = 1; i < kSteps; ++i) {
                    const double a = a0 + side * sweep * i / kSteps;
                    visit(cx + r * std::cos(a), cy + r * std::sin(a));
                }
            }
        }
        // 4096 steps of at most half a turn on R 650 miss an extreme by under 0.001.
        EXPECT_NEAR(walked.minX, p.cutExtents.minX, 0.001);
        EXPECT_NEAR(walked.maxX, p.cutExtents.maxX, 0.001);
        EXPECT_NEAR(walked.minY, p.cutExtents.minY, 0.001);
        EXPECT_NEAR(walked.maxY, p.cutExtents.maxY, 0.001);
    }
}

// A small well-formed body; each case below breaks one rule of it.
const std::string kHead =
    "N10 G71 LX=100 LY=100 LZ=10 HC=5 Z=PRK" + std::string(37, ' ') +
    "\nN11 PAN=1 UT=1 L=GCUA\nN12 X0.0 Y-0.0 TP=1 PRF=0 F8 S17000 G40 L=PON\n";
// One contour with a sample of each cut: a G1 line, a line with its G word left out, a quarter
// circle clockwise and a half circle anticlockwise. Its numbers must follow on from kHead and lead
// into kTail, because the reader refuses gaps.
const std::string kContour =
    "N13 G0 X10.00 Y10.00 Z-20.0\nN14 G1 Z-2.0\nN15 G1 X20.00\nN16 Y20.00\n"
    "N17 G4 X30.00 Y10.00 R10.0\nN18 G5 X50.00 Y10.00 R-10.0\nN19 G0 Z-20.0\n";
const std::string kTail = "N20 G0 X0.00 Y-0.00\nN21 L=POFF\nN22 G0 X2577 Y=PRK\n%\n";

// Enters below the image layout, so a case may change the body's length without a header or table
// to keep in step.
Program ReadBody(const std::string& body) {
    return qjtest::ReadProgram(qjtest::ReadBlocks(body));
}

// Changes the first occurrence only, so each search text must be long enough to hit the intended
// block: "X20.00" finds N15.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    // Reports a search text that no longer occurs in the body. EXPECT is used because ASSERT works
    // only in functions returning void.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(ProgramReader, TracesAWellFormedBody) {
    const Program p = ReadBody(kHead + kContour + kTail);
    ASSERT_EQ(p.contours.size(), 1u);
    const auto& cuts = p.contours[0].cuts;
    // N15 to N18; the plunge and the retract are not counted as cuts.
    ASSERT_EQ(cuts.size(), 4u);
    EXPECT_FALSE(cuts[1].gWritten);
    EXPECT_EQ(cuts[2].kind, MoveKind::Clockwise);
    EXPECT_NEAR(cuts[2].centre.x, 20.0, 1e-9);
    EXPECT_NEAR(cuts[2].centre.y, 10.0, 1e-9);
    EXPECT_EQ(cuts[3].kind, MoveKind::Anticlockwise);
    EXPECT_NEAR(cuts[3].centre.x, 40.0, 1e-9);
    EXPECT_NEAR(cuts[3].centre.y, 10.0, 1e-9);
    // The anticlockwise half circle from (30, 10) to (50, 10) bulges down to Y 0.
    EXPECT_DOUBLE_EQ(p.cutExtents.minX, 10.0);
    EXPECT_DOUBLE_EQ(p.cutExtents.maxX, 50.0);
    EXPECT_DOUBLE_EQ(p.cutExtents.maxY, 20.0);
    // This limit comes from the computed centre and radius, 10 - 10, and not from a written
    // coordinate, so it gets a tolerance.
    EXPECT_NEAR(p.cutExtents.minY, 0.0, 1e-9);
}

TEST(ProgramReader, RefusesBrokenBodies) {
    const std::string good = kHead + kContour + kTail;
    const struct {
        const char* what;
        std::string from;
        std::string to;
        const char* reason;  // part of the reader's message, so a case cannot pass by accident
    } cases[] = {
        {"G4 with negative R", "G4 X30.00 Y10.00 R10.0", "G4 X30.00 Y10.00 R-10.0",
         "G4 with a negative R"},
        {"G5 with positive R", "R-10.0", "R10.0", "G5 with R not negative"},
        {"radius below half the chord", "R-10.0", "R-9.9", "smaller than half the chord"},
        {"zero-length move", "N16 Y20.00", "N16 Y10.00", "zero-length"},
        {"G1 left out after the plunge", "N15 G1 X20.00", "N15 X20.00", "G1 left out"},
        {"G1 left out after an arc", "N18 G5 X50.00 Y10.00 R-10.0", "N18 X50.00 Y10.00",
         "G1 left out"},
        {"two decimals for X", "X20.00", "X20.0", "malformed X"},
        {"one decimal for R", "R10.0", "R10.00", "malformed R"},
        {"one decimal for Z", "G1 Z-2.0", "G1 Z-2.00", "malformed Z"},
        {"arc without R", " R10.0", "", "needs R"},
        {"numbering gap", "N16 Y20.00", "N17 Y20.00", "numbering gap"},
        {"trailing space", "N16 Y20.00", "N16 Y20.00 ", "ends with a space"},
        {"double space", "N16 Y20.00", "N16  Y20.00", "empty word"},
        {"carriage return", "N16 Y20.00", "N16 Y20.00\r", "not allowed"},
        {"tab", "N16 Y20.00", "N16\tY20.00", "not allowed"},
        {"lower-case letter", "N16 Y20.00", "N16 y20.00", "not allowed"},
        {"first line not padded to 75", "Z=PRK ", "Z=PRK", "75 characters"},
        {"no retract", "N19 G0 Z-20.0", "N19 G0 X5.00 Y5.00", "not a cutting move"},
        {"no plunge", "N14 G1 Z-2.0", "N14 G1 X15.00 Y10.00", "no plunge"},
        {"first G0 without Z", " Z-20.0\nN14", "\nN14", "carries Z-20.0"},
        {"no return to the origin", "N20 G0 X0.00 Y-0.00", "N20 G0 X1.00 Y-0.00", "no plunge"},
        {"no L=POFF", "L=POFF", "L=PON", "expected L=POFF"},
        {"no final %", "\n%\n", "\n", "last line"},
        {"missing tool number", "N11 PAN=1 UT=1 L=GCUA", "N11 PAN=1 L=GCUA", "tool block"},
        {"feed not a whole number", " F8 ", " F8.0 ", "F with a whole number"},
    };
    // Shows that the unchanged body is accepted, so each refusal below is due to its one
    // replacement.
    ASSERT_NO_THROW(ReadBody(good));
    // The expected reason may name a later block than the one changed: with N20 at X1.00 the
    // reader is expected to complain of a missing plunge, not of the missing return.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Caught by hand because the message is checked as well as the type; an exception of
        // another type escapes and fails the test.
        try {
            ReadBody(Replace(good, c.from, c.to));
            // Reached only when the broken body was read without an exception.
            ADD_FAILURE() << "accepted";
        } catch (const ReadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(ProgramReader, TableMustMatchTheNamesOfTheBody) {
    const struct {
        const char* what;
        std::string table;
        bool good;
    } cases[] = {
        {"as written", "*GCUA       PON        POFF       :\x1A", true},
        {"names in another order", "*PON        GCUA       POFF       :\x1A", false},
        {"field too narrow", "*GCUA      PON        POFF       :\x1A", false},
        {"no colon", "*GCUA       PON        POFF        \x1A", false},
    };
    const std::vector<std::string> names{"GCUA", "PON", "POFF"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.good) {
            EXPECT_EQ(qjtest::ReadTable(c.table), names);
        } else {
            // A bad table counts as refused in either of two ways: ReadTable throws, or it returns
            // names that differ from the body's. Well-formed fields in another order can only be
            // noticed by the comparison, since ReadTable is not given the body.
            bool refused = false;
            try {
                refused = qjtest::ReadTable(c.table) != names;
            } catch (const ReadError&) {
                refused = true;
            }
            EXPECT_TRUE(refused);
        }
    }
}

}  // namespace
