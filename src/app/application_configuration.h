#pragma once

#include <QDir>
#include <QUrl>

namespace fwup {

// The start-up values handed to every application initialiser.
struct ApplicationConfiguration
{
    // The per-user data folder of the run.
    QDir dataDir;
    // The update service address (setting "update_server").
    QUrl updateServerUrl;
    // Selects the first of the two sets of firmware block keys.
    bool primaryKeySet = true;
};

} // namespace fwup
