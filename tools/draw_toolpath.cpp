// Draws a part program as an SVG toolpath: cutting moves solid, arcs as SVG arcs, Y axis up.
//
//   draw_toolpath [--rapids] (--builtin gravir|ramka | FILE) > drawing.svg
//
// FILE is a program image as the converter writes it; --rapids adds the positioning moves, dashed.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "samples/program_images.h"
#include "tests/samples/program_reader.h"

namespace {

// Returns the exit status too, so main can end with "return Usage()": 2 means a bad command line
// or no program bytes, 1 a file that could not be opened or read as a program.
int Usage() {
    std::cerr << "usage: draw_toolpath [--rapids] (--builtin gravir|ramka | FILE) > drawing.svg\n";
    return 2;
}

// Anything that would round to zero is written as plain 0.00; without the test, -0.003 would come
// out as "-0.00".
std::string Num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", std::fabs(v) < 0.005 ? 0.0 : v);
    return text;
}

// SVG's y grows downwards, so every y is written negated; a clockwise arc stays clockwise on
// screen, which SVG calls the positive sweep.
std::string Segment(const qjtest::Move& m) {
    // Appended piece by piece: g++ 12 at -O2 warns falsely (-Wrestrict) on "text" + std::string.
    std::string d = "M";
    // Each number takes a trailing space, so the A or L can follow directly: a straight cut from
    // (1, 2) to (3, 4) gives "M1.00 -2.00 L3.00 -4.00".
    for (const std::string& piece : {Num(m.from.x), Num(-m.from.y)}) d += piece + ' ';
    if (m.kind == qjtest::MoveKind::Clockwise || m.kind == qjtest::MoveKind::Anticlockwise) {
        const std::string r = Num(std::fabs(m.radius));
        d += 'A';
        d += r;
        d += ' ';
        d += r;
        d += m.kind == qjtest::MoveKind::Clockwise ? " 0 0 1 " : " 0 0 0 ";
    } else {
        d += 'L';
    }
    d += Num(m.to.x);
    d += ' ';
    d += Num(-m.to.y);
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    bool rapids = false;
    std::vector<unsigned char> bytes;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rapids") {
            rapids = true;
        } else if (arg == "--builtin" && i + 1 < argc) {
            // A trailing --builtin with no name after it fails the bounds test above and, as it
            // starts with '-', ends in the usage message.
            const std::string name = argv[++i];
            samples::ProgramImage image{};
            if (name == "gravir") {
                image = samples::EngravingImage();
            } else if (name == "ramka") {
                image = samples::FrameImage();
            } else {
                return Usage();
            }
            // Replaces what an earlier argument loaded, so the last program named is the one
            // drawn.
            bytes.assign(image.start, image.start + image.length);
        } else if (!arg.empty() && arg[0] != '-') {
            std::ifstream in(arg, std::ios::binary);
            if (!in) {
                std::cerr << "draw_toolpath: cannot open " << arg << "\n";
                return 1;
            }
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else {
            return Usage();
        }
    }
    // Catches an empty FILE as well as a command line that names no program.
    if (bytes.empty()) return Usage();

    qjtest::Program program;
    try {
        program = qjtest::ReadProgramImage(bytes.data(), bytes.size());
    } catch (const qjtest::ReadError& e) {
        std::cerr << "draw_toolpath: " << e.what() << "\n";
        return 1;
    }

    const qjtest::Extents& e = program.cutExtents;
    // A cut area 200 wide and 100 high gets a margin of 6, so the view is 212 by 112, the stroke
    // about 0.35, and the picture 1200 by about 634 pixels.
    const double margin = 0.03 * std::max(e.maxX - e.minX, e.maxY - e.minY);
    const double width = e.maxX - e.minX + 2 * margin;
    const double height = e.maxY - e.minY + 2 * margin;
    const double stroke = std::max(width, height) / 600;
    const double scale = 1200 / width;

    std::ostringstream svg;
    // With y negated the top edge comes from maxY: for y from 0 to 100 and margin 6 the view
    // starts at -106 and ends at 6.
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" << Num(e.minX - margin) << " "
        << Num(-e.maxY - margin) << " " << Num(width) << " " << Num(height) << "\" width=\""
        << Num(width * scale) << "\" height=\"" << Num(height * scale) << "\">\n";
    svg << "<rect x=\"" << Num(e.minX - margin) << "\" y=\"" << Num(-e.maxY - margin)
        << "\" width=\"" << Num(width) << "\" height=\"" << Num(height) << "\" fill=\"white\"/>\n";
    // SVG paints in document order, so the rapids go before the cuts and end up beneath them.
    if (rapids) {
        svg << "<g fill=\"none\" stroke=\"#9ab\" stroke-width=\"" << Num(stroke / 2)
            << "\" stroke-dasharray=\"" << Num(stroke * 4) << "\">\n";
        for (const auto& m : program.rapids) svg << "<path d=\"" << Segment(m) << "\"/>\n";
        svg << "</g>\n";
    }
    svg << "<g fill=\"none\" stroke=\"#222\" stroke-width=\"" << Num(stroke)
        << "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    // One path per contour, but each segment opens with its own M, so neighbours are separate
    // subpaths; the round caps, not the line join, close the corners between them.
    for (const auto& contour : program.contours) {
        svg << "<path d=\"";
        for (std::size_t i = 0; i < contour.cuts.size(); ++i) {
            svg << (i ? " " : "") << Segment(contour.cuts[i]);
        }
        svg << "\"/>\n";
    }
    svg << "</g>\n</svg>\n";
    std::cout << svg.str();
    return 0;
}
