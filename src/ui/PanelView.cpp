#include "ui/PanelView.h"

#include "controller/LoginItem.h"
#include "controller/ScrubController.h"
#include "platform/FileRevealer.h"
#include "ui/AccessBanner.h"
#include "ui/AppRow.h"
#include "ui/Docs.h"
#include "ui/LiveLine.h"
#include "ui/MenuBarIcon.h"
#include "ui/PanelSection.h"
#include "ui/PanelStyle.h"
#include "ui/SpeedRow.h"
#include "ui/SwitchControl.h"
#include "ui/UpdateBanner.h"
#include "updates/Updates.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

#include <vector>

namespace {

QLabel* text(const QString& words, int pixels, const QColor& color, QFont::Weight weight = QFont::Normal)
{
    auto* label = new QLabel(words);
    label->setFont(PanelStyle::font(pixels, weight));
    QPalette tinted = label->palette();
    tinted.setColor(QPalette::WindowText, color);
    label->setPalette(tinted);
    return label;
}

// A section's rows, one under the other.
QWidget* rows(const std::vector<QWidget*>& children)
{
    auto* stack = new QWidget;
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    for (QWidget* child : children)
        column->addWidget(child);
    return stack;
}

// Connects a checkbox or switch both ways to a controller flag.
void bind(QAbstractButton* button, ScrubController& controller, bool (ScrubController::*read)() const,
          void (ScrubController::*write)(bool), void (ScrubController::*changed)())
{
    button->setChecked((controller.*read)());
    QObject::connect(button, &QAbstractButton::clicked, &controller,
                     [&controller, write](bool on) { (controller.*write)(on); });
    QObject::connect(&controller, changed, button, [button, &controller, read] {
        const QSignalBlocker quiet(button);
        button->setChecked((controller.*read)());
    });
}

void bind(QAbstractButton* button, ScrubController& controller, HostApp app)
{
    button->setChecked(controller.appOn(app));
    QObject::connect(button, &QAbstractButton::clicked, &controller,
                     [&controller, app](bool on) { controller.setAppOn(app, on); });
    QObject::connect(&controller, &ScrubController::appOnChanged, button, [button, &controller, app](HostApp changed) {
        if (changed != app)
            return;
        const QSignalBlocker quiet(button);
        button->setChecked(controller.appOn(app));
    });
}

void bind(SpeedRow* row, ScrubController& controller, double (ScrubController::*read)() const,
          void (ScrubController::*write)(double), void (ScrubController::*changed)())
{
    row->display((controller.*read)());
    QObject::connect(row, &SpeedRow::speedChosen, &controller,
                     [&controller, write](double speed) { (controller.*write)(speed); });
    QObject::connect(&controller, changed, row, [row, &controller, read] { row->display((controller.*read)()); });
}

} // namespace

PanelView::PanelView(ScrubController& controller, Updates& updates, Options options, QWidget* parent)
    : QWidget(parent)
    , controller_(controller)
    , updates_(updates)
    , loginItem_(options.loginItem)
    , revealer_(options.revealer)
    , documentsFolder_(std::move(options.documentsFolder))
    , frontApplicationNotice_(std::move(options.frontApplicationNotice))
    , installedHostApps_(std::move(options.installedHostApps))
{
    setObjectName(QStringLiteral("BriskoPanel"));
    setWindowTitle(QStringLiteral("Brisko"));
    setPalette(PanelStyle::palette());
    setAutoFillBackground(true);
    setFont(PanelStyle::font(13));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(PanelStyle::padding, PanelStyle::padding, PanelStyle::padding, PanelStyle::padding);
    column->setSpacing(14);

    column->addWidget(buildHeader());
    frontNotice_ = text(QString(), 11, PanelStyle::yellow());
    frontNotice_->setWordWrap(true);
    frontNotice_->hide();
    column->addWidget(frontNotice_);
    accessBanner_ = new AccessBanner(controller_);
    column->addWidget(accessBanner_);
    updateBanner_ = new UpdateBanner;
    column->addWidget(updateBanner_);

    std::vector<QWidget*> appRows;
    for (HostApp app : allHostApps) {
        AppRow* row = new AppRow(app);
        appRows_[static_cast<std::size_t>(app)] = row;
        appRows.push_back(row);
    }
    column->addWidget(new PanelSection(QStringLiteral("Apps"), rows(appRows), false));

    trackpadSpeed_ = new SpeedRow;
    trackpadReverse_ = new QCheckBox(QStringLiteral("Reverse direction"));
    momentum_ = new QCheckBox(QStringLiteral("Keep scrubbing after a flick"));
    trackpad_ = new PanelSection(QStringLiteral("Trackpad"), rows({trackpadSpeed_, trackpadReverse_, momentum_}), true);
    column->addWidget(trackpad_);

    mouseSpeed_ = new SpeedRow;
    mouseReverse_ = new QCheckBox(QStringLiteral("Reverse direction"));
    mouse_ = new PanelSection(QStringLiteral("Mouse side wheel"), rows({mouseSpeed_, mouseReverse_}), true);
    column->addWidget(mouse_);

    QLabel* hint = text(QStringLiteral("Swipe two fingers sideways, or roll the side wheel, over the app. Hold Shift, "
                                       "Control, Alt or Super to scroll sideways normally instead."),
                        11, PanelStyle::secondaryText());
    hint->setWordWrap(true);
    column->addWidget(hint);

    liveLine_ = new LiveLine(controller_.worker());
    column->addWidget(liveLine_);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(235, 235, 235, 40); border: none;"));
    column->addWidget(divider);

    column->addWidget(buildFooter());

    bindSettings();
    followState();
}

QWidget* PanelView::buildHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    icon_ = new QLabel;
    icon_->setFixedSize(30, 24);
    icon_->setScaledContents(true);
    row->addWidget(icon_);

    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(text(QStringLiteral("Brisko"), 15, PanelStyle::text(), QFont::DemiBold));
    names->addWidget(text(QStringLiteral("Playhead scrubbing"), 11, PanelStyle::secondaryText()));
    row->addLayout(names);
    row->addStretch(1);

    master_ = new SwitchControl;
    master_->setAccessibleName(QStringLiteral("Scrubbing"));
    row->addWidget(master_);
    return header;
}

QWidget* PanelView::buildFooter()
{
    auto* footer = new QWidget;
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    documents_ = new QWidget;
    auto* documentsRow = new QHBoxLayout(documents_);
    documentsRow->setContentsMargins(0, 0, 0, 0);
    documentsRow->setSpacing(8);
    column->addWidget(documents_);

    auto* bottom = new QHBoxLayout;
    launchAtLogin_ = new QCheckBox(QStringLiteral("Launch at login"));
    launchAtLogin_->setFont(PanelStyle::font(12));
    bottom->addWidget(launchAtLogin_);
    bottom->addStretch(1);
    version_ = text(QStringLiteral("v") + Updates::currentVersion(), 12, PanelStyle::tertiaryText());
    bottom->addWidget(version_);
    quit_ = new QPushButton(QStringLiteral("Quit"));
    quit_->setFont(PanelStyle::font(12));
    quit_->setFixedSize(60, 24);
    bottom->addWidget(quit_);
    column->addLayout(bottom);

    // The checkbox shows the registration that resulted, not the click.
    connect(launchAtLogin_, &QCheckBox::clicked, this, [this](bool on) {
        loginItem_.set(on);
        launchAtLoginState_ = loginItem_.isEnabled();
        const QSignalBlocker quiet(launchAtLogin_);
        launchAtLogin_->setChecked(*launchAtLoginState_);
    });
    connect(quit_, &QPushButton::clicked, this, &PanelView::quitRequested);
    rebuildDocuments();
    return footer;
}

void PanelView::rebuildDocuments()
{
    QLayout* row = documents_->layout();
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::optional<QString> folder = documentsFolder_();
    const std::optional<QString> manual = Docs::find(QString::fromLatin1(Docs::manualSuffix), folder);
    const std::optional<QString> guide = Docs::find(QString::fromLatin1(Docs::guideSuffix), folder);
    documents_->setVisible(manual || guide);
    if (manual) {
        auto* button = new QPushButton(QStringLiteral("Manual"));
        button->setFont(PanelStyle::font(12));
        connect(button, &QPushButton::clicked, this,
                [path = *manual] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
        row->addWidget(button);
    }
    if (guide) {
        auto* button = new QPushButton(QStringLiteral("Guide for Your AI"));
        button->setFont(PanelStyle::font(12));
        button->setToolTip(QStringLiteral("Shows a file you can drop onto ChatGPT, Claude or another assistant, so it "
                                          "can answer questions about Brisko"));
        connect(button, &QPushButton::clicked, this, [this, path = *guide] { revealer_.reveal(path); });
        row->addWidget(button);
    }
    static_cast<QHBoxLayout*>(row)->addStretch(1);
    // Shown at once: a button added to a shown row would appear only when the
    // event loop next runs, after the panel has fitted its height without it.
    for (QPushButton* button : documents_->findChildren<QPushButton*>())
        button->show();
    resizedInside(documents_);
}

void PanelView::resizedInside(QWidget* changed)
{
    // A nested widget's new size reaches the panel's layout through each layout
    // between them only once those run from the event loop, and one of them may
    // have been laid out already with the old contents and keep its sizes; told
    // now, the next fit counts it.
    for (; changed && changed != this; changed = changed->parentWidget())
        changed->updateGeometry();
}

void PanelView::bindSettings()
{
    using C = ScrubController;
    bind(master_, controller_, &C::enabled, &C::setEnabled, &C::enabledChanged);
    for (HostApp app : allHostApps)
        bind(appRow(app)->checkBox(), controller_, app);
    bind(trackpad_->toggle(), controller_, &C::trackpadOn, &C::setTrackpadOn, &C::trackpadOnChanged);
    bind(trackpadSpeed_, controller_, &C::trackpadSpeed, &C::setTrackpadSpeed, &C::trackpadSpeedChanged);
    bind(trackpadReverse_, controller_, &C::trackpadReverse, &C::setTrackpadReverse, &C::trackpadReverseChanged);
    bind(momentum_, controller_, &C::momentum, &C::setMomentum, &C::momentumChanged);
    bind(mouse_->toggle(), controller_, &C::mouseOn, &C::setMouseOn, &C::mouseOnChanged);
    bind(mouseSpeed_, controller_, &C::mouseSpeed, &C::setMouseSpeed, &C::mouseSpeedChanged);
    bind(mouseReverse_, controller_, &C::mouseReverse, &C::setMouseReverse, &C::mouseReverseChanged);
}

void PanelView::fitHeight()
{
    // Wrapping texts need the height for the panel's width, which a plain size
    // hint does not ask for: without it they would be squeezed into one line.
    QLayout* column = layout();
    column->activate();
    const int height = column->hasHeightForWidth() ? column->totalHeightForWidth(PanelStyle::width)
                                                   : column->totalSizeHint().height();
    setFixedSize(PanelStyle::width, height);
}

bool PanelView::iconActive() const
{
    return controller_.enabled() && controller_.running();
}

void PanelView::followState()
{
    const auto refresh = [this] {
        const bool active = iconActive();
        icon_->setPixmap(QPixmap::fromImage(MenuBarIcon::image(active, PanelStyle::text(), 3.0)));
        icon_->setAccessibleName(MenuBarIcon::description(active));
        master_->setToolTip(controller_.enabled() ? QStringLiteral("Turn scrubbing off")
                                                  : QStringLiteral("Turn scrubbing on"));
        liveLine_->setActive(active);
        trackpad_->setOn(controller_.trackpadOn());
        mouse_->setOn(controller_.mouseOn());
        accessBanner_->setVisible(!controller_.trusted());
        if (const auto& update = updates_.available())
            updateBanner_->present(update->version, update->url);
        updateBanner_->setVisible(updates_.available().has_value());
        fitHeight();
    };
    for (auto changed : {&ScrubController::enabledChanged, &ScrubController::runningChanged,
                         &ScrubController::trustedChanged, &ScrubController::trackpadOnChanged,
                         &ScrubController::mouseOnChanged})
        connect(&controller_, changed, this, refresh);
    connect(&updates_, &Updates::availableChanged, this, refresh);
    refresh();
}

void PanelView::refit()
{
    // The notice, the editors and the documents row may have come, gone or
    // changed since the last showing (a compositor's source going live, an
    // editor or a manual installed); the panel's height follows them.
    const QString notice = frontApplicationNotice_();
    frontNotice_->setText(notice);
    frontNotice_->setVisible(!notice.isEmpty());
    const HostAppSet installed = installedHostApps_();
    for (HostApp app : allHostApps)
        appRow(app)->setVisible(app == HostApp::resolve || app == HostApp::afterEffects || installed.contains(app));
    // Qt 6.8 (not 6.4) takes the rows that the panel's own showing made visible
    // as never shown, so setVisible(true) on Resolve's row lays out the Apps
    // section with every row still in it, before the others are hidden.
    resizedInside(appRow(HostApp::resolve)->parentWidget());
    rebuildDocuments();
    fitHeight();
}

void PanelView::showEvent(QShowEvent* event)
{
    if (!launchAtLoginState_) {
        launchAtLoginState_ = loginItem_.isEnabled();
        launchAtLogin_->setChecked(*launchAtLoginState_);
    }
    refit();
    QWidget::showEvent(event);
}

void PanelView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
