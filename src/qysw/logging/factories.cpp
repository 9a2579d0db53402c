#include "qysw/logging/factories.h"

namespace qysw::logging {

namespace detail {

namespace {

// The registry entry of the name now points to the factory, replacing any
// earlier one.
template <typename Factory>
void register_factory(std::map<std::string, Factory *> &registry, const char *name, Factory *factory)
{
    if (!name)
        throw std::logic_error("Factory name is nullptr");
    registry[name] = factory;
}

// Erases the first entry, in name order, that points to the factory.
template <typename Factory>
void unregister_factory(std::map<std::string, Factory *> &registry, const Factory *factory)
{
    for (auto it = registry.begin(); it != registry.end(); ++it) {
        if (it->second == factory) {
            registry.erase(it);
            return;
        }
    }
}

} // namespace

ManagedSinkFactory::ManagedSinkFactory(const char *name)
{
    register_factory(sink_factories(), name, this);
}

ManagedSinkFactory::~ManagedSinkFactory()
{
    unregister_factory(sink_factories(), this);
}

ManagedFormatterFactory::ManagedFormatterFactory(const char *name)
{
    register_factory(formatter_factories(), name, this);
}

ManagedFormatterFactory::~ManagedFormatterFactory()
{
    unregister_factory(formatter_factories(), this);
}

std::map<std::string, ManagedSinkFactory *> &sink_factories()
{
    static std::map<std::string, ManagedSinkFactory *> factories;
    return factories;
}

std::map<std::string, ManagedFormatterFactory *> &formatter_factories()
{
    static std::map<std::string, ManagedFormatterFactory *> factories;
    return factories;
}

MadeOutputs &made_outputs()
{
    // The output list must outlive what is kept here: a formatter leaves it
    // when destroyed. Touching it first makes it end after this store.
    output_groups();
    static MadeOutputs outputs;
    return outputs;
}

} // namespace detail

void add_sink(const std::string &formatterName, const std::string &formatterArgument,
              const std::string &sinkName, const std::string &sinkArgument)
{
    const auto formatterFactory = detail::formatter_factories().find(formatterName);
    if (formatterFactory == detail::formatter_factories().end())
        throw UnknownFormatterException(formatterName);
    const auto sinkFactory = detail::sink_factories().find(sinkName);
    if (sinkFactory == detail::sink_factories().end())
        throw UnknownSinkException(sinkName);

    std::unique_ptr<Formatter> formatter = formatterFactory->second->create(formatterArgument);
    std::unique_ptr<Sink> sink = sinkFactory->second->create(sinkArgument);
    auto &made = detail::made_outputs();
    made.formatters.reserve(made.formatters.size() + 1);
    made.sinks.reserve(made.sinks.size() + 1);

    formatter->add_sink(sink.get());
    add_output_group(formatter.get());
    made.sinks.push_back(std::move(sink));
    made.formatters.push_back(std::move(formatter));
}

} // namespace qysw::logging
