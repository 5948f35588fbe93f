#include "ui/NamedIconEngine.h"

NamedIconEngine::NamedIconEngine(QIcon icon, QString iconName)
    : drawing(std::move(icon))
    , name(std::move(iconName))
{
}

void NamedIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    drawing.paint(painter, rect, Qt::AlignCenter, mode, state);
}

QPixmap NamedIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return drawing.pixmap(size, mode, state);
}

QSize NamedIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return drawing.actualSize(size, mode, state);
}

QList<QSize> NamedIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return drawing.availableSizes(mode, state);
}
