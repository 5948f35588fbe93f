#pragma once

#include <QColor>
#include <QIcon>

// The banners' symbols, drawn: a filled warning triangle and a filled circle
// with a downward arrow.
namespace BannerSymbols {
QIcon warning(const QColor& color);
QIcon download(const QColor& color);
} // namespace BannerSymbols
