// The activator as GNOME Shell 45 and later load it: an ES module.
import Clutter from 'gi://Clutter';
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

@ACTIVATOR@

export default class ActivatorExtension extends Extension {
    enable() {
        this._activator = new Activator();
        this._activator.enable();
    }

    disable() {
        this._activator.disable();
        this._activator = null;
    }
}
