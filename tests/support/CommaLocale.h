#pragma once

#include <clocale>
#include <string>

// Puts the whole process under a German locale, which writes a decimal comma,
// for as long as it lives: what Qt does at start-up for a user whose desktop is
// set to German. A test checks active() and fails when the machine lacks the
// locale (scripts/install-deps.sh generates it), rather than passing unchecked.
//
// Threading: setlocale is process-wide; make one before starting threads that
// format numbers, and let it go after they have stopped.
class CommaLocale {
public:
    static constexpr const char* name = "de_DE.UTF-8";

    CommaLocale()
        : previous(std::setlocale(LC_ALL, nullptr))
        , active_(std::setlocale(LC_ALL, name) != nullptr && std::localeconv()->decimal_point == std::string(","))
    {
    }
    ~CommaLocale() { std::setlocale(LC_ALL, previous.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool active() const { return active_; }

private:
    const std::string previous;
    const bool active_;
};
