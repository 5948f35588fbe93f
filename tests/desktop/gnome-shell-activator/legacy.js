// The activator as GNOME Shell 43 and 44 load it: a script with imports.
const {Clutter, Gio, GLib} = imports.gi;
const Main = imports.ui.main;

@ACTIVATOR@

function init() {
    return new Activator();
}
