#include "Violation.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void violation(const char* format, ...)
{
    std::fputs("touchpad_forwarder_fuzz: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    std::abort();
}
