/*
 * An entry's destructor calls deliver, which walks the output list of formatters; each formatter
 * formats the entry once and writes the text to its own sinks. A formatter removes itself from the
 * list when destroyed, so the list never names a dead one.
 */
#include "qysw/logging/formatter.h"

#include "qysw/logging/logging.h"
#include "qysw/logging/sink.h"

#include <algorithm>

namespace qysw::logging {

Formatter::~Formatter()
{
    remove_output_group(this);
}

void Formatter::output(const LogEntry &entry)
{
    // Formatted once, the same text going to every sink.
    const std::string text = format(entry);
    for (Sink *sink : sinks_)
        sink->write(text);
}

void Formatter::add_sink(Sink *sink)
{
    if (std::find(sinks_.begin(), sinks_.end(), sink) != sinks_.end()) {
        detail::write_report(Level::WARN, __LINE__, "Attempt to add sink that has already been added");
        return;
    }
    sinks_.push_back(sink);
    if (const char *text = header())
        sink->write(text);
}

bool Formatter::remove_sink(Sink *sink)
{
    const auto found = std::find(sinks_.begin(), sinks_.end(), sink);
    if (found == sinks_.end())
        return false;
    *found = sinks_.back();
    sinks_.pop_back();
    return true;
}

std::vector<Formatter *> &output_groups()
{
    static std::vector<Formatter *> groups;
    return groups;
}

void add_output_group(Formatter *formatter)
{
    output_groups().push_back(formatter);
}

void remove_output_group(Formatter *formatter)
{
    auto &groups = output_groups();
    groups.erase(std::remove(groups.begin(), groups.end(), formatter), groups.end());
}

namespace detail {

void deliver(const LogEntry &entry)
{
    // By index: a sink may append to the list while it is walked.
    auto &groups = output_groups();
    for (std::size_t i = 0; i < groups.size(); ++i)
        groups[i]->output(entry);
}

} // namespace detail

} // namespace qysw::logging

