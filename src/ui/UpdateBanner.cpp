#include "ui/UpdateBanner.h"

#include "ui/BannerSymbols.h"
#include "ui/PanelStyle.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

UpdateBanner::UpdateBanner(QWidget* parent)
    : Banner(QColor(0x0A, 0x84, 0xFF, 38), parent)
    , get_(new QPushButton(QStringLiteral("Get It")))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    QWidget* titled = Banner::titled(BannerSymbols::download(PanelStyle::accent()), QString(), PanelStyle::text());
    title_ = titled->findChildren<QLabel*>().last();
    row->addWidget(titled, 1);
    row->addWidget(get_);
    connect(get_, &QPushButton::clicked, this, [this] { QDesktopServices::openUrl(url_); });
}

void UpdateBanner::present(const QString& version, const QUrl& url)
{
    title_->setText(QStringLiteral("Brisko ") + version + QStringLiteral(" is available"));
    url_ = url;
}

QString UpdateBanner::title() const
{
    return title_->text();
}
