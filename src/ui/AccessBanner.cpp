#include "ui/AccessBanner.h"

#include "controller/ScrubController.h"
#include "ui/BannerSymbols.h"
#include "ui/PanelStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AccessBanner::AccessBanner(ScrubController& controller, QWidget* parent)
    : Banner(QColor(0xFF, 0xD6, 0x0A, 26), parent)
    , allow_(new QPushButton(QStringLiteral("Allow Access\u2026")))
    , settings_(new QPushButton(QStringLiteral("Open Settings")))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(Banner::titled(BannerSymbols::warning(PanelStyle::yellow()),
                                     QStringLiteral("Needs input access"), PanelStyle::yellow()));
    reason_ = Banner::wrapping(QStringLiteral("Brisko reads the touchpad and the mouse's side wheel and presses the "
                                              "frame step keys, which Linux only allows with input access."),
                               11, PanelStyle::text());
    column->addWidget(reason_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(allow_);
    buttons->addWidget(settings_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addWidget(Banner::wrapping(
        QStringLiteral("Already allowed but still asking? Log out and back in, so the desktop hands the devices to you."),
        10, PanelStyle::secondaryText()));

    // The answer comes through the controller's periodic check, not from here.
    connect(allow_, &QPushButton::clicked, this, [&controller] { controller.access().requestAccess(); });
    connect(settings_, &QPushButton::clicked, this, [&controller] { controller.openAccessibilitySettings(); });
}
