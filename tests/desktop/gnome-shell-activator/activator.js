// The GNOME Shell tests' hand on the focus: activates the window of a given
// WM class as a click on it would, and leaves the overview doing so. A newly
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
  </interface>
</node>`;

class Activator {
    enable() {
        this._exported = Gio.DBusExportedObject.wrapJSObject(ACTIVATOR_INTERFACE, this);
        this._exported.export(Gio.DBus.session, '/org/brisko/test/Activator');
    }

    disable() {
        this._exported.unexport();
        this._exported = null;
    }

    Activate(wmClass) {
        const actor = global.get_window_actors().find(a => a.meta_window.get_wm_class() === wmClass);
        if (!actor)
            return false;
        Main.activateWindow(actor.meta_window);
        return true;
    }
}
