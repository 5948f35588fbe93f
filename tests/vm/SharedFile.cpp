/*
 * Reads a file from an offset to its current end through a descriptor opened anew for each call,
 * so a caller can follow a growing file by passing how far it got.
 */
#include "SharedFile.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace SharedFile {

std::string read(const std::string& path, std::uintmax_t offset)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    std::array<char, 65536> buffer{};
    auto at = static_cast<off_t>(offset);
    for (;;) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file.
        if (got <= 0)
            break;
        text.append(buffer.data(), static_cast<std::size_t>(got));
        at += got;
    }
    ::close(fd);
    return text;
}

} // namespace SharedFile
