#pragma once

#include <QIcon>
#include <QIconEngine>

// An icon drawn by Brisko that also carries a theme name. A D-Bus tray passes
// the name on, so a host that has the named icon installed can show and
// recolour it to suit its bar; other hosts show the drawing.
class NamedIconEngine : public QIconEngine {
public:
    NamedIconEngine(QIcon drawing, QString name);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString iconName() override { return name; }
    QIconEngine* clone() const override { return new NamedIconEngine(drawing, name); }

private:
    const QIcon drawing;
    const QString name;
};
