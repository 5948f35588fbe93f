#pragma once

#include "controller/InputAccess.h"

#include <QString>
#include <QUrl>

#include <functional>

// Input access on Linux: the check of InputAccessCheck, "Allow Access…" through
// the access helper run by pkexec, and "Open Settings" as the manual's section
// that shows the same steps by hand.
//
// Threading: main thread only.
class LinuxInputAccess : public InputAccess {
public:
    LinuxInputAccess(QString helperPath, std::function<QUrl()> accessGuide);

    bool isTrusted() override;
    void requestAccess() override;
    void openAccessSettings() override;

    // The helper for this program: helperFor its own folder.
    static QString findHelper();
    // The helper that pkexec runs as root for a program in `programDir`: the
    // build tree's (the checkout's, with the install paths filled in) for a
    // program inside the build tree it was built in, else the installed one,
    // whether or not it is there.
    static QString helperFor(const QString& programDir);

private:
    const QString helper;
    const std::function<QUrl()> guide;
};
