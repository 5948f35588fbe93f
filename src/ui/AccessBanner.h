#pragma once

#include "ui/Banner.h"

class ScrubController;
class QLabel;
class QPushButton;

// Shown while Brisko lacks input access: why it is needed and two ways to grant it.
class AccessBanner : public Banner {
    Q_OBJECT

public:
    explicit AccessBanner(ScrubController& controller, QWidget* parent = nullptr);

    QPushButton* allowButton() const { return allow_; }
    QPushButton* settingsButton() const { return settings_; }
    QLabel* reason() const { return reason_; }

private:
    QPushButton* allow_;
    QPushButton* settings_;
    QLabel* reason_ = nullptr;
};
