#include "platform/linux/focus/DesktopNotice.h"

std::string desktopNotice(const DesktopKnowledge& knowledge)
{
    std::string notice = knowledge.frontNotice;
    // While the compositor does not tell the front window, only X11 windows
    // are ever in front, and XWayland knows the pointer and the keyboard over
    // those: the front window's notice says all there is.
    if (!knowledge.wayland || !knowledge.compositorLive)
        return notice;
    const auto add = [&notice](const char* sentence) {
        if (!notice.empty())
            notice += ' ';
        notice += sentence;
    };
    if (!knowledge.compositorTellsPointer)
        add("This desktop does not tell Brisko which window is under the pointer, so a sideways scroll over another "
            "application while an editor is in front steps the editor.");
    if (!knowledge.modifiersOverEveryWindow)
        add("Brisko cannot see Shift, Control, Alt or Super held over native Wayland windows, so a scroll with one "
            "held still steps a native editor (in Blender, Alt with a sideways scroll moves strips); the manual says "
            "how to add Brisko's modifier service.");
    return notice;
}
