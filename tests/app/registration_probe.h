#pragma once

#include "app/application_configuration.h"

#include <QDir>

#include <cstddef>

// A component that a self-registering probe unit puts into its own registry from
// a static initialiser, with the position of its application initialiser. No
// test refers to a symbol of that unit, so only whole linking keeps it.
struct RegistrationProbe
{
    explicit RegistrationProbe(std::size_t index) : initialiserIndex(index) {}

    // Position of the probe's initialiser in the initialiser list.
    std::size_t initialiserIndex;
    // What the initialiser was given, once it ran.
    bool initialised = false;
    QDir dataDir;
};
