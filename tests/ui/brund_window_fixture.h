#pragma once

// The program's main window on a state machine over the Brund family as the
// program registers it (BrundFamilyFixture): the catalog filled with the
// shipped firmware, the machine over it and the window on the machine, driven
// through the widgets' object names. Its users link quu_startup,
// quu_test_brund_accessory, quu_test_qyb and quu_test_app_fakes.

#include "support/app/brund_family_fixture.h"
#include "ui/main_window.h"
#include "ui/main_window_fixture.h"

#include <memory>

namespace quu::test {

class BrundWindowFixture : public BrundFamilyFixture, protected fwup::test::MainWindowDriver
{
protected:
    // Generous: a whole update takes about a second.
    static constexpr int kPageLimitMs = 20000;

    void TearDown() override
    {
        // The window first: it points at the machine and the catalog.
        window.reset();
        machine.reset();
        catalog.reset();
        BrundFamilyFixture::TearDown();
    }

    // The catalog of the shipped firmware, the machine over it and the window
    // on the machine (not yet shown; it has started the machine).
    void makeWindow()
    {
        catalog = openCatalog();
        machine = std::make_unique<fwup::FirmwareUpdateStateMachine>(catalog.get());
        window = std::make_unique<fwup::MainWindow>(machine.get(), catalog.get());
    }

    // Runs the event loop (the window ticks the machine) until that page shows.
    bool waitForPage(const QString &name) const
    {
        return processEventsUntil([&] { return page() == name; }, kPageLimitMs);
    }

    std::unique_ptr<fwup::FilesystemFirmwareCatalog> catalog;
    std::unique_ptr<fwup::FirmwareUpdateStateMachine> machine;
};

} // namespace quu::test
