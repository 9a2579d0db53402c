#pragma once

// Every global registry the program reads, saved and emptied for one test.

#include "app/detector_readiness_checker.h"
#include "core/global_registry.h"
#include "device/link/connection_mechanism_factory.h"
#include "device/login/corble_password_generator.h"
#include "device/identify/detector_identifier.h"
#include "device/locate/detector_locator.h"
#include "firmware/catalog_manager.h"
#include "firmware/detector_version_checker.h"
#include "firmware/firmware_image_extractor.h"
#include "firmware/firmware_version_checker.h"
#include "firmware/remote_firmware_locator.h"
#include "update/detector_updater.h"
#include "update/firmware_file_parser.h"

#include <tuple>

namespace quu::test {

// Saves the registries of Interfaces when made, empties them, and puts the
// saved lists back when destroyed.
template <typename... Interfaces>
class RegistriesGuard
{
public:
    RegistriesGuard() { (fwup::globalRegistry<Interfaces>().clear(), ...); }

    RegistriesGuard(const RegistriesGuard &) = delete;
    RegistriesGuard &operator=(const RegistriesGuard &) = delete;

private:
    // Made before the constructor's body empties the registries.
    std::tuple<fwup::GlobalRegistrySnapshot<Interfaces>...> snapshots_;
};

// All twelve global registries the program reads, saved and emptied, so a test
// registers exactly what it needs and leaves no trace. Header-only: a test
// needs the registries' headers, not their libraries.
using RegistryGuard =
    RegistriesGuard<fwup::DetectorLocator, fwup::DetectorIdentifier, fwup::ConnectionMechanismFactory,
                    fwup::CorblePasswordGenerator, fwup::DetectorReadinessChecker, fwup::RemoteFirmwareLocator,
                    fwup::FirmwareVersionChecker, fwup::DetectorVersionChecker, fwup::ICatalogManager,
                    fwup::FirmwareFileParser, fwup::FirmwareImageExtractor, fwup::DetectorUpdater>;

} // namespace quu::test
