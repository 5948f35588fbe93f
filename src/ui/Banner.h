#pragma once

#include <QColor>
#include <QFrame>

// A box that asks for the user's attention: rounded corners (radius 8) filled
// with a faint tint, contents inset by 10. A subclass's layout keeps zero margins.
class Banner : public QFrame {
    Q_OBJECT

public:
    Banner(QColor fill, QWidget* parent = nullptr);

    // A label with a small drawn symbol before bold text.
    static QWidget* titled(const QIcon& symbol, const QString& text, const QColor& color);
    // A text that breaks onto as many lines as the width needs, never cut short.
    static class QLabel* wrapping(const QString& text, int pixels, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QColor fill_;
};
