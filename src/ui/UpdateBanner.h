#pragma once

#include "ui/Banner.h"

#include <QUrl>

class QLabel;
class QPushButton;

// Shown once a newer release is announced, with a button to its page.
class UpdateBanner : public Banner {
    Q_OBJECT

public:
    explicit UpdateBanner(QWidget* parent = nullptr);

    void present(const QString& version, const QUrl& url);
    QString title() const;
    QLabel* titleLabel() const { return title_; }
    QPushButton* getButton() const { return get_; }
    const QUrl& url() const { return url_; }

private:
    QLabel* title_;
    QPushButton* get_;
    QUrl url_;
};
