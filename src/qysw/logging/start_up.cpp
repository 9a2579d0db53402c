// The library's static start-up: registers its own module and the "console"
// sink factory before main. Nothing refers to this unit, so the library must
// be linked whole (see the folder's CMakeLists.txt).

#include "qysw/logging/console_sink.h"
#include "qysw/logging/factories.h"
#include "qysw/logging/logging.h"

#include <iostream>

namespace qysw::logging {

namespace {

// Makes a console sink; the argument is not used.
class ConsoleSinkFactory : public detail::ManagedSinkFactory
{
public:
    ConsoleSinkFactory() : ManagedSinkFactory("console") {}

    std::unique_ptr<Sink> create(const std::string &) override { return std::make_unique<ConsoleSink>(); }
};

struct LoggingModuleRegistration
{
    LoggingModuleRegistration() { detail::set_logging_module_id(register_module("logging")); }
};

// Constructed in this order, destroyed in reverse at exit.
const std::ios_base::Init g_standardStreams;
const LoggingModuleRegistration g_loggingModule;
ConsoleSinkFactory g_consoleSinkFactory;

} // namespace

} // namespace qysw::logging
