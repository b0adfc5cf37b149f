#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include <fmt/core.h>

#include "platform/linux/fd.h"

namespace qv::platform {

namespace {

constexpr std::string_view temporaryMark = ".tmp-";
constexpr std::size_t temporaryRandomLength = 6;  // the XXXXXX of mkostemp

Error systemError(std::string_view step, const std::filesystem::path& where, int code) {
    return Error(fmt::format("{} {}: {}", step, where.string(), std::strerror(code)));
}

std::expected<void, Error> writeAll(int fd, std::string_view content, const std::filesystem::path& where) {
    while (!content.empty()) {
        const auto written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(systemError("write", where, errno));
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// Makes the entries of `folder` (a created file, a rename) durable.
std::expected<void, Error> syncFolder(const std::filesystem::path& folder) {
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return std::unexpected(systemError("open folder", folder, errno));
    // EINVAL: a file system that has no way to flush a folder.
    if (::fsync(dir.get()) != 0 && errno != EINVAL) return std::unexpected(systemError("sync folder", folder, errno));
    return {};
}

// Creates `folder` with its missing parents, each made durable in its parent.
std::expected<void, Error> createFolder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> missing;
    std::error_code ec;
    for (auto p = folder; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    if (missing.empty()) return {};
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected(Error(fmt::format("mkdir {}: {}", folder.string(), ec.message())));
    for (const auto& created : missing) {
        const auto parent = created.parent_path().empty() ? std::filesystem::path(".") : created.parent_path();
        if (auto synced = syncFolder(parent); !synced) return synced;
    }
    return {};
}

bool isTemporaryOf(std::string_view name, std::string_view fileName) {
    if (!name.starts_with(fileName)) return false;
    name.remove_prefix(fileName.size());
    if (!name.starts_with(temporaryMark)) return false;
    name.remove_prefix(temporaryMark.size());
    return name.size() == temporaryRandomLength &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

}  // namespace

std::expected<std::optional<std::string>, Error> readFileIfExists(const std::filesystem::path& file) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT) return std::nullopt;
        return std::unexpected(systemError("open", file, errno));
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        const auto got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(systemError("read", file, errno));
        }
        if (got == 0) return content;
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

std::expected<void, Error> replaceFileAtomically(const std::filesystem::path& file, std::string_view content) {
    const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    if (auto created = createFolder(folder); !created) return created;

    std::string temporary = (folder / (file.filename().string() + std::string(temporaryMark) + "XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return std::unexpected(systemError("create a temporary file for", file, errno));

    // Errors name `file`, the one the user knows; the temporary is removed.
    auto written = writeAll(fd, content, file);
    if (written && ::fsync(fd) != 0) written = std::unexpected(systemError("fsync", file, errno));
    if (::close(fd) != 0 && written) written = std::unexpected(systemError("close", file, errno));
    if (written && ::rename(temporary.c_str(), file.c_str()) != 0)
        written = std::unexpected(systemError("rename over", file, errno));
    if (!written) {
        ::unlink(temporary.c_str());
        return written;
    }
    // The rename itself is durable only once the folder entry is on disk.
    return syncFolder(folder);
}

std::expected<int, Error> removeInterruptedWrites(const std::filesystem::path& file) {
    const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    const std::string fileName = file.filename().string();
    std::error_code ec;
    std::filesystem::directory_iterator entries(folder, ec);
    if (ec == std::errc::no_such_file_or_directory) return 0;
    int removed = 0;
    for (; !ec && entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
        if (!isTemporaryOf(entries->path().filename().native(), fileName)) continue;
        if (::unlink(entries->path().c_str()) != 0 && errno != ENOENT)
            return std::unexpected(systemError("remove", entries->path(), errno));
        ++removed;
    }
    if (ec) return std::unexpected(Error(fmt::format("list {}: {}", folder.string(), ec.message())));
    return removed;
}

}  // namespace qv::platform
