// Writes the two program images, as the converter must write them, to the given folder: the
// reference the end-to-end test compares the program's files with.
#include <cstdio>
#include <string>

#include "samples/program_images.h"

namespace {

bool WriteFile(const std::string& path, samples::ProgramImage image) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(image.start, 1, image.length, file) == image.length;
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    if (!WriteFile(folder + "/gravir", samples::EngravingImage()) ||
        !WriteFile(folder + "/ramka", samples::FrameImage())) {
        std::perror("write_expected_samples");
        return 1;
    }
    return 0;
}
