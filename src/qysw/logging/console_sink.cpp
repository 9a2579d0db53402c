/*
 * Writes each log text to standard output as one line, flushed at once, with a mutex serializing
 * the writers.
 */
#include "qysw/logging/console_sink.h"

#include <iostream>

namespace qysw::logging {

const char *ConsoleSink::name() const
{
    return "console";
}

void ConsoleSink::write(const std::string &text)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.put('\n');
    std::cout.flush();
}

} // namespace qysw::logging
