#pragma once

// Notifiers for the protocol library's buffers, codecs and endpoints, and an
// observer of its control centre, in tests.

#include "qysw/protocol/control_centre.h"
#include "qysw/protocol/notifier.h"

#include <cstdint>
#include <string>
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

// Observer of a control centre that writes every call as one line
// ("replaced 6 20", "badChannel 9", "unhandled 0 82", "malformed") and keeps
// the ids of the messages nobody took.
class RecordingObserver : public qysw::corble::ControlCentre::Observer
{
public:
    void handlerReplaced(std::uint8_t channel, std::uint16_t id) override
    {
        log.push_back("replaced " + std::to_string(channel) + " " + std::to_string(id));
    }
    void badChannel(std::uint8_t channel) override { log.push_back("badChannel " + std::to_string(channel)); }
    void unhandledMessage(std::uint8_t channel, std::uint16_t id) override
    {
        log.push_back("unhandled " + std::to_string(channel) + " " + std::to_string(id));
        unhandled.push_back(id);
    }
    void malformedMessage() override { log.push_back("malformed"); }

    std::vector<std::string> log;
    std::vector<std::uint16_t> unhandled;
};

} // namespace quu::test
