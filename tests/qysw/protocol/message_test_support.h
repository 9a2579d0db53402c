/*
 * Shared helpers for the message-layer tests: a Notifier that logs each error or event as a
 * Report, and conversion between space-separated hex text and byte vectors. Because hex and toHex
 * use the same format, tests can compare frames as toHex strings, and a failed comparison prints
 * readable bytes.
 */
#pragma once

// Small helpers shared by the message-layer tests.

#include "qysw/protocol/notifier.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace quu::test {

// Notifier that remembers every report, in order.
class RecordingNotifier : public qysw::corble::Notifier
{
public:
    struct Report
    {
        bool isError;
        Category category;
        std::uint8_t code;
        // All three fields are compared. notifyEvent drops the 32-bit value, so two reports that
        // differ only in that value compare equal.
        bool operator==(const Report &other) const
        {
            return isError == other.isError && category == other.category && code == other.code;
        }
    };

    void notifyError(Category category, std::uint8_t code) override { reports.push_back({true, category, code}); }
    void notifyEvent(Category category, std::uint8_t code, std::uint32_t) override
    {
        reports.push_back({false, category, code});
    }

    std::vector<Report> reports;
};

using Bytes = std::vector<std::uint8_t>;

// "02 00 14" -> {0x02, 0x00, 0x14}
inline Bytes hex(const std::string &text)
{
    Bytes out;
    std::istringstream in(text);
    unsigned value = 0;
    // Reading stops at the first token that is not hex. A value above 0xFF is reduced to its low
    // byte by the cast.
    while (in >> std::hex >> value)
        out.push_back(static_cast<std::uint8_t>(value));
    return out;
}

inline std::string toHex(const Bytes &bytes)
{
    std::string out;
    static const char kDigits[] = "0123456789ABCDEF";
    // The output is uppercase digit pairs separated by single spaces, for example {0x01, 0xAB}
    // becomes "01 AB", the same form hex() reads.
    for (const std::uint8_t b : bytes) {
        if (!out.empty())
            out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

} // namespace quu::test
