#pragma once

#include "tap/TapWorker.h"

#include <QLabel>
#include <QTimer>

#include <chrono>
#include <memory>

// One line on whether scrubbing is live and what the last scrub did, redrawn
// four times a second while it is shown (no timer runs while it is hidden).
class LiveLine : public QLabel {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds period{250};

    explicit LiveLine(std::shared_ptr<TapWorker> worker, QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return active_; }
    bool isTicking() const { return timer_.isActive(); }

    // The text for the moment `now`; reads the worker's readout only when active.
    QString message(std::chrono::system_clock::time_point now) const;
    static QString message(bool active, const std::optional<ScrubReadout>& readout,
                           std::chrono::system_clock::time_point now);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    const std::shared_ptr<TapWorker> worker_;
    bool active_ = false;
    QTimer timer_;
};
