#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace qysw::logging {

class LogEntry;
class Sink;

// Turns an entry into one text and writes it to each of its sinks; does not
// own the sinks. A formatter leaves the output list when it is destroyed.
class Formatter
{
public:
    Formatter() = default;
    Formatter(const Formatter &) = delete;
    Formatter &operator=(const Formatter &) = delete;
    virtual ~Formatter();

    // Lets a formatter push out text it holds back; the library never calls it.
    virtual void flush() {}
    // The text for one entry. Runs inside the destruction of the entry.
    virtual std::string format(const LogEntry &entry) = 0;
    // Text written once to every sink as it is added; null for none.
    virtual const char *header() const { return nullptr; }

    // Formats the entry and writes the text to every sink, front to back.
    void output(const LogEntry &entry);
    // Appends a sink not yet present and writes the header to it; a sink
    // already present is left alone with a warning.
    void add_sink(Sink *sink);
    // Removes the sink, moving the last sink into its place; false when the
    // sink is not present.
    bool remove_sink(Sink *sink);
    std::size_t sink_count() const { return sinks_.size(); }

private:
    std::deque<Sink *> sinks_;
};

// The output list: formatters in the order appended, one possibly several
// times; it does not own them.
std::vector<Formatter *> &output_groups();
// Appends the formatter at the back, without a test for duplicates.
void add_output_group(Formatter *formatter);
// Removes every occurrence of the formatter; the others keep their order.
void remove_output_group(Formatter *formatter);

namespace detail {

// Hands an ending entry to every formatter of the output list, front to back.
void deliver(const LogEntry &entry);

} // namespace detail

} // namespace qysw::logging
