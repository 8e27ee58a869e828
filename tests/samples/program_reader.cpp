// Reading a part-program image rule by rule, each broken rule named in the error it throws.
#include "tests/samples/program_reader.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qjtest {
namespace {

// Takes the bytes of a part-program image apart and turns them into a checked list of contours,
// moves and extents. ReadProgramImage runs the whole chain: ReadImage splits the bytes into header
// fields, body and table, ReadBlocks cuts the body into numbered blocks of words, ReadProgram
// walks those blocks as a fixed grammar, and ReadTable yields the names that must match the ones
// the program uses. Later stages lean on what earlier ones have established, such as blocks that
// hold at least one word. The first broken rule ends the reading with a ReadError, so no partial
// result comes back.
constexpr std::size_t kHeaderLength = 53;
// Counted without the line feed; the first line is padded with spaces to this width.
constexpr std::size_t kFirstLineLength = 75;
constexpr std::size_t kTableFieldWidth = 11;

// Does not return, so the code after a failed check may rely on the condition, for instance on an
// index being in range.
[[noreturn]] void Fail(const std::string& what) {
    throw ReadError(what);
}

// Low byte first: 0x35 0x01 reads as 53 + 256 = 309. The caller must have made sure that both
// bytes exist.
std::size_t Get16(const unsigned char* at) {
    return static_cast<std::size_t>(at[0]) | (static_cast<std::size_t>(at[1]) << 8);
}

// Compares with the ASCII digits directly, so the locale plays no part and a negative char is
// simply not a digit.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// An empty text is refused, so a prefix with nothing after it does not pass for a number.
bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), IsDigit);
}

// "-?digits.digits" with exactly `decimals` digits after the point.
bool IsDecimal(std::string_view s, std::size_t decimals) {
    // One minus sign may lead. "-20.0" with one decimal becomes "20.0": the point is at 2 and 4 -
    // 2 - 1 = 1 digit follows. "-.5" fails because a digit must stand before the point.
    if (!s.empty() && s[0] == '-') s.remove_prefix(1);
    const std::size_t dot = s.find('.');
    return dot != std::string_view::npos && dot > 0 && AllDigits(s.substr(0, dot)) &&
           s.size() - dot - 1 == decimals && AllDigits(s.substr(dot + 1));
}

std::string Where(int block) {
    // Appended rather than "N" + ...: g++ 12 at -O2 warns falsely (-Wrestrict) on that insert.
    std::string where = "N";
    where += std::to_string(block);
    where += ": ";
    return where;
}

}  // namespace

ImageParts ReadImage(const unsigned char* start, std::size_t length) {
    // The fixed header fields end at byte 52, so this check covers their reads. The three further
    // bytes are the least a table can take: "*", ":" and 0x1A.
    if (length < kHeaderLength + 3) Fail("image shorter than its header");
    ImageParts parts{};
    if (start[0] != 0x01) Fail("byte 0 is not 0x01");
    parts.title.assign(reinterpret_cast<const char*>(start + 1), 20);
    if (parts.title != "# CONVERTER by QJ # ") Fail("title is not \"# CONVERTER by QJ # \"");
    if (start[21] != 0x02 || start[22] != 0x00) Fail("bytes 21-22 are not 0x02 0x00");
    // The kind expected in each of the five section entries, in order. An entry is five bytes: the
    // kind, 0x00, '1' and a 16-bit length.
    const char kinds[] = {'3', '5', '5', '5', '5'};
    for (int i = 0; i < 5; ++i) {
        const unsigned char* entry = start + 23 + 5 * i;
        parts.sections[i] = {static_cast<char>(entry[0]), entry[1], static_cast<char>(entry[2]),
                             Get16(entry + 3)};
        if (parts.sections[i].kind != kinds[i] || entry[1] != 0x00 || entry[2] != '1') {
            Fail("section entry " + std::to_string(i + 1) + " is malformed");
        }
        // Only the last two entries carry a length: the fourth that of the body, the fifth that of
        // the table.
        if (i < 3 && parts.sections[i].length != 0) {
            Fail("section entry " + std::to_string(i + 1) + " has a length");
        }
    }
    parts.tableOffset = Get16(start + 48);
    parts.tag.assign(reinterpret_cast<const char*>(start + 50), 3);
    if (parts.tag != "011") Fail("bytes 50-52 are not \"011\"");

    const std::size_t bodyLength = parts.sections[3].length;
    // The offset is stored as well as implied by the body length, and the two must agree: a body
    // of 1000 bytes puts the table at 1053.
    if (parts.tableOffset != kHeaderLength + bodyLength) Fail("table offset is not 53 + body");
    // The bounds test comes first because the second half reads at that offset. Passing it also
    // proves that the whole body lies inside the image.
    if (parts.tableOffset >= length || start[parts.tableOffset] != '*') {
        Fail("no \"*\" at the table offset");
    }
    // The fifth entry's length leaves out the closing 0x1A, hence the + 1. With the table at 1053
    // and a length of 35, the image is 1089 bytes and its last byte is at 1088.
    parts.imageLength = parts.tableOffset + parts.sections[4].length + 1;
    if (parts.imageLength > length) Fail("table runs past the end of the image");
    if (start[parts.imageLength - 1] != 0x1A) Fail("table does not end with 0x1A");
    parts.body.assign(reinterpret_cast<const char*>(start + kHeaderLength), bodyLength);
    parts.table.assign(reinterpret_cast<const char*>(start + parts.tableOffset),
                       parts.sections[4].length + 1);
    // The first 0x1A found has to be the last character, so the end mark occurs once.
    if (parts.table.find('\x1A') != parts.table.size() - 1) Fail("0x1A inside the table");
    // Whatever follows the end mark is kept without being judged; it is empty when the image fills
    // the buffer exactly.
    parts.trailer.assign(start + parts.imageLength, start + length);
    return parts;
}

std::vector<Block> ReadBlocks(std::string_view body) {
    // With a line feed at the very end, the search in the loop below finds one for every line, so
    // `end` is a real position.
    if (body.empty() || body.back() != '\n') Fail("body does not end with a line feed");
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < body.size();) {
        const std::size_t end = body.find('\n', at);
        lines.push_back(body.substr(at, end - at));
        at = end + 1;
    }
    if (lines.back() != "%") Fail("last line is not \"%\"");
    std::vector<Block> blocks;
    // Stops before the last line, the "%" already checked, which is not a block.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        std::string_view line = lines[i];
        for (char c : line) {
            const bool allowed = (c >= 'A' && c <= 'Z') || IsDigit(c) || c == ' ' || c == '.' ||
                                 c == '-' || c == '=' || c == '%';
            if (!allowed) Fail("line " + std::to_string(i + 1) + " holds a character not allowed");
        }
        // The first line alone may end in spaces, since it is padded to its fixed width. The
        // padding is dropped here, or the split below would take it for empty words.
        if (i == 0) {
            if (line.size() != kFirstLineLength) Fail("first line is not 75 characters");
            while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        } else if (!line.empty() && line.back() == ' ') {
            Fail("line " + std::to_string(i + 1) + " ends with a space");
        }
        Block block{};
        std::size_t at = 0;
        // `<=` lets an empty line enter the loop and fail as an empty word. For "N10 G71" the
        // words end at 3 and 7, then `at` is 8, past the size of 7, and the loop stops. Two spaces
        // in a row leave `end` equal to `at` and are refused.
        while (at <= line.size()) {
            const std::size_t end = std::min(line.find(' ', at), line.size());
            if (end == at) Fail("line " + std::to_string(i + 1) + ": empty word");
            block.words.emplace_back(line.substr(at, end - at));
            at = end + 1;
        }
        const std::string first = block.words.front();
        if (first[0] != 'N' || !AllDigits(std::string_view(first).substr(1))) {
            Fail("line " + std::to_string(i + 1) + " does not start with a block number");
        }
        block.number = std::stoi(first.substr(1));
        // The number now lives in `block.number`, so `words` begins with the first real word. The
        // check that follows guarantees at least one, which ReadProgram needs when it looks at
        // `w[0]`.
        block.words.erase(block.words.begin());
        if (block.words.empty()) Fail(Where(block.number) + "block without words");
        // Numbers run from N10 in steps of one, so the third line has to be N12.
        if (block.number != 10 + static_cast<int>(i)) Fail(Where(block.number) + "numbering gap");
        blocks.push_back(std::move(block));
    }
    if (blocks.empty()) Fail("no blocks");
    return blocks;
}

std::vector<std::string> ReadTable(std::string_view table) {
    if (table.size() < 3 || table.front() != '*' || table.substr(table.size() - 2) != ":\x1A") {
        Fail("table is not \"*\" ... \":\" 0x1A");
    }
    // Drops the "*" in front and the ":" and 0x1A behind. A table of 36 characters leaves 33,
    // which is three fields.
    const std::string_view fields = table.substr(1, table.size() - 3);
    if (fields.size() % kTableFieldWidth != 0) Fail("table fields are not 11 characters wide");
    std::vector<std::string> names;
    for (std::size_t at = 0; at < fields.size(); at += kTableFieldWidth) {
        std::string_view field = fields.substr(at, kTableFieldWidth);
        // A name that fills all 11 characters has no space after it; `end` is then npos and substr
        // takes the whole field.
        const std::size_t end = field.find(' ');
        const std::string_view name = field.substr(0, end);
        if (name.empty()) Fail("empty table field");
        // After the first space only padding may follow, so a name cannot contain a space.
        if (end != std::string_view::npos &&
            field.substr(end).find_first_not_of(' ') != std::string_view::npos) {
            Fail("table field is not a left-aligned name");
        }
        names.emplace_back(name);
    }
    return names;
}

// Gives the points that can bound the arc: its two ends, and those of the circle's rightmost, top,
// leftmost and bottom points it passes. The centre and sweep must already be set, as ShapeArc
// does.
std::vector<Point> ArcExtremes(const Move& arc) {
    std::vector<Point> points{arc.from, arc.to};
    const double r = std::fabs(arc.radius);
    const double start = std::atan2(arc.from.y - arc.centre.y, arc.from.x - arc.centre.x);
    const double sign = arc.kind == MoveKind::Clockwise ? -1.0 : 1.0;
    for (int k = 0; k < 4; ++k) {
        const double angle = k * std::numbers::pi / 2;
        // The angle covered from the start to this point in the direction of travel, brought into
        // 0 to 2 pi. For a clockwise arc starting at 126.9 degrees with a sweep of 73.7, the top
        // at 90 is reached after 36.9 and counts; the rightmost point at 0 would take 126.9 and
        // does not.
        double travelled = std::fmod(sign * (angle - start), 2 * std::numbers::pi);
        if (travelled < 0) travelled += 2 * std::numbers::pi;
        if (travelled < arc.sweep) {
            points.push_back(
                {arc.centre.x + r * std::cos(angle), arc.centre.y + r * std::sin(angle)});
        }
    }
    return points;
}

namespace {

// Holds a reference to the words, not a copy, so it is meant to be used within the expression that
// builds it.
struct Words {
    int block;
    const std::vector<std::string>& words;

    bool Is(std::initializer_list<std::string_view> expected) const {
        // The sizes are compared first, which keeps std::equal from reading past the end of the
        // shorter list.
        return words.size() == expected.size() &&
               std::equal(words.begin(), words.end(), expected.begin());
    }
};

// A word "<prefix><whole number>", returning the number.
std::string WholeAfter(const std::string& word, std::string_view prefix, int block) {
    // The prefix test must come first: only after it is the word known to be long enough for the
    // substr. Signs and decimals are refused.
    if (word.rfind(prefix, 0) != 0 || !AllDigits(std::string_view(word).substr(prefix.size()))) {
        Fail(Where(block) + "expected " + std::string(prefix) + " with a whole number");
    }
    return word.substr(prefix.size());
}

// The format is checked in full before std::stod sees the text, so a word with too few or too many
// decimals is an error rather than a rounded value.
double Coordinate(const std::string& word, char letter, std::size_t decimals, int block) {
    if (word.size() < 2 || word[0] != letter ||
        !IsDecimal(std::string_view(word).substr(1), decimals)) {
        Fail(Where(block) + "malformed " + std::string(1, letter) + " word \"" + word + "\"");
    }
    return std::stod(word.substr(1));
}

// The X, Y (and R) words of a move in the plane, in that order; missing X or Y keep `at`.
struct PlaneWords {
    Point to;
    bool hasX = false;
    bool hasY = false;
    std::string radius;  // as written
};

PlaneWords ReadPlane(const std::vector<std::string>& words, std::size_t from, Point at, bool arc,
                     int block) {
    PlaneWords plane;
    // Starting from the current position is what lets a move leave out the coordinate that does
    // not change.
    plane.to = at;
    std::size_t i = from;
    // X is looked for before Y. In the reverse order the X would be left over and reported below
    // as an unexpected word.
    if (i < words.size() && words[i][0] == 'X') {
        plane.to.x = Coordinate(words[i++], 'X', 2, block);
        plane.hasX = true;
    }
    if (i < words.size() && words[i][0] == 'Y') {
        plane.to.y = Coordinate(words[i++], 'Y', 2, block);
        plane.hasY = true;
    }
    if (arc) {
        if (!plane.hasX || !plane.hasY) Fail(Where(block) + "an arc needs both X and Y");
        if (i == words.size()) Fail(Where(block) + "an arc needs R");
        // Called for its format check alone. The text itself is kept, because ReadProgram judges
        // the sign of R by the written minus.
        Coordinate(words[i], 'R', 1, block);
        plane.radius = words[i++].substr(1);
    }
    if (!plane.hasX && !plane.hasY) Fail(Where(block) + "a move without a coordinate");
    if (i != words.size()) Fail(Where(block) + "unexpected word \"" + words[i] + "\"");
    return plane;
}

void Widen(Extents& e, const Point& p) {
    e.minX = std::min(e.minX, p.x);
    e.maxX = std::max(e.maxX, p.x);
    e.minY = std::min(e.minY, p.y);
    e.maxY = std::max(e.maxY, p.y);
}

// Finds the centre of the shorter arc; R must reach half the chord, allowing for rounding.
void ShapeArc(Move& arc) {
    const double r = std::fabs(arc.radius);
    const double dx = arc.to.x - arc.from.x;
    const double dy = arc.to.y - arc.from.y;
    // Must not be zero, as the centre below is divided by it; ReadProgram refuses zero-length
    // moves before calling.
    const double chord = std::hypot(dx, dy);
    // R is written to 0.1 and each end to 0.01.
    if (chord / 2 > r + 0.05 + 0.01) Fail(Where(arc.block) + "radius smaller than half the chord");
    // Rounding may make half the chord slightly longer than R. Capping it keeps the root real and
    // treats such an arc as a half circle.
    const double half = std::min(chord / 2, r);
    const double h = std::sqrt(std::max(0.0, r * r - half * half));
    const double side =
        arc.kind == MoveKind::Clockwise ? -1.0 : 1.0;  // centre right of a clockwise chord
    // From the middle of the chord, go `h` at right angles to it. Clockwise from (0,0) to (6,0)
    // with R 5: half is 3, h is 4, side is -1, so the centre is (3,-4) and the sweep 2 *
    // asin(0.6), about 73.7 degrees.
    arc.centre = {(arc.from.x + arc.to.x) / 2 - side * dy / chord * h,
                  (arc.from.y + arc.to.y) / 2 + side * dx / chord * h};
    arc.sweep = 2 * std::asin(std::min(1.0, half / r));
}

}  // namespace

// Walks the blocks with a single index `i`, which moves on only after a block has been accepted.
// Each block needs at least one word and no word may be empty, as ReadBlocks ensures.
Program ReadProgram(const std::vector<Block>& blocks) {
    Program program{};
    // Inside out on purpose: the first point passed to Widen replaces all four values.
    program.cutExtents = {1e300, -1e300, 1e300, -1e300};
    std::size_t i = 0;
    // Checks the index before handing out the block, so a body that stops early is reported by the
    // part it lacks.
    const auto need = [&](const char* what) -> const Block& {
        if (i >= blocks.size()) Fail(std::string("body ends before ") + what);
        return blocks[i];
    };
    // Keeps each L= name once, in the order of first use, because ReadProgramImage compares this
    // list with the table element by element.
    const auto noteNames = [&](const Block& b) {
        for (const std::string& w : b.words) {
            if (w.rfind("L=", 0) == 0) {
                const std::string name = w.substr(2);
                if (std::find(program.subprograms.begin(), program.subprograms.end(), name) ==
                    program.subprograms.end()) {
                    program.subprograms.push_back(name);
                }
            }
        }
    };
    for (const Block& b : blocks) noteNames(b);
    for (const Block& b : blocks) {
        for (const std::string& w : b.words) {
            // Counts the words as written: plunges and retracts are included, while a straight
            // move with its G1 left out adds nothing.
            if (w == "G0" || w == "G1" || w == "G4" || w == "G5") ++program.motionWords[w];
        }
    }

    // N10 to N12
    {
        const Block& b = need("the opening block");
        const auto& w = b.words;
        if (w.size() != 6 || w[0] != "G71" || w[4] != "HC=5" || w[5] != "Z=PRK") {
            Fail(Where(b.number) + "the opening block is not G71 LX= LY= LZ= HC=5 Z=PRK");
        }
        program.setup["LX="] = WholeAfter(w[1], "LX=", b.number);
        program.setup["LY="] = WholeAfter(w[2], "LY=", b.number);
        program.setup["LZ="] = WholeAfter(w[3], "LZ=", b.number);
        ++i;
        const Block& b11 = need("the tool block");
        if (b11.words.size() != 3 || b11.words[0] != "PAN=1" || b11.words[2] != "L=GCUA") {
            Fail(Where(b11.number) + "the tool block is not PAN=1 UT= L=GCUA");
        }
        program.setup["UT="] = WholeAfter(b11.words[1], "UT=", b11.number);
        ++i;
        const Block& b12 = need("the feed block");
        const auto& f = b12.words;
        // The F word at index 4 varies, so the four words before it are compared as a copied slice
        // and the three after it one by one.
        if (f.size() != 8 ||
            !Words{b12.number, std::vector<std::string>(f.begin(), f.begin() + 4)}.Is(
                {"X0.0", "Y-0.0", "TP=1", "PRF=0"}) ||
            f[5] != "S17000" || f[6] != "G40" || f[7] != "L=PON") {
            Fail(Where(b12.number) +
                 "the feed block is not X0.0 Y-0.0 TP=1 PRF=0 F S17000 G40 L=PON");
        }
        program.setup["F"] = WholeAfter(f[4], "F", b12.number);
        ++i;
    }

    Point at{0, 0};
    double z = 0;
    bool zKnown = false;
    // Contours until the return to the origin.
    while (true) {
        const Block& g0 = need("the closing blocks");
        // Tested before a contour is begun, since both start with G0. The match is on the exact
        // text, and the block is stepped over only after the loop.
        if (g0.words.size() >= 1 && g0.words[0] == "G0" &&
            Words{g0.number, g0.words}.Is({"G0", "X0.00", "Y-0.00"})) {
            break;
        }
        if (g0.words.empty() || g0.words[0] != "G0")
            Fail(Where(g0.number) + "a contour must start with G0");
        Contour contour{};
        contour.firstBlock = g0.number;
        {
            // A copy without the G0, so that the first contour's Z word can be taken off and
            // ReadPlane sees only X and Y.
            std::vector<std::string> plane(g0.words.begin() + 1, g0.words.end());
            const bool first = program.contours.empty();
            if (first) {
                if (plane.empty() || plane.back() != "Z-20.0")
                    Fail(Where(g0.number) + "the first contour's G0 carries Z-20.0");
                plane.pop_back();
                z = -20.0;
                zKnown = true;
            } else if (!zKnown || z != -20.0) {
                Fail(Where(g0.number) + "positioning before the retract");
            }
            if (first && plane.size() != 2)
                Fail(Where(g0.number) + "the first contour's G0 needs X and Y");
            const PlaneWords p = ReadPlane(plane, 0, at, false, g0.number);
            Move rapid{};
            rapid.kind = MoveKind::Rapid;
            rapid.block = g0.number;
            rapid.from = at;
            rapid.to = p.to;
            program.rapids.push_back(rapid);
            at = p.to;
            ++i;
        }
        {
            const Block& plunge = need("the plunge");
            if (plunge.words.size() != 2 || plunge.words[0] != "G1")
                Fail(Where(plunge.number) + "no plunge after G0");
            contour.depth = Coordinate(plunge.words[1], 'Z', 1, plunge.number);
            // Z grows downwards here: -20.0 is the retracted height, so Z5.0 is a plunge while
            // Z-20.0 or Z-25.0 is not.
            if (contour.depth <= -20.0) Fail(Where(plunge.number) + "the plunge does not go down");
            z = contour.depth;
            ++i;
        }
        MoveKind previous = MoveKind::Rapid;  // the plunge counts as no move in the plane
        while (true) {
            const Block& b = need("the retract");
            const auto& w = b.words;
            // The only way out of the cutting loop besides an error. It leaves Z at the height the
            // next contour's G0 requires.
            if (Words{b.number, w}.Is({"G0", "Z-20.0"})) {
                z = -20.0;
                contour.lastBlock = b.number;
                ++i;
                break;
            }
            Move move{};
            move.block = b.number;
            move.from = at;
            std::size_t firstPlane = 1;
            if (w[0] == "G1") {
                move.kind = MoveKind::Line;
            } else if (w[0] == "G4") {
                move.kind = MoveKind::Clockwise;
            } else if (w[0] == "G5") {
                move.kind = MoveKind::Anticlockwise;
            } else if (w[0][0] == 'X' || w[0][0] == 'Y') {
                // G1 carries over only from a straight cut. After an arc, or as the first cut of a
                // contour, the G word has to be written.
                if (previous != MoveKind::Line)
                    Fail(Where(b.number) + "G1 left out after a move that was not straight");
                move.kind = MoveKind::Line;
                move.gWritten = false;
                firstPlane = 0;
            } else {
                Fail(Where(b.number) + "not a cutting move: \"" + w[0] + "\"");
            }
            const bool arc = move.kind != MoveKind::Line;
            const PlaneWords p = ReadPlane(w, firstPlane, at, arc, b.number);
            move.to = p.to;
            // Exact comparison works because an omitted coordinate is copied from the position and
            // equal texts give equal numbers. ShapeArc also depends on this check for a chord that
            // is not zero.
            if (move.to.x == move.from.x && move.to.y == move.from.y)
                Fail(Where(b.number) + "zero-length move");
            if (arc) {
                // The sign of R has to agree with the direction: G4 takes it without a minus, G5
                // with one.
                const bool negative = p.radius[0] == '-';
                if (move.kind == MoveKind::Clockwise && negative)
                    Fail(Where(b.number) + "G4 with a negative R");
                if (move.kind == MoveKind::Anticlockwise && !negative)
                    Fail(Where(b.number) + "G5 with R not negative");
                move.radius = std::stod(p.radius);
                if (move.radius == 0) Fail(Where(b.number) + "zero radius");
                ShapeArc(move);
                // An arc can bulge beyond its ends, so its extremes are used; a straight cut is
                // bounded by its two ends. Rapids do not widen the extents.
                for (const Point& q : ArcExtremes(move)) Widen(program.cutExtents, q);
            } else {
                Widen(program.cutExtents, move.from);
                Widen(program.cutExtents, move.to);
            }
            contour.cuts.push_back(move);
            previous = move.kind;
            at = move.to;
            ++i;
        }
        if (contour.cuts.empty())
            Fail(Where(contour.firstBlock) + "a contour without cutting moves");
        program.contours.push_back(std::move(contour));
    }
    // Past this point at least one cut has been read, so the extents hold real coordinates instead
    // of their starting values.
    if (program.contours.empty()) Fail("no contour");
    ++i;  // G0 X0.00 Y-0.00
    const Block& off = need("L=POFF");
    if (!Words{off.number, off.words}.Is({"L=POFF"})) Fail(Where(off.number) + "expected L=POFF");
    ++i;
    const Block& park = need("the parking block");
    if (!Words{park.number, park.words}.Is({"G0", "X2577", "Y=PRK"}))
        Fail(Where(park.number) + "expected G0 X2577 Y=PRK");
    ++i;
    // The parking block has to be the last one; `i` would otherwise point at the first block too
    // many, which is the one named.
    if (i != blocks.size()) Fail(Where(blocks[i].number) + "blocks after the parking block");
    return program;
}

Program ReadProgramImage(const unsigned char* start, std::size_t length) {
    const ImageParts parts = ReadImage(start, length);
    Program program = ReadProgram(ReadBlocks(parts.body));
    // Order counts as well as content. The grammar admits L=GCUA, L=PON and L=POFF, in that order,
    // so the table has to list GCUA, PON and POFF.
    if (ReadTable(parts.table) != program.subprograms)
        Fail("table does not list the L= names in first-use order");
    return program;
}

}  // namespace qjtest
