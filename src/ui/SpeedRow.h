#pragma once

#include <QLabel>
#include <QSlider>
#include <QWidget>

// Sets a device's speed on a logarithmic slider (−2 … 2 octaves) with the value
// beside it. Moving the knob snaps the speed to quarter-octave steps, 0.25× to
// 4×; a speed set some other way is shown as it is until the knob moves.
class SpeedRow : public QWidget {
    Q_OBJECT

public:
    // The slider works in thousandths of an octave.
    static constexpr int sliderScale = 1000;

    explicit SpeedRow(QWidget* parent = nullptr);

    // Shows `speed` without writing anything back.
    void display(double speed);

    QSlider* slider() const { return slider_; }
    QLabel* valueLabel() const { return value_; }

    // The speed a slider position (in octaves) writes: 2^(k/4), k the nearest
    // integer to 4·position, halves away from zero.
    static double speedFor(double position);
    // Where the knob stands for a speed: its base-2 logarithm.
    static double positionFor(double speed);
    // "%.2g×".
    static QString text(double speed);

signals:
    // Every move of the knob, also while it is dragged.
    void speedChosen(double speed);

private:
    QSlider* slider_;
    QLabel* value_;
};
