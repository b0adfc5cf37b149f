#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "platform/linux/fd.h"

namespace qv::platform {

namespace {

constexpr std::string_view temporaryMark = ".tmp-";
constexpr std::size_t temporaryRandomLength = 6;  // letters or digits after the mark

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

std::filesystem::path folderOf(const std::filesystem::path& file) {
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

constexpr mode_t ownerOnly = 0600;
constexpr mode_t ordinaryFile = 0666;

// Opens a new file named like `file` plus the temporary mark and six random
// letters or digits (the pattern removeInterruptedWrites looks for), created
// with `mode` less the umask.
std::expected<std::pair<UniqueFd, std::string>, Error> createTemporaryBeside(const std::filesystem::path& file,
                                                                             mode_t mode,
                                                                             const std::filesystem::path& named) {
    static constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = (folderOf(file) / (file.filename().string() + std::string(temporaryMark))).string();
        for (std::size_t i = 0; i < temporaryRandomLength; ++i) temporary += letters[pick(random)];
        UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (fd) return std::pair{std::move(fd), std::move(temporary)};
        if (errno != EEXIST) return std::unexpected(systemError("create a temporary file for", named, errno));
    }
    return std::unexpected(systemError("create a temporary file for", named, EEXIST));
}

// Writes `content` to a temporary file beside `file`, makes it durable and
// renames it over `file`. Errors name `named`, the path the user knows; the
// temporary is removed on every failure.
std::expected<void, Error> replaceThroughTemporary(const std::filesystem::path& file, const std::filesystem::path& named,
                                                   std::string_view content, mode_t createMode,
                                                   std::optional<mode_t> keepMode) {
    auto created = createTemporaryBeside(file, createMode, named);
    if (!created) return std::unexpected(created.error());
    auto& [fd, temporary] = *created;
    auto written = writeAll(fd.get(), content, named);
    // fchmod, unlike the creation mode, is not narrowed by the umask.
    if (written && keepMode && ::fchmod(fd.get(), *keepMode) != 0)
        written = std::unexpected(systemError("keep the permissions of", named, errno));
    if (written && ::fsync(fd.get()) != 0) written = std::unexpected(systemError("fsync", named, errno));
    if (written && ::close(fd.release()) != 0)
        written = std::unexpected(systemError("close", named, errno));
    if (written && ::rename(temporary.c_str(), file.c_str()) != 0)
        written = std::unexpected(systemError("rename over", named, errno));
    if (!written) {
        ::unlink(temporary.c_str());
        return written;
    }
    // The rename itself is durable only once the folder entry is on disk.
    return syncFolder(folderOf(file));
}

// The file that `file` names once every symbolic link in its last element
// is followed; the target need not exist yet.
std::expected<std::filesystem::path, Error> finalTarget(std::filesystem::path file) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat entry {};
        if (::lstat(file.c_str(), &entry) != 0) {
            if (errno == ENOENT) return file;
            return std::unexpected(systemError("stat", file, errno));
        }
        if (!S_ISLNK(entry.st_mode)) return file;
        std::error_code ec;
        const auto link = std::filesystem::read_symlink(file, ec);
        if (ec) return std::unexpected(Error(fmt::format("read link {}: {}", file.string(), ec.message())));
        file = link.is_absolute() ? link : folderOf(file) / link;
    }
    return std::unexpected(systemError("follow", file, ELOOP));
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
    const auto folder = folderOf(file);
    if (auto created = createFolder(folder); !created) return created;
    return replaceThroughTemporary(file, file, content, ownerOnly, std::nullopt);
}

std::expected<void, Error> saveFileAtomically(const std::filesystem::path& file, std::string_view content) {
    const auto target = finalTarget(file);
    if (!target) return std::unexpected(target.error());
    struct stat existing {};
    if (::stat(target->c_str(), &existing) == 0)
        return replaceThroughTemporary(*target, file, content, ownerOnly, existing.st_mode & 07777);
    if (errno != ENOENT) return std::unexpected(systemError("stat", file, errno));
    // The kernel applies the umask (and a folder's default ACL) to this mode,
    // as it does for any file a program creates.
    return replaceThroughTemporary(*target, file, content, ordinaryFile, std::nullopt);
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
