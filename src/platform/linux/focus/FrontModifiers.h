#pragma once

#include "platform/linux/input/HeldModifiers.h"

#include <atomic>
#include <memory>
#include <vector>

// The modifiers from the best witnesses there are. On an X11 desktop the
// display's keyboard state knows them all. On a Wayland desktop XWayland's
// state is right only while an X11 window has the keyboard; witnesses of
// every window decide there: the first of them that can tell, in the order
// given (the compositor's own keyboard state, which also knows virtual
// keyboards' keys, before the modifier service, which reads the keyboards'
// key state and costs a round trip at a gesture's start). XWayland saying
// "held" for its own window in front is enough too: a scroll with a modifier
// held passes untouched.
//
// Threading: as HeldModifiers; the witnesses and the flag are kept elsewhere.
class FrontModifiers : public HeldModifiers {
public:
    FrontModifiers(std::shared_ptr<HeldModifiers> displayState,
                   std::vector<std::shared_ptr<HeldModifiers>> everyWindowWitnesses,
                   std::shared_ptr<const std::atomic<bool>> x11InFront, bool waylandSession)
        : display(std::move(displayState))
        , everyWindow(std::move(everyWindowWitnesses))
        , frontIsX11(std::move(x11InFront))
        , wayland(waylandSession)
    {
    }

    bool held() override
    {
        const bool displayKnows = !wayland || frontIsX11->load(std::memory_order_relaxed);
        if (displayKnows && display->held())
            return true;
        if (!wayland)
            return false;
        for (const std::shared_ptr<HeldModifiers>& witness : everyWindow)
            if (witness->tells())
                return witness->held();
        return false;
    }

    // Whether held modifiers are seen over every window, native Wayland ones
    // included.
    bool tells() const override
    {
        if (!wayland)
            return display->tells();
        for (const std::shared_ptr<HeldModifiers>& witness : everyWindow)
            if (witness->tells())
                return true;
        return false;
    }

private:
    const std::shared_ptr<HeldModifiers> display;
    const std::vector<std::shared_ptr<HeldModifiers>> everyWindow;
    const std::shared_ptr<const std::atomic<bool>> frontIsX11;
    const bool wayland;
};
