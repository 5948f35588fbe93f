#pragma once

#include "platform/linux/input/HeldModifiers.h"

#include <atomic>
#include <memory>

// The modifiers from the best witness there is. On an X11 desktop the
// display's keyboard state knows them all. On a Wayland desktop XWayland's
// state is right only while an X11 window has the keyboard; the modifier
// service, reading the keyboards' key state, knows them over every window.
// Either witness saying "held" is enough: a scroll with a modifier held
// passes untouched.
//
// Threading: as HeldModifiers; the witnesses and the flag are kept elsewhere.
class FrontModifiers : public HeldModifiers {
public:
    // `service` may be null (none in this build or session).
    FrontModifiers(std::shared_ptr<HeldModifiers> displayState, std::shared_ptr<HeldModifiers> serviceState,
                   std::shared_ptr<const std::atomic<bool>> x11InFront, bool waylandSession)
        : display(std::move(displayState))
        , service(std::move(serviceState))
        , frontIsX11(std::move(x11InFront))
        , wayland(waylandSession)
    {
    }

    bool held() override
    {
        const bool displayKnows = !wayland || frontIsX11->load(std::memory_order_relaxed);
        if (displayKnows && display->held())
            return true;
        return wayland && service && service->tells() && service->held();
    }

    // Whether held modifiers are seen over every window, native Wayland ones
    // included.
    bool tells() const override { return wayland ? service && service->tells() : display->tells(); }

private:
    const std::shared_ptr<HeldModifiers> display;
    const std::shared_ptr<HeldModifiers> service;
    const std::shared_ptr<const std::atomic<bool>> frontIsX11;
    const bool wayland;
};
