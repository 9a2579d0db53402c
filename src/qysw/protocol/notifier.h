#pragma once

#include <cstdint>

namespace qysw::corble {

// Diagnostics sink handed to every buffer, codec and endpoint call; reports
// change nothing in the caller's behaviour.
class Notifier
{
public:
    // Who raised a report.
    enum Category : std::uint8_t {
        BUFFER = 0,
        ENDPOINT = 1,
        CODEC = 2,
        PORTAL = 3,
    };

    virtual ~Notifier() = default;

    // Something went wrong; code is specific to the category.
    virtual void notifyError(Category category, std::uint8_t code) = 0;

    // Something happened `count` times (every caller passes 1).
    virtual void notifyEvent(Category category, std::uint8_t code, std::uint32_t count) = 0;
};

} // namespace qysw::corble
