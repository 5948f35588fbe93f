#include "ui/AppRow.h"

#include "tap/FrameKey.h"
#include "ui/PanelStyle.h"

#include <QHBoxLayout>
#include <QLabel>

QString AppRow::keyHint(HostApp app)
{
    return frameKey(app, true) == FrameKey::pageDown ? QStringLiteral("Page Up / Page Down")
                                                     : QStringLiteral("Left / Right Arrow");
}

AppRow::AppRow(HostApp app, QWidget* parent)
    : QWidget(parent)
    , box_(new QCheckBox(QString::fromUtf8(displayName(app).data(), static_cast<qsizetype>(displayName(app).size()))))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(box_);
    row->addStretch(1);
    auto* hint = new QLabel(keyHint(app));
    hint->setFont(PanelStyle::font(11));
    QPalette secondary = hint->palette();
    secondary.setColor(QPalette::WindowText, PanelStyle::secondaryText());
    hint->setPalette(secondary);
    row->addWidget(hint);
}
