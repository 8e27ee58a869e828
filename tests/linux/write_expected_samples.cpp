// Writes the files the converter must write, byte for byte, to the given folder: the reference
// the end-to-end tests compare the program's files with.
#include <cstdio>
#include <string>

#include "tests/common/expected_files.h"

namespace {

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    for (const expected::File& file : expected::Files()) {
        const std::string path = std::string(argv[1]) + "/" + std::string(file.name);
        if (!WriteFile(path, file.bytes)) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
