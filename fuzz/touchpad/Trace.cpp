#include "Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

bool tracing()
{
    static const bool on = std::getenv("BRISKO_FUZZ_TRACE") != nullptr;
    return on;
}

} // namespace

const char* Trace::name(std::uint16_t type, std::uint16_t code)
{
    switch (type) {
    case EV_SYN:
        return code == SYN_REPORT ? "SYN_REPORT" : code == SYN_DROPPED ? "SYN_DROPPED" : "EV_SYN";
    case EV_MSC:
        return "MSC_TIMESTAMP";
    case EV_KEY:
        switch (code) {
        case BTN_LEFT:
            return "BTN_LEFT";
        case BTN_TOUCH:
            return "BTN_TOUCH";
        case BTN_TOOL_FINGER:
            return "BTN_TOOL_FINGER";
        case BTN_TOOL_DOUBLETAP:
            return "BTN_TOOL_DOUBLETAP";
        case BTN_TOOL_TRIPLETAP:
            return "BTN_TOOL_TRIPLETAP";
        case BTN_TOOL_QUADTAP:
            return "BTN_TOOL_QUADTAP";
        case BTN_TOOL_QUINTTAP:
            return "BTN_TOOL_QUINTTAP";
        default:
            return "EV_KEY";
        }
    case EV_ABS:
        switch (code) {
        case ABS_X:
            return "ABS_X";
        case ABS_Y:
            return "ABS_Y";
        case ABS_MT_SLOT:
            return "ABS_MT_SLOT";
        case ABS_MT_TRACKING_ID:
            return "ABS_MT_TRACKING_ID";
        case ABS_MT_POSITION_X:
            return "ABS_MT_POSITION_X";
        case ABS_MT_POSITION_Y:
            return "ABS_MT_POSITION_Y";
        default:
            return "EV_ABS";
        }
    default:
        return "?";
    }
}

void Trace::event(const char* side, const input_event& event)
{
    if (!tracing())
        return;
    if (event.type == EV_SYN)
        std::fprintf(stderr, "%s %ld.%06ld %s\n", side, static_cast<long>(event.input_event_sec),
                     static_cast<long>(event.input_event_usec), name(event.type, event.code));
    else
        std::fprintf(stderr, "%s   %s %d\n", side, name(event.type, event.code), event.value);
}

void Trace::note(const char* format, ...)
{
    if (!tracing())
        return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
}
