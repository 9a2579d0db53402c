// A unit that registers itself from static initialisers only, the way a
// product family does.

#include "app/application_initialisers.h"
#include "core/global_registry.h"
#include "registration_probe.h"

namespace {

void initialiseProbe(const fwup::ApplicationConfiguration &configuration)
{
    for (const auto &probe : fwup::globalRegistry<RegistrationProbe>()) {
        probe->initialised = true;
        probe->dataDir = configuration.dataDir;
    }
}

struct ProbeRegistration
{
    ProbeRegistration()
    {
        fwup::addToGlobalRegistry<RegistrationProbe, RegistrationProbe>(fwup::applicationInitialisers().size());
        fwup::addApplicationInitialiser(&initialiseProbe);
    }
};

const ProbeRegistration registration;

} // namespace
