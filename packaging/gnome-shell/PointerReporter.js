// The part both of the extension's formats share that follows the pointer:
// tells Brisko the process of the window under it each time that process
// changes, so that a sideways scroll over another application's window, or
// over the shell's own panel, is left to that window. The shell's own signals
// say when to look again: the cursor tracker's each time the pointer moves,
// and those of the changes that put another window under a pointer that
// stays (a window raised, mapped, closed, minimized, moved or resized,
// another workspace, the overview opened or closed).
class PointerReporter {
    // send(pid, asked): the report, 0 when the pointer is over no client's
    // window; asked when Brisko asked for it.
    constructor(send) {
        this._send = send;
        this._connections = [];
        this._windows = new Map();
    }

    // Reports the current answer, then each change; again after disable().
    enable() {
        if (this._connections.length)
            return;
        this._pid = null;
        this._afterUpdate = 0;
        // Before GNOME 48 the cursor tracker is had from the display.
        const tracker = global.backend.get_cursor_tracker?.() ?? Meta.CursorTracker.get_for_display(global.display);
        const later = () => this._updateSoon();
        const group = global.window_group;
        // Before GNOME 46 an actor's children came and went as 'actor-added'.
        const children = GObject.signal_lookup('child-added', group.constructor.$gtype) ? 'child' : 'actor';
        this._connections = [
            [tracker, tracker.connect('position-invalidated', () => this._update())],
            [global.display, global.display.connect('restacked', later)],
            [global.workspace_manager, global.workspace_manager.connect('active-workspace-changed', later)],
            [group, group.connect(`${children}-added`, (parent, actor) => this._follow(actor))],
            [group, group.connect(`${children}-removed`, (parent, actor) => this._forget(actor))],
            [Main.overview, Main.overview.connect('shown', later)],
            [Main.overview, Main.overview.connect('hidden', later)],
        ];
        for (const actor of global.get_window_actors())
            this._follow(actor);
        this._update();
    }

    disable() {
        for (const [object, id] of this._connections)
            object.disconnect(id);
        for (const actor of [...this._windows.keys()])
            this._forget(actor);
        if (this._afterUpdate)
            global.stage.disconnect(this._afterUpdate);
        this._afterUpdate = 0;
        this._connections = [];
    }

    // Sends the current answer, whether it changed or not, followed or not.
    report(asked) {
        this._pid = this._pidAtPointer();
        this._send(this._pid, asked);
    }

    _follow(actor) {
        if (!(actor instanceof Meta.WindowActor) || this._windows.has(actor))
            return;
        const window = actor.meta_window;
        const later = () => this._updateSoon();
        this._windows.set(actor, [
            [window, window.connect('position-changed', later)],
            [window, window.connect('size-changed', later)],
            [window, window.connect('notify::minimized', later)],
            [actor, actor.connect('notify::visible', later)],
        ]);
        this._updateSoon();
    }

    _forget(actor) {
        const connections = this._windows.get(actor);
        if (!connections)
            return;
        for (const [object, id] of connections)
            object.disconnect(id);
        this._windows.delete(actor);
        this._updateSoon();
    }

    // A window's own signals, and the shell's, come before the stage laid out
    // the change: the answer is looked for once the stage has been updated.
    _updateSoon() {
        if (this._afterUpdate)
            return;
        this._afterUpdate = global.stage.connect('after-update', () => {
            global.stage.disconnect(this._afterUpdate);
            this._afterUpdate = 0;
            this._update();
        });
    }

    _update() {
        const pid = this._pidAtPointer();
        if (pid === this._pid)
            return;
        this._pid = pid;
        this._send(pid, false);
    }

    // What takes the pointer's events there, as the shell's own pick sees
    // it: a window's surface, or the shell's panel, overview or a popup of
    // its own, which belong to no client.
    _pidAtPointer() {
        const [x, y] = global.get_pointer();
        let actor = global.stage.get_actor_at_pos(Clutter.PickMode.REACTIVE, x, y);
        while (actor && !(actor instanceof Meta.WindowActor))
            actor = actor.get_parent();
        if (!actor)
            return 0;
        const pid = actor.meta_window.get_pid();
        if (pid > 0)
            return pid;
        // An override-redirect window of no known process (an X11 toolkit's
        // shadow or drag icon) stands for nobody: the window under it does.
        return actor.meta_window.is_override_redirect() ? this._pidBelow(actor, x, y) : 0;
    }

    _pidBelow(above, x, y) {
        const actors = global.get_window_actors();
        for (let i = actors.indexOf(above) - 1; i >= 0; i--) {
            const window = actors[i].meta_window;
            if (!actors[i].visible || window.minimized || window.is_override_redirect())
                continue;
            const frame = window.get_frame_rect();
            if (x >= frame.x && x < frame.x + frame.width && y >= frame.y && y < frame.y + frame.height)
                return Math.max(window.get_pid(), 0);
        }
        return 0;
    }
}
