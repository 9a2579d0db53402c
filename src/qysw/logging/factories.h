#pragma once

#include "qysw/logging/formatter.h"
#include "qysw/logging/sink.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qysw::logging {

// No sink factory is registered under the name; what() is the name.
class UnknownSinkException : public std::logic_error
{
public:
    explicit UnknownSinkException(const std::string &name) : std::logic_error(name) {}
};

// No formatter factory is registered under the name; what() is the name.
class UnknownFormatterException : public std::logic_error
{
public:
    explicit UnknownFormatterException(const std::string &name) : std::logic_error(name) {}
};

// Makes a formatter and a sink with the factories registered under the two
// names, joins them and appends the formatter to the output list. Both live
// until the end of the process. Throws UnknownFormatterException (tested
// first) or UnknownSinkException with the missing name; nothing changes then.
void add_sink(const std::string &formatterName, const std::string &formatterArgument,
              const std::string &sinkName, const std::string &sinkArgument);

namespace detail {

// A sink factory that registers itself under its name for as long as it
// lives; a later factory of the same name replaces it.
class ManagedSinkFactory
{
public:
    // Throws std::logic_error for a null name; nothing is registered then.
    explicit ManagedSinkFactory(const char *name);
    ManagedSinkFactory(const ManagedSinkFactory &) = delete;
    ManagedSinkFactory &operator=(const ManagedSinkFactory &) = delete;

    // A new sink; the argument is the one given to add_sink.
    virtual std::unique_ptr<Sink> create(const std::string &argument) = 0;
    // Unregisters the factory unless a later one has taken its name.
    virtual ~ManagedSinkFactory();
};

// The same for formatters.
class ManagedFormatterFactory
{
public:
    // Throws std::logic_error for a null name; nothing is registered then.
    explicit ManagedFormatterFactory(const char *name);
    ManagedFormatterFactory(const ManagedFormatterFactory &) = delete;
    ManagedFormatterFactory &operator=(const ManagedFormatterFactory &) = delete;

    virtual std::unique_ptr<Formatter> create(const std::string &argument) = 0;
    virtual ~ManagedFormatterFactory();
};

// The registries by name; they do not own the factories.
std::map<std::string, ManagedSinkFactory *> &sink_factories();
std::map<std::string, ManagedFormatterFactory *> &formatter_factories();

// What add_sink has made, kept alive here and destroyed at process exit, the
// formatters before the sinks they write to (members end in reverse order).
struct MadeOutputs
{
    std::vector<std::unique_ptr<Sink>> sinks;
    std::vector<std::unique_ptr<Formatter>> formatters;
};
MadeOutputs &made_outputs();

} // namespace detail

} // namespace qysw::logging
