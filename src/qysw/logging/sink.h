#pragma once

#include <string>

namespace qysw::logging {

// Destination of formatted log text.
class Sink
{
public:
    virtual ~Sink() = default;
    // The sink's name; never null.
    virtual const char *name() const = 0;
    // Writes one formatted entry (or a formatter's header).
    virtual void write(const std::string &text) = 0;
};

} // namespace qysw::logging
