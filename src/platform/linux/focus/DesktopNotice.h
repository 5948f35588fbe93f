#pragma once

#include <string>

// What the panel says of what this desktop lets Brisko know, as one text:
// why the front window cannot be told (the compositor's source's own words),
// and on a Wayland desktop whose compositor tells the front window, what is
// still hidden over native windows: the window under the pointer, the held
// modifiers. Empty when nothing is missing.
struct DesktopKnowledge {
    // The front window's notice, as decided before; empty when there is none.
    std::string frontNotice;
    bool wayland = false;
    bool compositorLive = false;
    bool compositorTellsPointer = false;
    bool modifiersOverEveryWindow = false;
};

std::string desktopNotice(const DesktopKnowledge& knowledge);
