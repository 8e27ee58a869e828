#pragma once
// A fresh folder under the system's temporary folder, made the current one for the life of a
// test and removed with everything in it afterwards, and the file reading the tests compare with.
// The same helper on Linux and on Windows.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testing_support {

class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& prefix = "qj-scratch",
                           const std::filesystem::path& parent = {})
        : previous_(std::filesystem::current_path()) {
        const std::filesystem::path base =
            parent.empty() ? std::filesystem::temp_directory_path() : parent;
        std::random_device random;
        const auto clock = std::chrono::steady_clock::now().time_since_epoch().count();
        std::mt19937_64 next(random() ^ static_cast<unsigned long long>(clock));
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path candidate =
                base / (prefix + "-" + std::to_string(next() % 100000000));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) path_ = candidate;
        }
        if (path_.empty())
            throw std::runtime_error("cannot create a scratch folder in " + base.string());
        std::filesystem::current_path(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        GiveBackRights(path_);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

  private:
    // A test may have taken rights away to see a refusal (a folder without write access, a
    // read-only file, which Windows will not delete); removal needs them back.
    static void GiveBackRights(const std::filesystem::path& path) {
        namespace fs = std::filesystem;
        std::error_code ignored;
        const fs::file_status status = fs::symlink_status(path, ignored);
        if (fs::is_directory(status)) {
            fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
            for (fs::directory_iterator it(path, ignored), end; it != end; it.increment(ignored))
                GiveBackRights(it->path());
        } else if (fs::is_regular_file(status)) {
            fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ignored);
        }
    }

    std::filesystem::path previous_;
    std::filesystem::path path_;
};

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace testing_support
