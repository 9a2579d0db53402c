#pragma once

#include "app/firmware_update_state_machine.h"
#include "core/global_registry.h"
#include "device/identify/detector_identifier.h"
#include "device/locate/detector_locator.h"
#include "firmware/firmware_catalog.h"
#include "ui/main_window.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace fwup::test {

// A catalog with nothing in it; the window only hands it on.
class EmptyCatalog : public FirmwareCatalog
{
public:
    bool addOrUpdateFirmware(const IFirmwareCatalogFile &) override { return false; }
    std::vector<std::unique_ptr<const IFirmwareCatalogFile>> findFirmware(const ISystemIdentity &) const override
    {
        return {};
    }
};

// A window on a machine whose locator and identifier registries are empty, so
// its first tick fails the search with "System Error".
class MainWindowTest : public ::testing::Test
{
protected:
    GlobalRegistrySnapshot<DetectorLocator> locators;
    GlobalRegistrySnapshot<DetectorIdentifier> identifiers;
    EmptyCatalog catalog;
    FirmwareUpdateStateMachine machine{&catalog};
    std::unique_ptr<MainWindow> window;

    void SetUp() override
    {
        globalRegistry<DetectorLocator>().clear();
        globalRegistry<DetectorIdentifier>().clear();
        window = std::make_unique<MainWindow>(&machine, &catalog);
    }

    template <typename Widget = QWidget>
    Widget *child(const char *name) const
    {
        return window->findChild<Widget *>(QLatin1String(name));
    }
    QLabel *label(const char *name) const { return child<QLabel>(name); }
};

} // namespace fwup::test
