#pragma once

#include <QAbstractButton>

// An on/off switch, painted: a rounded track with a sliding knob.
class SwitchControl : public QAbstractButton {
    Q_OBJECT

public:
    enum class Size { regular, mini };

    explicit SwitchControl(Size size = Size::regular, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Size size_;
};
