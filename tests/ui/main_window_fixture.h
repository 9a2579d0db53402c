#pragma once

#include "app/firmware_update_state_machine.h"
#include "core/system_identity.h"
#include "support/app/state_machine_fakes.h"
#include "support/registry_guard.h"
#include "ui/custom_event_dispatcher.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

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

// Any identified system, as a test describes it.
class TestIdentity : public ISystemIdentity
{
public:
    TestIdentity(ComponentVersions components, DetectorType type, std::optional<bool> valid)
        : components_(std::move(components)), type_(type), valid_(valid)
    {
    }

    ComponentVersions components() const override { return components_; }
    DetectorType detectorType() const override { return type_; }
    QString serialNumber() const override { return QStringLiteral("TEST-0001"); }
    bool isSameSystem(const ISystemIdentity &other) const override { return other.serialNumber() == serialNumber(); }
    std::optional<bool> upgradeableComponentsValid() const override { return valid_; }
    std::unique_ptr<ISystemIdentity> clone() const override { return std::make_unique<TestIdentity>(*this); }
    bool equals(const ISystemIdentity &other) const override
    {
        return other.components() == components_ && other.detectorType() == type_ &&
               other.upgradeableComponentsValid() == valid_;
    }

private:
    ComponentVersions components_;
    DetectorType type_;
    std::optional<bool> valid_;
};

// A window made by the test, reached through its widgets' object names, with
// the event dispatcher installed on the application as start-up installs it,
// so that presses reach the window as the user's do. The fixture deriving from
// this destroys the window before the machine and catalog it points at.
class MainWindowDriver
{
protected:
    MainWindowDriver()
    {
        qApp->installEventFilter(CustomEventDispatcher::instance());
        // Closing the window under test must not end the tests' event loops.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }

    ~MainWindowDriver()
    {
        window.reset();
        qApp->removeEventFilter(CustomEventDispatcher::instance());
        QGuiApplication::setQuitOnLastWindowClosed(true);
    }

    MainWindowDriver(const MainWindowDriver &) = delete;
    MainWindowDriver &operator=(const MainWindowDriver &) = delete;

    template <typename Widget = QWidget>
    Widget *child(const char *name) const
    {
        Widget *widget = window->findChild<Widget *>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString text(const char *name) const { return child<QLabel>(name)->text(); }
    // Whether the widget is shown within its page (the window itself may be hidden).
    bool shown(const char *name) const { return !child(name)->isHidden(); }
    QStackedWidget *pages() const { return child<QStackedWidget>("stackedWidget"); }
    QString page() const { return pages()->currentWidget()->objectName(); }
    bool moreOptionsShown() const { return shown("moreOptionsButtonLabel"); }

    // A press on a label or a click on a button, delivered as the user's would be.
    void press(const char *name) const { QTest::mouseClick(child(name), Qt::LeftButton); }

    std::unique_ptr<MainWindow> window;
};

// The real state machine with fake components in the global registries and a
// window made by open() once the test has registered what it needs. The
// machine is driven by tick(); the window's own timer may tick it as well,
// which changes nothing a test has not already brought about.
class MainWindowFlowTest : public ::testing::Test, protected MainWindowDriver
{
protected:
    using Machine = FirmwareUpdateStateMachine;

    static constexpr const char *kLocation = "HID::0x2b5d::0x1032::/dev/hidraw0";

    MainWindowFlowTest()
    {
        locator = addToGlobalRegistry<DetectorLocator, quu::test::FakeLocator>();
        identifier = addToGlobalRegistry<DetectorIdentifier, quu::test::FakeIdentifier>();
        using Mode = quu::test::FakeExtractor::Mode;
        extractor = addToGlobalRegistry<FirmwareImageExtractor, quu::test::FakeExtractor>(Mode::Provide);
        updater = addToGlobalRegistry<DetectorUpdater, quu::test::FakeUpdater>(true);
    }

    // Before the machine and catalog it points at.
    ~MainWindowFlowTest() override { window.reset(); }

    void open() { window = std::make_unique<MainWindow>(&machine, &catalog); }

    // Makes location identify as a system with these versions, type and validity.
    void place(const QString &location, const ComponentVersions &installed, DetectorType type = BRUND_MODEL_2,
               std::optional<bool> valid = true)
    {
        quu::test::FakeIdentifier::System system;
        system.serial = QStringLiteral("TEST-0001");
        system.type = type;
        system.identity = std::make_shared<TestIdentity>(installed, type, valid);
        identifier->systems.insert(location, system);
    }

    // That system as the only one connected, at location, and one tick.
    void plug(const ComponentVersions &installed, DetectorType type = BRUND_MODEL_2, std::optional<bool> valid = true,
              const QString &location = QString::fromLatin1(kLocation))
    {
        place(location, installed, type, valid);
        locator->locations = {location};
        machine.tick();
    }

    void unplug()
    {
        locator->locations.clear();
        machine.tick();
    }

    // Local firmware in the catalog, at a path named after its position.
    void offer(const ComponentVersions &versions)
    {
        catalog.listed.push_back({QStringLiteral("/catalog/%1").arg(catalog.listed.size()), versions});
    }

    quu::test::RegistryGuard registries;
    quu::test::FakeCatalog catalog;
    Machine machine{&catalog, std::make_shared<quu::test::ManualClock>()};
    QSharedPointer<quu::test::FakeLocator> locator;
    QSharedPointer<quu::test::FakeIdentifier> identifier;
    QSharedPointer<quu::test::FakeExtractor> extractor;
    QSharedPointer<quu::test::FakeUpdater> updater;
};

} // namespace fwup::test
