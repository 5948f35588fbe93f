#pragma once

// Whether Brisko may read and inject input, and the ways to grant it. On Linux:
// /dev/uinput writable and the wheel devices readable; in tests a double.
//
// Threading: main thread only.
class InputAccess {
public:
    virtual ~InputAccess() = default;

    virtual bool isTrusted() = 0;
    // Asks the system to grant access ("Allow Access…"); the answer arrives
    // through the next isTrusted().
    virtual void requestAccess() = 0;
    // Shows the user how to grant access by hand ("Open Settings").
    virtual void openAccessSettings() = 0;
};
