#include "platform/linux/quirks/QuirkDevices.h"

#include <fstream>

namespace {

// The file up to its first `end`, or "" when it cannot be read.
std::string firstPiece(const std::string& path, char end)
{
    std::ifstream in(path);
    std::string piece;
    std::getline(in, piece, end);
    return piece;
}

} // namespace

std::string QuirkDevices::dmiModalias(const std::string& sysRoot)
{
    const std::string modalias = firstPiece(sysRoot + "/class/dmi/id/modalias", '\n');
    return modalias.empty() ? "dmi:*" : modalias;
}

std::string QuirkDevices::deviceTreeCompatible(const std::string& sysRoot)
{
    return firstPiece(sysRoot + "/firmware/devicetree/base/compatible", '\0');
}
