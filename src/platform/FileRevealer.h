#pragma once

#include <QString>

// Shows a file to the user in the desktop's file viewer, so it can be dragged
// elsewhere (the guide for AI assistants is meant to be dropped onto a chat).
//
// Threading: main thread only; never waits for the file viewer.
class FileRevealer {
public:
    virtual ~FileRevealer() = default;

    // Shows `path` selected in its folder, or opens the folder where the
    // desktop cannot select a file.
    virtual void reveal(const QString& path) = 0;
};
