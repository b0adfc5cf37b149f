#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/core.h>

#include "platform/linux/fd.h"

namespace qv::platform {

namespace {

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
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected(Error(fmt::format("mkdir {}: {}", folder.string(), ec.message())));

    std::string temporary = (folder / (file.filename().string() + ".tmp-XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return std::unexpected(systemError("create", temporary, errno));

    auto written = writeAll(fd, content, temporary);
    if (written && ::fsync(fd) != 0) written = std::unexpected(systemError("fsync", temporary, errno));
    if (::close(fd) != 0 && written) written = std::unexpected(systemError("close", temporary, errno));
    if (written && ::rename(temporary.c_str(), file.c_str()) != 0)
        written = std::unexpected(systemError("rename", file, errno));
    if (!written) {
        ::unlink(temporary.c_str());
        return written;
    }
    // The rename itself is durable only once the folder entry is on disk.
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.get());
    return {};
}

}  // namespace qv::platform
