// The legacy detector updater and its engine against the simulated legacy
// device, found again by the HID locator and the test identifier over the
// generic Corble identifier: which component a job is for and what is refused,
// the settings store leading on to the put whatever its outcome, the check
// after the update, and the whole road through the real state machine, from
// an early failure and from an INCOMPLETE into the continuation.

#include "app/firmware_update_state_machine.h"
#include "core/global_registry.h"
#include "device/identify/detector_identifier.h"
#include "device/locate/detector_locator.h"
#include "device/locate/hid_detector_locator.h"
#include "firmware/legacy_system_update.h"
#include "support/app/state_machine_fakes.h"
#include "support/legacy_device/test_legacy_extractor.h"
#include "support/legacy_device/test_legacy_identifier.h"
#include "support/qt_printers.h"
#include "support/registry_guard.h"
#include "update/corble_wqu_detector_updater.h"
#include "update/legacy_corble_wqu_detector_updater.h"
#include "update/legacy_update_test_support.h"

#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace quu::test;
using fwup::ComponentVersions;
using fwup::LegacyCorbleWquDetectorUpdater;
using fwup::UpdaterStatus;
using fwup::Version;
using fwup::VersionRange;
using State = fwup::FirmwareUpdateStateMachine::State;

// The type every updater in these tests is built for unless told otherwise, and the type a device
// may turn out to be once the new firmware runs.
constexpr fwup::DetectorType kGuessedType = fwup::VORANTE12;
constexpr fwup::DetectorType kOtherType = fwup::VORANTE16;
// registerIdentifier compares the device's current version with kNewVersion, so a device still at
// 1.5.0 passes for the "before" kind and one at 2.0.0 for the "after" kind.
const Version kDeviceVersion(1, 5, 0);
const Version kNewVersion(2, 0, 0);
// SetUp makes the simulated device come back under this path after every restart, so any step
// after a restart must find it here.
const QString kNewPath = QStringLiteral("/dev/hidraw-legacy1");

// chooseLegacyComponent looks only at keys 0 and 1 and picks one only when exactly one of them
// holds a version other than 0.0.0. For example, {0: 1.2.3, 1: 0.0.0} gives 0. Both valid, both
// 0.0.0, no entries, or only other keys (2 and 10) give no choice.
TEST(LegacyComponentChoice, OnlyOneOfTheTwoComponentsMayHaveAValidVersion)
{
    struct Case
    {
        const char *name;
        ComponentVersions versions;
        std::optional<int> component;
    };
    const Case cases[] = {
        {"key 0 only", {{0, Version(1, 2, 3)}, {1, Version(0, 0, 0)}}, 0},
        {"key 1 only", {{1, Version(2, 0, 0)}}, 1},
        {"0.0.1 counts as valid", {{0, Version(0, 0, 1)}}, 0},
        {"0.1.0 under key 1", {{0, Version()}, {1, Version(0, 1, 0)}}, 1},
        {"both valid", {{0, Version(1, 0, 0)}, {1, Version(1, 0, 0)}}, std::nullopt},
        {"both 0.0.0", {{0, Version()}, {1, Version()}}, std::nullopt},
        {"no versions", {}, std::nullopt},
        {"other keys only", {{2, Version(1, 0, 0)}, {10, Version(3, 0, 0)}}, std::nullopt},
    };
    // The case name goes into each failure message, so a failing row can be told apart from the
    // others.
    for (const Case &c : cases)
        EXPECT_EQ(fwup::chooseLegacyComponent(c.versions), c.component) << c.name;
}

// What one updater said, in order: "progress 0 0", "progress 1 40",
// "finished 2".
struct UpdaterLog
{
    // The lambdas have no context object, so they stay connected for the updater's whole life and
    // write into this log whenever it emits.
    explicit UpdaterLog(fwup::DetectorUpdater &updater)
    {
        QObject::connect(&updater, &fwup::DetectorUpdater::updateProgress, [this](bool determinate, int percent) {
            // The flag is printed as 0 or 1, so "progress 1 40" means determinate at 40 percent
            // and "progress 0 0" means indeterminate.
            events.push_back(QStringLiteral("progress %1 %2").arg(int(determinate)).arg(percent));
        });
        QObject::connect(&updater, &fwup::DetectorUpdater::finished, [this](UpdaterStatus status) {
            events.push_back(QStringLiteral("finished %1").arg(int(status)));
            // Statuses are kept apart from the text so that waitForFinished can poll for a
            // finished, and tests can compare statuses without parsing strings.
            statuses.push_back(status);
        });
    }

    QStringList events;
    std::vector<UpdaterStatus> statuses;
};

// An identifier that finds a system of another serial number anywhere.
class StrangerIdentifier : public fwup::DetectorIdentifier
{
public:
    // Whatever the location, it answers with a system of serial "stranger" carrying kNewVersion in
    // component 0. When registered ahead of the real identifier, it is the first answer the check
    // after the update gets.
    std::unique_ptr<fwup::ISystemIdentity> identify(const QString &location) override
    {
        asked.push_back(location);
        fwup::LegacySystemIdentity::Modules modules;
        modules[0] = fwup::WquComponentIdentity{kNewVersion, QStringLiteral("stranger"), 4, std::nullopt};
        return std::make_unique<fwup::LegacySystemIdentity>(modules, kGuessedType, false, QStringLiteral("stranger"),
                                                            0, nullptr);
    }

    QStringList asked;
};

// An identifier that finds nothing.
class SilentIdentifier : public fwup::DetectorIdentifier
{
public:
    std::unique_ptr<fwup::ISystemIdentity> identify(const QString &location) override
    {
        // The location is still recorded, so a test can show the check asked here at the new path
        // before moving on to the next identifier.
        asked.push_back(location);
        return nullptr;
    }

    QStringList asked;
};

// Finds a copy of one system at one location without asking any device.
class PaperLegacyIdentifier : public fwup::DetectorIdentifier
{
public:
    PaperLegacyIdentifier(QString location, std::unique_ptr<fwup::ISystemIdentity> system)
        : location_(std::move(location))
        , system_(std::move(system))
    {
    }

    std::unique_ptr<fwup::ISystemIdentity> identify(const QString &location) override
    {
        // Each match hands out a fresh clone, so every caller owns its own identity. Any other
        // location gets null.
        return location == location_ ? system_->clone() : nullptr;
    }

private:
    QString location_;
    std::unique_ptr<fwup::ISystemIdentity> system_;
};

// The test identifier, except that the updated device (version 2.0.0) is
// found once, by the relocation, and then no more, so that nothing answers
// the check after the update.
class UpdatedDeviceVanishes : public fwup::DetectorIdentifier
{
public:
    std::unique_ptr<fwup::ISystemIdentity> identify(const QString &location) override
    {
        std::unique_ptr<fwup::ISystemIdentity> found = inner_.identify(location);
        // foundUpdated_ is post-incremented, so the first sighting of 2.0.0 sees 0 and is returned
        // (the relocation), while every later one sees 1 or more and gets null. Sightings at the
        // old version always pass through.
        if (found && found->components().value(0) == kNewVersion && foundUpdated_++ > 0)
            return nullptr;
        return found;
    }

private:
    TestLegacyIdentifier inner_{kGuessedType};
    int foundUpdated_ = 0;
};

// The simulated legacy device with the HID locator and an identifier over the
// generic Corble identifier registered; the device comes back from every
// restart under a new path.
class LegacyUpdaterTest : public LegacyDeviceTest
{
protected:
    void SetUp() override
    {
        LegacyDeviceTest::SetUp();
        // An ASSERT in SetUp ends the test before it runs, so no test writes into a temporary
        // directory that does not exist.
        ASSERT_TRUE(files_.isValid());
        // The HID locator is keyed to the simulator's vendor and product ids, so the device is
        // found through the same path a real one would be.
        fwup::addToGlobalRegistry<fwup::DetectorLocator, fwup::HidDetectorLocator>(
            SimulatedLegacyDevice::kVendorId, SimulatedLegacyDevice::kProductId,
            fwup::HidDetectorLocator::AccessCheck());
        device->setPathAfterRestart(kNewPath.toStdString());
        // A 3000-byte image file serves as the firmware that every update in this file puts.
        firmwarePath = writeImage(files_.filePath("firmware.bin"), imageBytes(3000));
    }

    // The test identifier, registered after any given before it; before the
    // update the device passes for `before`, after it for `after`.
    QSharedPointer<TestLegacyIdentifier> registerIdentifier(TestLegacyIdentifier::Kind before = {kGuessedType, false},
                                                            TestLegacyIdentifier::Kind after = {kGuessedType, false})
    {
        auto identifier = fwup::addToGlobalRegistry<fwup::DetectorIdentifier, TestLegacyIdentifier>(kGuessedType);
        identifier->setKindByVersion(
            [before, after](const Version &version) { return version == kNewVersion ? after : before; });
        return identifier;
    }

    std::unique_ptr<LegacyCorbleWquDetectorUpdater> makeUpdater(fwup::SettingsRecordFormatTable formats = {},
                                                                bool speculativeUpdatesAllowed = false,
                                                                fwup::DetectorType type = kGuessedType)
    {
        // Built with the given format table, which is empty by default so nothing needs storing.
        // Speculative updates are refused unless asked for, and the short file-put timeout and
        // fast legacy timings keep the tests quick.
        return std::make_unique<LegacyCorbleWquDetectorUpdater>(type, kBootloaderType, kApplicationType,
                                                                std::move(formats), kFastFilePutTimeoutMs,
                                                                speculativeUpdatesAllowed, fastLegacyTimings());
    }

    // The device as an identification before the update describes it, with
    // component 0 (and component 1 when asked).
    std::unique_ptr<fwup::LegacySystemIdentity> identity(bool speculative = false, bool component0 = true,
                                                         bool component1 = false) const
    {
        fwup::LegacySystemIdentity::Modules modules;
        // Both components, when present, share this version and serial. The speculative flag is
        // carried into the system identity itself.
        const fwup::WquComponentIdentity component{kDeviceVersion, device->serialNumberText(), 4, std::nullopt};
        if (component0)
            modules[0] = component;
        if (component1)
            modules[1] = component;
        return std::make_unique<fwup::LegacySystemIdentity>(modules, kGuessedType, speculative,
                                                            device->serialNumberText(), 0, nullptr);
    }

    fwup::LegacySystemUpdate update(const ComponentVersions &versions = {{0, kNewVersion}}) const
    {
        // The default maps key 0 to 2.0.0, which chooseLegacyComponent turns into component 0.
        return fwup::LegacySystemUpdate(firmwarePath, versions);
    }

    // Waits for the job's finished, then a little longer to show that nothing
    // more comes.
    static void waitForFinished(const UpdaterLog &log)
    {
        // This gives up after 15 seconds. The extra 50 ms of events lets a second finished or a
        // late progress show up in the log, where the exact comparisons would catch it.
        processEventsUntil([&] { return !log.statuses.empty(); }, 15000);
        runEventsFor(50);
    }

    RegistriesGuard<fwup::DetectorLocator, fwup::DetectorIdentifier, fwup::DetectorReadinessChecker,
                    fwup::RemoteFirmwareLocator, fwup::FirmwareVersionChecker, fwup::DetectorVersionChecker,
                    fwup::FirmwareImageExtractor, fwup::DetectorUpdater>
        registries_;
    QString firmwarePath;

private:
    QTemporaryDir files_;
};

// Each refused job makes startUpdate return false and emit no finished. Component-choice problems
// log the choice warning, mismatched type, identity or update kind are refused silently, and only
// the missing file gets as far as the first progress event.
TEST_F(LegacyUpdaterTest, RefusesJobsItCannotDoWithoutFinished)
{
    registerIdentifier();
    const QString warning = QString::fromLatin1(fwup::kLegacyComponentChoiceWarning);
    // An identity of a different system class, used to show the legacy updater will not take it.
    const fwup::BrundSystemIdentity accessory(kDeviceVersion, 4, device->serialNumberText(), kGuessedType, true);
    const std::unique_ptr<fwup::LegacySystemIdentity> ofAnotherType = [this] {
        fwup::LegacySystemIdentity::Modules modules;
        modules[0] = fwup::WquComponentIdentity{kDeviceVersion, device->serialNumberText(), 4, std::nullopt};
        return std::make_unique<fwup::LegacySystemIdentity>(modules, kOtherType, false, device->serialNumberText(), 0,
                                                            nullptr);
    }();
    const FakeSystemUpdate notLegacy;
    struct Case
    {
        const char *name;
        const fwup::ISystemIdentity &identity;
        const fwup::ISystemUpdate &update;
        QStringList warnings;
        QStringList events;
    };
    const auto ordinary = identity();
    // This identity has only component 1, while the default update chooses key 0, so the chosen
    // component is absent.
    const auto onlyComponent1 = identity(false, false, true);
    const auto missingFile = fwup::LegacySystemUpdate(firmwarePath + ".missing", {{0, kNewVersion}});
    const auto bothValid = update({{0, kNewVersion}, {1, kNewVersion}});
    const auto noneValid = update({{0, Version()}, {1, Version()}});
    const auto forKey0 = update();
    const Case cases[] = {
        {"another detector type", *ofAnotherType, forKey0, {}, {}},
        {"not a legacy identity", accessory, forKey0, {}, {}},
        {"not a legacy update", *ordinary, notLegacy, {}, {}},
        {"both versions valid", *ordinary, bothValid, {warning}, {}},
        {"no version valid", *ordinary, noneValid, {warning}, {}},
        {"chosen component absent", *onlyComponent1, forKey0, {warning}, {}},
        {"firmware file missing",
         *ordinary,
         missingFile,
         {R"(Caught request to perform update with non-existant firmware: ")" + firmwarePath + R"(.missing")"},
         {"progress 0 0"}},
    };
    for (const Case &c : cases) {
        auto updater = makeUpdater();
        UpdaterLog log(*updater);
        // A fresh capture per case, so each case's warnings are compared on their own.
        LogCapture messages;

        EXPECT_FALSE(updater->startUpdate(c.identity, device->location(), c.update)) << c.name;
        // Queued signals are given time to arrive, so a late finished would still fail the case.
        runEventsFor(30);

        EXPECT_EQ(messages.warnings(), c.warnings) << c.name;
        EXPECT_EQ(log.events, c.events) << c.name;
    }
    // Checked once after all cases: every refusal happens before any request reaches the device.
    EXPECT_TRUE(device->requests().empty()) << "no refused job talks to the device";
}

// The device is updated for real in every case, and the status then follows from the first
// identifier that answers at the new path. A speculative job with speculative updates allowed
// turns a type change into INCOMPLETE, a type change is FAILED otherwise, a null answer is
// skipped, and a foreign system answering first means FAILED.
TEST_F(LegacyUpdaterTest, TheCheckAfterTheUpdateDecidesTheStatusByTheFirstIdentifierThatAnswers)
{
    enum class Before { NONE, SILENT, STRANGER };
    struct Case
    {
        const char *name;
        bool speculative;
        bool allowed;
        fwup::DetectorType foundType;
        Before before;
        UpdaterStatus status;
        const char *message;
    };
    const Case cases[] = {
        {"same type", false, false, kGuessedType, Before::NONE, UpdaterStatus::SUCCESS, nullptr},
        {"speculative and allowed", true, true, kOtherType, Before::NONE, UpdaterStatus::INCOMPLETE,
         "Looks like the previous update was a speculative update, entering"},
        {"speculative, not allowed", true, false, kOtherType, Before::NONE, UpdaterStatus::FAILED,
         R"(Looking for "VORANTE12" but found "VORANTE16")"},
        {"allowed, not speculative", false, true, kOtherType, Before::NONE, UpdaterStatus::FAILED,
         R"(Looking for "VORANTE12" but found "VORANTE16")"},
        {"an identifier that finds nothing is passed over", false, false, kGuessedType, Before::SILENT,
         UpdaterStatus::SUCCESS, nullptr},
        {"another system answers first", false, false, kGuessedType, Before::STRANGER, UpdaterStatus::FAILED,
         "After the update we found a system that isn't the same physical system."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Identifiers from the previous case are dropped, so only this case's order counts.
        fwup::globalRegistry<fwup::DetectorIdentifier>().clear();
        QSharedPointer<SilentIdentifier> silent;
        QSharedPointer<StrangerIdentifier> stranger;
        if (c.before == Before::SILENT)
            silent = fwup::addToGlobalRegistry<fwup::DetectorIdentifier, SilentIdentifier>();
        if (c.before == Before::STRANGER)
            stranger = fwup::addToGlobalRegistry<fwup::DetectorIdentifier, StrangerIdentifier>();
        // This is registered after any silent or stranger identifier, so those are asked first.
        registerIdentifier({kGuessedType, c.speculative}, {c.foundType, false});
        // The previous case left the device at kNewPath. Plugging it back elsewhere makes this
        // case's restart move it to kNewPath again.
        device->unplug();
        device->plugBack("/dev/hidraw-legacy0");
        // The simulator counts puts across all cases, so each case checks for exactly one more.
        const int putsBefore = static_cast<int>(device->completedPuts(SimulatedLegacyDevice::kFirmwareFileId).size());
        auto updater = makeUpdater({}, c.allowed);
        UpdaterLog log(*updater);
        LogCapture messages;
        const auto job = identity(c.speculative);

        ASSERT_TRUE(updater->startUpdate(*job, device->location(), update()));
        waitForFinished(log);

        EXPECT_EQ(log.statuses, std::vector<UpdaterStatus>{c.status});
        ASSERT_GE(log.events.size(), 3);
        EXPECT_EQ(log.events.front(), "progress 0 0");
        EXPECT_TRUE(log.events.contains("progress 1 100")) << log.events.join(", ").toStdString();
        // Every run ends with an indeterminate 100 and then the finished, whatever the status.
        EXPECT_EQ(log.events.mid(log.events.size() - 2),
                  (QStringList{"progress 0 100", QStringLiteral("finished %1").arg(int(c.status))}));
        EXPECT_EQ(static_cast<int>(device->completedPuts(SimulatedLegacyDevice::kFirmwareFileId).size()),
                  putsBefore + 1);
        if (c.message) {
            EXPECT_TRUE(messages.contains(c.message)) << messages.joined().toStdString();
        }
        if (silent) {
            // The silent identifier must have been asked at the HID location built from the new
            // path, which shows the check looked where the device came back.
            EXPECT_TRUE(silent->asked.contains("HID::0x2b5d::0x10a7::" + kNewPath));
        }
    }
}

// Only UpdatedDeviceVanishes is registered. The relocation after the put still finds the device,
// but the check after it finds nothing, which ends in FAILED with a warning.
TEST_F(LegacyUpdaterTest, NoIdentifierAnsweringAfterTheUpdateEndsFailed)
{
    fwup::addToGlobalRegistry<fwup::DetectorIdentifier, UpdatedDeviceVanishes>();
    auto updater = makeUpdater();
    UpdaterLog log(*updater);
    LogCapture messages;
    const auto job = identity();

    ASSERT_TRUE(updater->startUpdate(*job, device->location(), update()));
    waitForFinished(log);

    EXPECT_EQ(log.statuses, std::vector<UpdaterStatus>{UpdaterStatus::FAILED});
    EXPECT_EQ(log.events.mid(log.events.size() - 2), (QStringList{"progress 0 100", "finished 2"}));
    EXPECT_TRUE(messages.contains(QtWarningMsg, "After the update no system answered at"));
}

TEST_F(LegacyUpdaterTest, TheJobKeepsItsOwnCopyOfTheIdentity)
{
    registerIdentifier();
    auto updater = makeUpdater();
    UpdaterLog log(*updater);
    auto job = identity();

    // The updater is handed a reference only, so resetting the job afterwards shows it runs from
    // its own clone.
    ASSERT_TRUE(updater->startUpdate(*job, device->location(), update()));
    // As the state machine's abort would.
    job.reset();
    waitForFinished(log);

    EXPECT_EQ(log.statuses, std::vector<UpdaterStatus>{UpdaterStatus::SUCCESS});
}

// The status does not depend on the store. A scripted error leaves no record and logs a warning,
// yet the put still happens and the job still succeeds.
TEST_F(LegacyUpdaterTest, AFailedSettingsStoreIsLoggedAndThePutGoesOn)
{
    registerIdentifier();
    // 1.5.0 keeps format 3, 2.0.0 an older one: the record must be stored first.
    auto updater = makeUpdater({{VersionRange{Version(1, 0, 0), Version(1, 9, 255)}, 3}});
    device->script(MessageId::STORE_USER_SETTINGS_RECORD, SimulatedCorbleDevice::Answer::ERROR);
    UpdaterLog log(*updater);
    LogCapture messages;
    const auto job = identity();

    ASSERT_TRUE(updater->startUpdate(*job, device->location(), update()));
    waitForFinished(log);

    // At least one store was asked for, so the empty record list comes from the scripted error and
    // not from a skipped step.
    EXPECT_GE(device->requestCount(MessageId::STORE_USER_SETTINGS_RECORD), 1);
    EXPECT_TRUE(device->storedRecords().empty());
    EXPECT_TRUE(
        messages.contains(QtWarningMsg, "Failed to store the user-settings record; putting the firmware all the same"));
    EXPECT_EQ(device->completedPuts(SimulatedLegacyDevice::kFirmwareFileId).size(), 1u);
    EXPECT_EQ(log.statuses, std::vector<UpdaterStatus>{UpdaterStatus::SUCCESS});
}

// Starting in the bootloader makes the storer restart the device, which moves it to kNewPath. The
// put must then use that path, shown by exactly one completed put and a success.
TEST_F(LegacyUpdaterTest, ThePutStartsWhereTheStorerFoundTheDeviceAfterItsRestart)
{
    registerIdentifier();
    // In its bootloader the device cannot store: the storer restarts it into
    // its application, and it comes back under the new path.
    device->setMode(SimulatedLegacyDevice::Mode::BOOTLOADER);
    auto updater = makeUpdater({{VersionRange{Version(1, 0, 0), Version(1, 9, 255)}, 3}});
    UpdaterLog log(*updater);
    LogCapture messages;
    const auto job = identity();

    ASSERT_TRUE(updater->startUpdate(*job, device->location(), update()));
    waitForFinished(log);

    EXPECT_EQ(device->storedRecords().size(), 1u);
    EXPECT_EQ(device->completedPuts(SimulatedLegacyDevice::kFirmwareFileId).size(), 1u);
    EXPECT_EQ(log.statuses, std::vector<UpdaterStatus>{UpdaterStatus::SUCCESS}) << messages.joined().toStdString();
}

TEST_F(LegacyUpdaterTest, ThePutStartsAtTheNewPathAlsoWhenTheDeviceStayedInItsBootloader)
{
    registerIdentifier();
    // The restart into the application brings the bootloader back, under the
    // new path: nothing can be stored, and the put goes there.
    device->setMode(SimulatedLegacyDevice::Mode::BOOTLOADER);
    // Every restart now lands in the bootloader again.
    device->setStaysInBootloader(true);
    auto updater = makeUpdater({{VersionRange{Version(1, 0, 0), Version(1, 9, 255)}, 3}});
    UpdaterLog log(*updater);
    const auto job = identity();

    ASSERT_TRUE(updater->startUpdate(*job, device->location(), update()));
    waitForFinished(log);

    // The store cannot happen, but the put still completes at the new path.
    EXPECT_TRUE(device->storedRecords().empty());
    EXPECT_EQ(device->completedPuts(SimulatedLegacyDevice::kFirmwareFileId).size(), 1u);
    // The device never starts its application again.
    EXPECT_EQ(log.statuses, std::vector<UpdaterStatus>{UpdaterStatus::FAILED});
}

// The real state machine over the legacy updater: the catalog lists one
// firmware for whatever system it is asked about, the test extractor makes
// a legacy update of it, and a timer ticks the machine as the window does.
class LegacyUpdateThroughTheMachineTest : public LegacyUpdaterTest
{
protected:
    // The catalog entry maps key 0 to 2.0.0, and the test extractor is registered here. A 5 ms
    // timer drives tick in place of a window.
    void SetUp() override
    {
        LegacyUpdaterTest::SetUp();
        catalog.listed.push_back({firmwarePath, {{0, kNewVersion}}});
        fwup::addToGlobalRegistry<fwup::FirmwareImageExtractor, TestLegacyExtractor>();
        QObject::connect(&ticker, &QTimer::timeout, &machine, &fwup::FirmwareUpdateStateMachine::tick);
        ticker.start(5);
    }

    void registerUpdater(fwup::DetectorType type, bool speculativeUpdatesAllowed)
    {
        // The registry holds shared pointers, so the unique pointer is released into one that the
        // registry then owns.
        fwup::globalRegistry<fwup::DetectorUpdater>().append(
            QSharedPointer<LegacyCorbleWquDetectorUpdater>(makeUpdater({}, speculativeUpdatesAllowed, type).release()));
    }

    bool runUntilState(State state, int timeoutMs = 15000)
    {
        // Returns false if the state is not reached within the timeout, which callers turn into a
        // failed ASSERT.
        return processEventsUntil([&] { return machine.state() == state; }, timeoutMs);
    }

    FakeCatalog catalog;
    // Members are built in declaration order: the catalog exists before the machine takes its
    // address, and the machine exists before the state log attaches to it.
    fwup::FirmwareUpdateStateMachine machine{&catalog};
    StateSignalLog states{machine};
    QTimer ticker;
};

TEST_F(LegacyUpdateThroughTheMachineTest, AFailureFromInsideStartUpdateStillEndsTheInstallation)
{
    // A system at a location no connection can be built for: nothing needs
    // storing and the put fails at once, while the machine is still offering
    // the job.
    const QString nowhere = QStringLiteral("NONE::legacy");
    // The HID locator is removed, so the fake locator's single location is the only place a system
    // can be found.
    fwup::globalRegistry<fwup::DetectorLocator>().clear();
    fwup::addToGlobalRegistry<fwup::DetectorLocator, FakeLocator>()->locations = {nowhere};
    fwup::addToGlobalRegistry<fwup::DetectorIdentifier, PaperLegacyIdentifier>(nowhere, identity());
    registerUpdater(kGuessedType, false);
    machine.start();
    ASSERT_TRUE(runUntilState(State::AWAIT_FIRMWARE_SELECTION));
    // The ticker is stopped, so the single tick below is what carries the selection into the
    // installation, and the failure from inside startUpdate happens within it.
    ticker.stop();
    ASSERT_TRUE(machine.selectLatestFirmware());
    // Capturing starts only after selection, so only messages from the installation attempt are
    // checked.
    LogCapture messages;
    machine.tick();

    ASSERT_TRUE(runUntilState(State::FAILED, 2000))
        << fwup::FirmwareUpdateStateMachine::stateName(machine.state()).toStdString();
    const std::vector<State> changes = states.changes();
    ASSERT_GE(changes.size(), 2u);
    // The last change is FAILED, and the one before must be INSTALLING_FIRMWARE, which shows the
    // machine entered installation before ending.
    EXPECT_EQ(changes[changes.size() - 2], State::INSTALLING_FIRMWARE);
    // The final progress the machine holds is the updater's closing indeterminate 100, even though
    // the job failed.
    EXPECT_EQ(machine.installDeterminate(), false);
    EXPECT_EQ(machine.installPercent(), 100);
    EXPECT_TRUE(messages.contains("Failed to establish connection to")) << messages.joined().toStdString();
}

TEST_F(LegacyUpdateThroughTheMachineTest, AnIncompleteUpdateContinuesOnceTheDeviceIsFoundUnderItsNewPath)
{
    // Before the update the device passes for a guessed type; the firmware
    // makes it show its real one, which another updater takes on.
    registerIdentifier({kGuessedType, true}, {kOtherType, false});
    // The first updater allows speculative updates, so its job ends INCOMPLETE. The second takes
    // the device once it reports kOtherType.
    registerUpdater(kGuessedType, true);
    registerUpdater(kOtherType, false);
    machine.start();
    ASSERT_TRUE(runUntilState(State::AWAIT_FIRMWARE_SELECTION));
    ASSERT_TRUE(machine.selectLatestFirmware());

    ASSERT_TRUE(runUntilState(State::SUCCEEDED)) << fwup::FirmwareUpdateStateMachine::stateName(machine.state()).toStdString();

    const std::vector<State> changes = states.changes();
    const std::vector<State> expected{State::EXTRACTING_FIRMWARE, State::INSTALLING_FIRMWARE,
                                      State::CONTINUING_INCOMPLETE_UPDATE, State::INSTALLING_FIRMWARE,
                                      State::SUCCEEDED};
    ASSERT_GE(changes.size(), expected.size());
    // Only the tail is compared, since the changes before extraction depend on timing.
    // Installation happens twice, with the continuation in between.
    EXPECT_EQ(std::vector<State>(changes.end() - static_cast<std::ptrdiff_t>(expected.size()), changes.end()),
              expected);
    // One put per installation, two in all.
    EXPECT_EQ(device->completedPuts(SimulatedLegacyDevice::kFirmwareFileId).size(), 2u);
    ASSERT_TRUE(machine.identity());
    // The machine's final identity is the one found after the first update, of the real type.
    EXPECT_EQ(machine.identity()->detectorType(), kOtherType);
}

} // namespace
