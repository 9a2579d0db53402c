#pragma once

// Every global registry the program reads, saved and emptied for one test.

#include "app/detector_readiness_checker.h"
#include "core/global_registry.h"
#include "device/connection_mechanism_factory.h"
#include "device/corble_password_generator.h"
#include "device/detector_identifier.h"
#include "device/detector_locator.h"
#include "firmware/catalog_manager.h"
#include "firmware/detector_version_checker.h"
#include "firmware/firmware_image_extractor.h"
#include "firmware/firmware_version_checker.h"
#include "firmware/remote_firmware_locator.h"
#include "update/detector_updater.h"
#include "update/firmware_file_parser.h"

namespace quu::test {

// Saves all twelve global registries when made, empties them, and puts the
// saved lists back when destroyed, so a test registers exactly what it needs
// and leaves no trace. Header-only: a test needs the registries' headers, not
// their libraries.
class RegistryGuard
{
public:
    RegistryGuard()
    {
        fwup::globalRegistry<fwup::DetectorLocator>().clear();
        fwup::globalRegistry<fwup::DetectorIdentifier>().clear();
        fwup::globalRegistry<fwup::ConnectionMechanismFactory>().clear();
        fwup::globalRegistry<fwup::CorblePasswordGenerator>().clear();
        fwup::globalRegistry<fwup::DetectorReadinessChecker>().clear();
        fwup::globalRegistry<fwup::RemoteFirmwareLocator>().clear();
        fwup::globalRegistry<fwup::FirmwareVersionChecker>().clear();
        fwup::globalRegistry<fwup::DetectorVersionChecker>().clear();
        fwup::globalRegistry<fwup::ICatalogManager>().clear();
        fwup::globalRegistry<fwup::FirmwareFileParser>().clear();
        fwup::globalRegistry<fwup::FirmwareImageExtractor>().clear();
        fwup::globalRegistry<fwup::DetectorUpdater>().clear();
    }

    RegistryGuard(const RegistryGuard &) = delete;
    RegistryGuard &operator=(const RegistryGuard &) = delete;

private:
    fwup::GlobalRegistrySnapshot<fwup::DetectorLocator> locators_;
    fwup::GlobalRegistrySnapshot<fwup::DetectorIdentifier> identifiers_;
    fwup::GlobalRegistrySnapshot<fwup::ConnectionMechanismFactory> connectionFactories_;
    fwup::GlobalRegistrySnapshot<fwup::CorblePasswordGenerator> passwordGenerators_;
    fwup::GlobalRegistrySnapshot<fwup::DetectorReadinessChecker> readinessCheckers_;
    fwup::GlobalRegistrySnapshot<fwup::RemoteFirmwareLocator> remoteLocators_;
    fwup::GlobalRegistrySnapshot<fwup::FirmwareVersionChecker> firmwareCheckers_;
    fwup::GlobalRegistrySnapshot<fwup::DetectorVersionChecker> detectorCheckers_;
    fwup::GlobalRegistrySnapshot<fwup::ICatalogManager> catalogManagers_;
    fwup::GlobalRegistrySnapshot<fwup::FirmwareFileParser> parsers_;
    fwup::GlobalRegistrySnapshot<fwup::FirmwareImageExtractor> extractors_;
    fwup::GlobalRegistrySnapshot<fwup::DetectorUpdater> updaters_;
};

} // namespace quu::test
