#pragma once

#include "platform/linux/input/PointerTarget.h"

#include <QMetaObject>

#include <chrono>
#include <memory>

class X11Connection;

// The process owning the top-level client window under the pointer, asked over
// an X connection of its own so that the tap thread never waits behind the main
// thread's, and never longer than its budget in all.
//
// Threading: made on the main thread, which also opens its connection again
// when `display` is back after a loss (and only then: the tap thread never
// connects); processUnderPointer runs on the tap thread only. The connection
// passes between them under a lock held only to copy a pointer. May be
// destroyed on either thread.
class X11PointerTarget : public PointerTarget {
public:
    // What a gesture's admission may wait.
    static constexpr std::chrono::microseconds tapBudget{1000};

    explicit X11PointerTarget(X11Connection& display, std::chrono::microseconds budget = tapBudget);
    ~X11PointerTarget() override;
    X11PointerTarget(const X11PointerTarget&) = delete;
    X11PointerTarget& operator=(const X11PointerTarget&) = delete;

    bool isConnected() const;
    std::int32_t processUnderPointer() override;

private:
    struct Link;
    struct CurrentLink;

    const std::chrono::microseconds budget;
    const std::shared_ptr<CurrentLink> current;
    QMetaObject::Connection whenLost;
    QMetaObject::Connection whenBack;
};
