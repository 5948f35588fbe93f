#include "platform/linux/apps/LinuxEditors.h"

const std::vector<LinuxEditor>& linuxEditors()
{
    // Qt sets WM_CLASS to the program's name and the application's name, and
    // the Wayland app id to its desktop file's name; GTK to the program's name
    // and its capitalised form. Blender's GHOST names every X11 window
    // "Blender" and its Wayland windows "blender". Flowblade forces X11 and runs
    // under python3, so only its window names tell it. The official Natron
    // build runs as Natron-bin.
    static const std::vector<LinuxEditor> editors{
        {.app = HostApp::blender,
         .windowNames = {"blender", "org.blender.Blender"},
         .executables = {"blender"},
         .sandboxIds = {"org.blender.Blender"},
         .desktopIds = {"blender.desktop", "org.blender.Blender.desktop"}},
        {.app = HostApp::flowblade,
         .windowNames = {"flowblade", "io.github.jliljebl.Flowblade"},
         .executables = {},
         .sandboxIds = {"io.github.jliljebl.Flowblade"},
         .desktopIds = {"io.github.jliljebl.Flowblade.desktop"}},
        {.app = HostApp::kdenlive,
         .windowNames = {"kdenlive", "org.kde.kdenlive"},
         .executables = {"kdenlive"},
         .sandboxIds = {"org.kde.kdenlive"},
         .desktopIds = {"org.kde.kdenlive.desktop"}},
        {.app = HostApp::natron,
         .windowNames = {"Natron", "Natron-bin", "fr.natron.Natron", "fr.inria.Natron"},
         .executables = {"Natron", "Natron-bin"},
         .sandboxIds = {"fr.natron.Natron"},
         .desktopIds = {"fr.natron.Natron.desktop", "Natron2.desktop"}},
        {.app = HostApp::olive,
         .windowNames = {"olive-editor", "org.olivevideoeditor.Olive"},
         .executables = {"olive-editor"},
         .sandboxIds = {"org.olivevideoeditor.Olive"},
         .desktopIds = {"org.olivevideoeditor.Olive.desktop"}},
        {.app = HostApp::shotcut,
         .windowNames = {"shotcut", "org.shotcut.Shotcut"},
         .executables = {"shotcut"},
         .sandboxIds = {"org.shotcut.Shotcut"},
         .desktopIds = {"org.shotcut.Shotcut.desktop"}},
    };
    return editors;
}
