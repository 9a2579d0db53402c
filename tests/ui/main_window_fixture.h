#pragma once

#include "app/firmware_update_state_machine.h"
#include "support/app/state_machine_fakes.h"
#include "support/registry_guard.h"
#include "ui/main_window.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace fwup::test {

// A window on a machine whose registries are empty, so its first tick fails
// the search with "System Error". The catalog holds nothing; the window only
// hands it on.
class MainWindowTest : public ::testing::Test
{
protected:
    quu::test::RegistryGuard registries;
    quu::test::FakeCatalog catalog;
    FirmwareUpdateStateMachine machine{&catalog};
    std::unique_ptr<MainWindow> window;

    void SetUp() override { window = std::make_unique<MainWindow>(&machine, &catalog); }

    template <typename Widget = QWidget>
    Widget *child(const char *name) const
    {
        return window->findChild<Widget *>(QLatin1String(name));
    }
    QLabel *label(const char *name) const { return child<QLabel>(name); }
};

} // namespace fwup::test
