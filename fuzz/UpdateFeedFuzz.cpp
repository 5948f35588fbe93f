// Feeds arbitrary bytes to the update feed's reader and the version comparison.
// The first line is split off as two versions to compare; the whole input is
// also read as a feed body.

#include "updates/UpdateFeed.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const QString firstLine = QString::fromUtf8(input.left(input.indexOf('\n')));
    const qsizetype space = firstLine.indexOf(u' ');
    const QString candidate = firstLine.left(space);
    const QString base = space < 0 ? QString() : firstLine.mid(space + 1);
    // Newer is a strict order: never both ways, never of itself.
    if (UpdateFeed::isVersion(candidate, base) && UpdateFeed::isVersion(base, candidate))
        std::abort();
    if (UpdateFeed::isVersion(candidate, candidate))
        std::abort();

    static const QUrl page(QStringLiteral("https://brisko.example/apps/brisko/"));
    if (const auto update = UpdateFeed::accept(input, u"0.1.0", page)) {
        if (!UpdateFeed::isWebPage(update->url) || !UpdateFeed::isVersion(update->version, u"0.1.0"))
            std::abort();
    }
    return 0;
}
