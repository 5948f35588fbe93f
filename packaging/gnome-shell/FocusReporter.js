// The part both of the extension's formats share: tells Brisko, over the
// session bus, which window has the keyboard focus each time it moves,
// (through PointerReporter) the process of the window under the pointer, since
// Brisko, a client like any other, cannot see native Wayland windows, and
// (through ModifierReporter, on shells that signal it) whether a modifier is
// held. Brisko accepts these reports only from the connection that owns
// org.gnome.Shell, which is the one Gio.DBus.session is inside the shell.
const BRISKO_NAME = 'org.brisko.Brisko';
const BRISKO_FOCUS_PATH = '/org/brisko/Brisko/Focus';
const BRISKO_FOCUS_INTERFACE = 'org.brisko.Brisko.Focus';
// Brisko asks here when it starts after the shell, or its reports went astray.
const REPORTER_PATH = '/org/brisko/FocusReporter';
const REPORTER_INTERFACE = `
<node>
  <interface name="org.brisko.FocusReporter">
    <method name="Report"/>
  </interface>
</node>`;

class FocusReporter {
    // shellRelease: the shell's major release, which decides what it can tell.
    constructor(shellRelease) {
        this._shellRelease = shellRelease;
    }

    enable() {
        this._briskoPresent = false;
        // Followed only while Brisko is there to hear it: the pointer moves
        // often, and each move costs the shell a look at the stage.
        this._pointer = new PointerReporter((pid, asked) =>
            this._send('PointerOver', new GLib.Variant('(i)', [pid]), asked));
        this._modifiers = this._shellRelease >= MODIFIERS_SIGNALLED_SINCE
            ? new ModifierReporter((held, asked) => this._send('ModifiersHeld', new GLib.Variant('(b)', [held]), asked))
            : null;
        this._focusHandler = global.display.connect('notify::focus-window', () => this._report());
        this._exported = Gio.DBusExportedObject.wrapJSObject(REPORTER_INTERFACE, this);
        this._exported.export(Gio.DBus.session, REPORTER_PATH);
        this._briskoWatch = Gio.bus_watch_name_on_connection(Gio.DBus.session, BRISKO_NAME,
            Gio.BusNameWatcherFlags.NONE,
            () => {
                this._briskoPresent = true;
                this._report();
                this._pointer.enable();
                this._modifiers?.enable();
            },
            () => {
                this._briskoPresent = false;
                this._pointer.disable();
                this._modifiers?.disable();
            });
    }

    // Turned off, and while the screen is locked (the shell disables its
    // extensions then), the extension says it stops: Brisko then goes by
    // XWayland alone at once, rather than by a last report that goes stale,
    // and without waiting for the shell's word on the extension's state,
    // which not every shell gives.
    disable() {
        Gio.bus_unwatch_name(this._briskoWatch);
        this._exported.unexport();
        global.display.disconnect(this._focusHandler);
        this._pointer.disable();
        this._pointer = null;
        this._modifiers?.disable();
        this._modifiers = null;
        this._exported = null;
        this._send('Stopping', null);
    }

    // org.brisko.FocusReporter.Report: the answer leaves after the report, on
    // the same connection, so Brisko has the report by the time it has the answer.
    Report() {
        this._report(true);
        this._pointer.report(true);
        this._modifiers?.report(true);
    }

    _report(asked = false) {
        const window = global.display.focus_window;
        if (!window) {
            this._send('NothingActivated', null, asked);
            return;
        }
        // For a native Wayland window mutter gives its app id as both class
        // and instance. The pid is signed, as pid_t is.
        this._send('WindowActivated', new GLib.Variant('(sssi)', [
            window.get_wm_class() ?? '',
            window.get_wm_class_instance() ?? '',
            window.get_sandboxed_app_id() ?? '',
            Math.max(window.get_pid(), 0),
        ]), asked);
    }

    // Without Brisko on the bus a call would only fail; the watch reports once
    // it comes. Brisko asking is on the bus, whatever the watch heard so far.
    _send(method, parameters, asked = false) {
        if (!this._briskoPresent && !asked)
            return;
        Gio.DBus.session.call(BRISKO_NAME, BRISKO_FOCUS_PATH, BRISKO_FOCUS_INTERFACE, method, parameters,
            null, Gio.DBusCallFlags.NO_AUTO_START, -1, null,
            (connection, result) => {
                try {
                    connection.call_finish(result);
                } catch (e) {
                    // Brisko went away meanwhile; it asks again when it returns.
                }
            });
    }
}
