#include "ui/PanelSection.h"

#include "ui/PanelStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

PanelSection::PanelSection(const QString& title, QWidget* content, bool withSwitch, QWidget* parent)
    : QWidget(parent)
    , content_(content)
    , opacity_(new QGraphicsOpacityEffect(content))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);

    auto* header = new QHBoxLayout;
    auto* heading = new QLabel(title.toUpper());
    heading->setFont(PanelStyle::font(10, QFont::DemiBold));
    QPalette secondary = heading->palette();
    secondary.setColor(QPalette::WindowText, PanelStyle::secondaryText());
    heading->setPalette(secondary);
    header->addWidget(heading);
    header->addStretch(1);
    if (withSwitch) {
        switch_ = new SwitchControl(SwitchControl::Size::mini);
        switch_->setAccessibleName(title);
        header->addWidget(switch_);
    }
    column->addLayout(header);

    opacity_->setOpacity(1.0);
    content->setGraphicsEffect(opacity_);
    column->addWidget(content);
}

void PanelSection::setOn(bool on)
{
    if (!switch_)
        return;
    content_->setEnabled(on);
    opacity_->setOpacity(on ? 1.0 : 0.45);
}
