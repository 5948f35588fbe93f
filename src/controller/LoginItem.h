#pragma once

#include <string_view>

// Launching Brisko when the user logs in. The desktop keeps the registration;
// nothing is cached here.
//
// Threading: main thread only; the calls are synchronous.
class LoginItem {
public:
    // What a start at login passes on the command line, so that Brisko starts
    // quietly: the user did not ask for its panel then.
    static constexpr std::string_view launchArgument = "--login";

    virtual ~LoginItem() = default;

    // Registers (true) or removes (false) this program. A failure writes
    // "Brisko: login item change failed: " and the reason to the log and
    // nothing else.
    virtual void set(bool on) = 0;
    // Whether this program is registered and not switched off by the user.
    virtual bool isEnabled() = 0;
};
