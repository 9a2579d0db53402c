#pragma once

#include "app/application_configuration.h"

#include <functional>
#include <vector>

namespace fwup {

// A function that plugs a product family's components into the global
// registries, given the start-up configuration.
using ApplicationInitialiser = std::function<void(const ApplicationConfiguration &)>;

// The initialisers added so far, in the order they were added. Created on first
// use; start-up runs them once.
std::vector<ApplicationInitialiser> &applicationInitialisers();

// Appends a copy of initialiser to the list. Meant for static initialisers,
// before main runs.
void addApplicationInitialiser(const ApplicationInitialiser &initialiser);

// Calls visitor once for every initialiser, in the order they were added.
// Throws std::bad_function_call when visitor is empty.
void runApplicationInitialisers(const std::function<void(const ApplicationInitialiser &)> &visitor);

// Adds an initialiser when constructed; a family unit defines one at namespace
// scope so that its initialiser is listed before main runs. The library holding
// such a unit must be linked whole (quu_mark_whole_archive).
struct ApplicationInitialiserRegistration
{
    explicit ApplicationInitialiserRegistration(const ApplicationInitialiser &initialiser)
    {
        addApplicationInitialiser(initialiser);
    }
};

} // namespace fwup
