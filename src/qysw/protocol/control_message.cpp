/*
 * Maps mode and error enumerators to fixed names for log lines, and gives a marker string to any
 * value outside each enumeration.
 */
#include "qysw/protocol/control_message.h"

namespace qysw::corble::control {

const char *modeName(Mode mode)
{
    switch (mode) {
    case Mode::GET:
        return "GET";
    case Mode::SET:
        return "SET";
    case Mode::INF:
        return "INF";
    case Mode::ERR:
        return "ERR";
    }
    // Only a Mode holding a value outside 0 to 3 reaches here.
    return "?INVALID_CONTROL_MODE?";
}

const char *corbleErrorName(CorbleError error)
{
    static constexpr const char *kNames[] = {
        "NONE",     "UNKNOWN_FRAME_TYPE", "PARAMETER", "LENGTH",    "UNAUTHORISED",         "NOT_OPEN",
        "TX",       "TIMEOUT",            "FAILED",    "UNHANDLED", "UNSUPPORTED_OPERATION",
    };
    // The enumerators run from 0 to 10 without gaps, so the value indexes the table directly, and
    // 11 or above gets the marker.
    const auto index = static_cast<std::size_t>(error);
    return index < std::size(kNames) ? kNames[index] : "?INVALID_CORBLE_ERROR?";
}

} // namespace qysw::corble::control
