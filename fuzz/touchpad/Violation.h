#pragma once

// Ends the run on something the forwarder did that the desktop cannot take,
// saying what; libFuzzer keeps the input that led to it.
[[noreturn]] void violation(const char* format, ...) __attribute__((format(printf, 1, 2)));
