/*
 * Runs commands through the shell and waits for them, giving back success or the printed text.
 */
#include "GuestShell.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace GuestShell {

bool run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

std::string output(const std::string& command)
{
    std::string text;
    // A pipe that cannot be opened yields an empty string, like a silent command.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        std::size_t got = 0;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            text.append(buffer.data(), got);
        ::pclose(pipe);
    }
    return text;
}

} // namespace GuestShell
