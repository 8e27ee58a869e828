#pragma once
// A reader of the part-program image layout, for the tests and the drawing tool. It checks each
// rule as it reads and throws ReadError naming the first rule broken, so that a test can feed it
// deliberately broken input and see it refused.

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qjtest {

struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct SectionEntry {
    char kind;
    unsigned char zero;
    char one;
    std::size_t length;
};

struct ImageParts {
    std::string title;  // bytes 1 to 20
    SectionEntry sections[5];
    std::size_t tableOffset;             // bytes 48-49
    std::string tag;                     // bytes 50-52
    std::string body;                    // as stored, padding included
    std::string table;                   // "*" up to and including the final 0x1A
    std::size_t imageLength;             // header + body + table
    std::vector<unsigned char> trailer;  // whatever follows the table
};

// Splits an image into its three pieces and checks the header bytes and the invariants.
ImageParts ReadImage(const unsigned char* start, std::size_t length);

struct Block {
    int number;
    std::vector<std::string> words;  // after the N word
};

// Checks the line rules and the block numbering; the last line "%" is not a block.
std::vector<Block> ReadBlocks(std::string_view body);

// The subprogram names of a table, in table order.
std::vector<std::string> ReadTable(std::string_view table);

struct Point {
    double x;
    double y;
};

enum class MoveKind { Rapid, Line, Clockwise, Anticlockwise };

struct Move {
    MoveKind kind;
    int block;
    Point from;
    Point to;
    double radius = 0;  // as written, so negative for anticlockwise arcs
    Point centre{};     // arcs only
    double sweep = 0;   // arcs only, radians, in (0, pi]
    bool gWritten = true;
};

struct Contour {
    int firstBlock;  // its positioning block
    int lastBlock;   // its retract
    double depth;
    std::vector<Move> cuts;
};

struct Extents {
    double minX, maxX, minY, maxY;
};

struct Program {
    std::map<std::string, std::string>
        setup;  // N10-N12 words by their letters, e.g. "LX=" -> "1900"
    std::vector<Contour> contours;
    std::vector<Move> rapids;                // positioning moves in the plane
    std::map<std::string, int> motionWords;  // "G0", "G1", "G4", "G5"
    std::vector<std::string> subprograms;    // "L=" names in first-use order
    Extents cutExtents;                      // over all cutting moves, arc bulges included
};

// Checks the body's order of parts, the number formats and the geometry, and traces the toolpath.
Program ReadProgram(const std::vector<Block>& blocks);

// Everything at once, from an image to its program.
Program ReadProgramImage(const unsigned char* start, std::size_t length);

// Points on an arc at which it reaches furthest in X or Y, its ends included.
std::vector<Point> ArcExtremes(const Move& arc);

}  // namespace qjtest
