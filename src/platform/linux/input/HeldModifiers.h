#pragma once

// Whether Shift, Control, Alt or Super is held, as one witness tells it (the
// display's keyboard state, the modifier service, or a choice between them).
//
// Threading: held() is asked on the tap thread per scroll event; it answers
// from what it knows, or within a short bound, never allocating or logging.
// tells() may be asked on any thread.
class HeldModifiers {
public:
    virtual ~HeldModifiers() = default;

    virtual bool held() = 0;
    // Whether the witness can tell at all now (its display connected, its
    // service answering); while it cannot, held() says nothing worth asking.
    virtual bool tells() const = 0;
};
