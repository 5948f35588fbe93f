#pragma once

#include "controller/LoginItem.h"

#include <QString>

// Launch at login through an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/brisko.desktop, marked as Brisko's so that an
// entry the user wrote is never removed.
//
// Threading: main thread only.
class XdgAutostart : public LoginItem {
public:
    void set(bool on) override;
    // On exactly when the entry exists, is Brisko's and is not Hidden=true.
    bool isEnabled() override;

    static QString entryPath();
    // The entry's text for a program at `program`.
    static QString desktopEntry(const QString& program);
    // `program` as an Exec value: quoted and escaped by the Desktop Entry rules.
    static QString execValue(const QString& program);
};
