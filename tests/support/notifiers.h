#pragma once

// Notifiers for the protocol library's buffers, codecs and endpoints in tests.

#include "qysw/protocol/notifier.h"

#include <cstdint>
#include <vector>

namespace quu::test {

// Notifier whose reports change nothing, for buffers a test fills or reads.
class IgnoringNotifier : public qysw::corble::Notifier
{
public:
    void notifyError(Category, std::uint8_t) override {}
    void notifyEvent(Category, std::uint8_t, std::uint32_t) override {}
};

// Notifier that remembers every report, in order.
class RecordingNotifier : public qysw::corble::Notifier
{
public:
    struct Report
    {
        bool isError;
        Category category;
        std::uint8_t code;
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

} // namespace quu::test
