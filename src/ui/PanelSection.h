#pragma once

#include "ui/SwitchControl.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

// A group of rows under a small upper-case title, with an optional switch that
// enables the group or dims it: switched off, the rows stay visible at 0.45
// opacity, ignore input and keep their values.
class PanelSection : public QWidget {
    Q_OBJECT

public:
    PanelSection(const QString& title, QWidget* content, bool withSwitch, QWidget* parent = nullptr);

    // The section's switch; nothing when it has none.
    SwitchControl* toggle() const { return switch_; }
    QWidget* content() const { return content_; }

    // Dims and disables the rows, or brings them back. Only for a section with a switch.
    void setOn(bool on);
    qreal contentOpacity() const { return opacity_->opacity(); }

private:
    QWidget* const content_;
    SwitchControl* switch_ = nullptr;
    QGraphicsOpacityEffect* opacity_;
};
