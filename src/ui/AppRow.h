#pragma once

#include "engine/HostApp.h"

#include <QCheckBox>
#include <QWidget>

// Switches one host application, with a reminder of the keys Brisko presses in it.
class AppRow : public QWidget {
    Q_OBJECT

public:
    explicit AppRow(HostApp app, QWidget* parent = nullptr);

    QCheckBox* checkBox() const { return box_; }
    static QString keyHint(HostApp app);

private:
    QCheckBox* box_;
};
