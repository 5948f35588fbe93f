#pragma once

#include "engine/HostAppSet.h"
#include "ui/Docs.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class AccessBanner;
class AppRow;
class FileRevealer;
class LiveLine;
class LoginItem;
class PanelSection;
class ScrubController;
class SpeedRow;
class SwitchControl;
class UpdateBanner;
class Updates;

// The whole interface: header with the master switch, the banners, the three
// sections, the hint, the live line and the footer. Every setting is bound both
// ways to the controller; the panel follows the controller and the update
// checker as they change.
//
// Threading: main thread only.
class PanelView : public QWidget {
    Q_OBJECT

public:
    struct Options {
        // "Launch at login" reads and writes the registration here.
        LoginItem& loginItem;
        // "Guide for Your AI" shows the guide's file through it.
        FileRevealer& revealer;
        // What cannot be told about the front window, read each time the
        // panel shows; nothing is said when it is empty.
        std::function<QString()> frontApplicationNotice = [] { return QString(); };
        // Where the manual and the guide are looked for, each time the panel shows.
        std::function<std::optional<QString>()> documentsFolder = Docs::folder;
        // The editors installed here, read each time the panel shows: the Apps
        // section lists them after Resolve and After Effects, which it always
        // lists.
        std::function<HostAppSet()> installedHostApps = [] { return HostAppSet{}; };
    };

    PanelView(ScrubController& controller, Updates& updates, Options options, QWidget* parent = nullptr);

    // Parts, for the tray and for tests.
    SwitchControl* masterSwitch() const { return master_; }
    QLabel* headerIcon() const { return icon_; }
    AccessBanner* accessBanner() const { return accessBanner_; }
    UpdateBanner* updateBanner() const { return updateBanner_; }
    AppRow* appRow(HostApp app) const { return appRows_[static_cast<std::size_t>(app)]; }
    PanelSection* trackpadSection() const { return trackpad_; }
    PanelSection* mouseSection() const { return mouse_; }
    SpeedRow* trackpadSpeed() const { return trackpadSpeed_; }
    SpeedRow* mouseSpeed() const { return mouseSpeed_; }
    QCheckBox* trackpadReverse() const { return trackpadReverse_; }
    QCheckBox* momentum() const { return momentum_; }
    QCheckBox* mouseReverse() const { return mouseReverse_; }
    LiveLine* liveLine() const { return liveLine_; }
    QCheckBox* launchAtLogin() const { return launchAtLogin_; }
    QWidget* documentsRow() const { return documents_; }
    QLabel* frontApplicationNotice() const { return frontNotice_; }
    QPushButton* quitButton() const { return quit_; }
    QLabel* versionLabel() const { return version_; }

    bool iconActive() const;

    // Reads what may have changed since the panel last showed (the notice, the
    // editors installed, the documents) and fits the height to it. Showing the
    // panel does it; the tray does it first as well, to place the panel by the
    // height it will show with.
    void refit();

signals:
    void quitRequested();

protected:
    void showEvent(QShowEvent* event) override;
    // Escape puts the panel away, as a click outside it does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildFooter();
    void rebuildDocuments();
    void resizedInside(QWidget* changed);
    void bindSettings();
    void followState();
    void fitHeight();

    ScrubController& controller_;
    Updates& updates_;
    LoginItem& loginItem_;
    FileRevealer& revealer_;
    const std::function<std::optional<QString>()> documentsFolder_;
    const std::function<QString()> frontApplicationNotice_;
    const std::function<HostAppSet()> installedHostApps_;

    SwitchControl* master_ = nullptr;
    QLabel* icon_ = nullptr;
    AccessBanner* accessBanner_ = nullptr;
    UpdateBanner* updateBanner_ = nullptr;
    std::array<AppRow*, allHostApps.size()> appRows_{};
    PanelSection* trackpad_ = nullptr;
    PanelSection* mouse_ = nullptr;
    SpeedRow* trackpadSpeed_ = nullptr;
    SpeedRow* mouseSpeed_ = nullptr;
    QCheckBox* trackpadReverse_ = nullptr;
    QCheckBox* momentum_ = nullptr;
    QCheckBox* mouseReverse_ = nullptr;
    LiveLine* liveLine_ = nullptr;
    QWidget* documents_ = nullptr;
    QLabel* frontNotice_ = nullptr;
    QCheckBox* launchAtLogin_ = nullptr;
    std::optional<bool> launchAtLoginState_;
    QLabel* version_ = nullptr;
    QPushButton* quit_ = nullptr;
};
