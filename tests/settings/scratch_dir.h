#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qv::settings::testing {

// A fresh folder under the system's temporary folder, removed at the end.
class ScratchDir {
public:
    // In `parent` when given, else in the system's temporary folder.
    explicit ScratchDir(const std::filesystem::path& parent = {}) {
        const auto base = parent.empty() ? std::filesystem::temp_directory_path() : parent;
        std::string pattern = (base / "qv-settings-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeAll(const std::filesystem::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
}

}  // namespace qv::settings::testing
