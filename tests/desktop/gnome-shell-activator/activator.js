// The GNOME Shell tests' hand on the focus and the pointer: activates the
// window of a given WM class as a click on it would, and leaves the overview
// doing so; puts the window of a given process at a place; moves the pointer
// as a mouse would, and presses and releases keys as a keyboard would, through
// virtual devices of the shell's own seat. A newly
// mapped window takes the focus only when mutter's focus-stealing prevention
// lets it, which depends on timing; the tests must not. The test wraps it in
// the format the shell at hand loads (legacy.js or modules.js around it) and
// gives it metadata naming that shell's release.

const ACTIVATOR_INTERFACE = `
<node>
  <interface name="org.brisko.test.Activator">
    <method name="Activate">
      <arg type="s" name="wmClass" direction="in"/>
      <arg type="b" name="found" direction="out"/>
    </method>
    <method name="Place">
      <arg type="i" name="pid" direction="in"/>
      <arg type="i" name="x" direction="in"/>
      <arg type="i" name="y" direction="in"/>
      <arg type="i" name="width" direction="in"/>
      <arg type="i" name="height" direction="in"/>
      <arg type="b" name="found" direction="out"/>
    </method>
    <method name="StartedUp">
      <arg type="b" name="done" direction="out"/>
    </method>
    <method name="MovePointer">
      <arg type="d" name="x" direction="in"/>
      <arg type="d" name="y" direction="in"/>
      <arg type="x" name="movedAtMicroseconds" direction="out"/>
    </method>
    <method name="PressKey">
      <arg type="u" name="evdevCode" direction="in"/>
      <arg type="b" name="pressed" direction="in"/>
      <arg type="x" name="pressedAtMicroseconds" direction="out"/>
    </method>
  </interface>
</node>`;

class Activator {
    enable() {
        // GNOME 43 has no context on the stage; 51 no default backend.
        const backend = global.stage.get_context?.().get_backend() ?? Clutter.get_default_backend();
        const seat = backend.get_default_seat();
        this._pointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
        this._keyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
        this._exported = Gio.DBusExportedObject.wrapJSObject(ACTIVATOR_INTERFACE, this);
        this._exported.export(Gio.DBus.session, '/org/brisko/test/Activator');
    }

    disable() {
        this._exported.unexport();
        this._exported = null;
        this._pointer = null;
        this._keyboard = null;
    }

    _window(wmClass) {
        return global.get_window_actors().map(a => a.meta_window).find(w => w.get_wm_class() === wmClass);
    }

    Activate(wmClass) {
        const window = this._window(wmClass);
        if (!window)
            return false;
        Main.activateWindow(window);
        return true;
    }

    // By process: a closed window of the same class may linger while the
    // shell animates it away.
    Place(pid, x, y, width, height) {
        const window = global.get_window_actors().map(a => a.meta_window).find(w => w.get_pid() === pid);
        if (!window)
            return false;
        window.move_resize_frame(true, x, y, width, height);
        return true;
    }

    // Until the shell's startup animation ends, a pane of its own covers the
    // screen and takes the pointer's events.
    StartedUp() {
        return !Main.layoutManager._startingUp;
    }

    // Answers when, by the wall clock, the motion went to the shell's seat.
    MovePointer(x, y) {
        const movedAt = GLib.get_real_time();
        this._pointer.notify_absolute_motion(GLib.get_monotonic_time(), x, y);
        return movedAt;
    }

    // Answers when, by the wall clock, the key went to the shell's seat.
    PressKey(evdevCode, pressed) {
        const pressedAt = GLib.get_real_time();
        this._keyboard.notify_key(GLib.get_monotonic_time(), evdevCode,
            pressed ? Clutter.KeyState.PRESSED : Clutter.KeyState.RELEASED);
        return pressedAt;
    }
}
