// The part both of the extension's formats share that follows the modifiers:
// tells Brisko whether Shift, Control, Alt or Super is held or latched, as the
// shell's own keyboard state has it, each time that changes, so that a scroll
// with a modifier held passes to the window even where Brisko cannot see the
// key (a native window in front, a virtual keyboard of the shell's own). The
// shell's keymap says when to look again: from GNOME 49 on it signals every
// change of the modifiers' state; before, only Caps and Num Lock's, and the
// reporter is not made. Caps and Num Lock are no modifiers held.
const MODIFIERS_HELD = Clutter.ModifierType.SHIFT_MASK | Clutter.ModifierType.CONTROL_MASK |
    Clutter.ModifierType.MOD1_MASK | Clutter.ModifierType.MOD4_MASK | Clutter.ModifierType.SUPER_MASK;
const MODIFIERS_SIGNALLED_SINCE = 49;

class ModifierReporter {
    // send(held, asked): the report; asked when Brisko asked for it.
    constructor(send) {
        this._send = send;
        this._keymap = null;
        this._changed = 0;
    }

    // Reports the current answer, then each change; again after disable().
    enable() {
        if (this._keymap)
            return;
        const backend = global.stage.get_context?.().get_backend() ?? Clutter.get_default_backend();
        this._keymap = backend.get_default_seat().get_keymap();
        this._changed = this._keymap.connect('state-changed', () => this._update());
        this._held = null;
        this._update();
    }

    disable() {
        if (this._keymap)
            this._keymap.disconnect(this._changed);
        this._keymap = null;
        this._changed = 0;
    }

    // Sends the current answer, whether it changed or not.
    report(asked) {
        this._held = this._heldNow();
        this._send(this._held, asked);
    }

    _update() {
        const held = this._heldNow();
        if (held === this._held)
            return;
        this._held = held;
        this._send(held, false);
    }

    // The seat's state, which the keymap's signal follows.
    _heldNow() {
        const [, , mask] = global.get_pointer();
        return (mask & MODIFIERS_HELD) !== 0;
    }
}
