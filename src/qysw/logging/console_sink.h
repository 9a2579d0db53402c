#pragma once

#include "qysw/logging/sink.h"

#include <mutex>

namespace qysw::logging {

// Writes each text as one line on standard output; its mutex keeps the lines
// of several threads from interleaving.
class ConsoleSink : public Sink
{
public:
    // Gives "console".
    const char *name() const override;
    // Writes the text, a line feed, and flushes. Throws std::system_error when
    // the mutex cannot be locked; a failing standard output sets the stream's
    // error state (and throws if the stream was told to).
    void write(const std::string &text) override;

private:
    std::mutex mutex_;
};

} // namespace qysw::logging
