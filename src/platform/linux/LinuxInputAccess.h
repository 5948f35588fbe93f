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

    // The installed helper, or the source tree's when run from a build tree.
    static QString findHelper();

private:
    const QString helper;
    const std::function<QUrl()> guide;
};
