#pragma once

#include "ui/Banner.h"

class ScrubController;
class QPushButton;

// Shown while Brisko lacks input access: why it is needed and two ways to grant it.
class AccessBanner : public Banner {
    Q_OBJECT

public:
    explicit AccessBanner(ScrubController& controller, QWidget* parent = nullptr);

    QPushButton* allowButton() const { return allow_; }
    QPushButton* settingsButton() const { return settings_; }

private:
    QPushButton* allow_;
    QPushButton* settings_;
};
