// States, start, tick and the detector search of the firmware-update state machine.

#include "app/state_machine_fixture.h"

#include <QVariant>

#include <stdexcept>

namespace quu::test {
namespace {

using Machine = fwup::FirmwareUpdateStateMachine;

// Every value from 0 to 11 has its own name and display name. Anything beyond 11, up to
// 0xFFFFFFFF, gets the invalid placeholders.
TEST(FirmwareUpdateStateNames, NameAndDisplayNameOfEveryStateAndOfInvalidValues)
{
    struct Row
    {
        unsigned int value;
        const char *name;
        const char *displayName;
    };
    const Row rows[] = {
        {0, "IDLE", "Idle"},
        {1, "SEARCHING_FOR_DETECTOR", "Searching For Detector"},
        {2, "MULTIPLE_DETECTORS_FOUND", "Multiple Detectors Found"},
        {3, "SEARCHING_FOR_UPDATES", "Searching For Updates"},
        {4, "NO_UPDATES_AVAILABLE", "No Updates Available"},
        {5, "AWAIT_FIRMWARE_SELECTION", "Awaiting Firmware Selection"},
        {6, "DOWNLOADING_FIRMWARE", "Downloading Firmware"},
        {7, "EXTRACTING_FIRMWARE", "Extracting Firmware"},
        {8, "INSTALLING_FIRMWARE", "Installing Firmware"},
        {9, "SUCCEEDED", "Succeeded"},
        {10, "CONTINUING_INCOMPLETE_UPDATE", "Continuing Incomplete Update"},
        {11, "FAILED", "Failed"},
        {12, "?INVALID_STATE?", "Invalid Firmware Update State"},
        {0xFFFFFFFFu, "?INVALID_STATE?", "Invalid Firmware Update State"},
    };
    for (const Row &row : rows) {
        const auto state = static_cast<Machine::State>(row.value);
        EXPECT_EQ(Machine::stateName(state), QString::fromLatin1(row.name)) << row.value;
        EXPECT_EQ(Machine::stateDisplayName(state), QString::fromLatin1(row.displayName)) << row.value;
    }
    // State is four bytes wide, so the all-ones value in the table is a representable state.
    EXPECT_EQ(sizeof(Machine::State), 4u);
}

// AvailableFirmware and State are both registered metatypes, so they survive a round trip through
// QVariant.
TEST(FirmwareUpdateStateMetaTypes, StateAndAvailableFirmwareTravelInAVariant)
{
    Machine::AvailableFirmware firmware;
    firmware.versions = appVersions(3, 7, 1);
    firmware.needsDownload = true;
    firmware.downloadSize = 4096;
    const QVariant stored = QVariant::fromValue(firmware);
    ASSERT_TRUE(stored.canConvert<Machine::AvailableFirmware>());
    const auto back = stored.value<Machine::AvailableFirmware>();
    EXPECT_EQ(back.versions, firmware.versions);
    EXPECT_TRUE(back.needsDownload);
    EXPECT_EQ(back.downloadSize, 4096);

    // A default AvailableFirmware has empty versions, no download and size -1.
    const Machine::AvailableFirmware none;
    EXPECT_TRUE(none.versions.isEmpty());
    EXPECT_FALSE(none.needsDownload);
    EXPECT_EQ(none.downloadSize, -1);

    EXPECT_TRUE(QMetaType::fromType<Machine::State>().isValid());
    EXPECT_EQ(QVariant::fromValue(Machine::FAILED).value<Machine::State>(), Machine::FAILED);
}

using StateMachineStartTest = StateMachineTest;

// A transition emits three signals in order: the result with the state being left (0, IDLE), then
// entered with the new state, then changed.
TEST_F(StateMachineStartTest, StartFromIdleSignalsOkThenEnteredThenChanged)
{
    machine.start();
    EXPECT_EQ(machine.state(), Machine::SEARCHING_FOR_DETECTOR);
    EXPECT_EQ(signalLog.events, QStringList({"ok 0", "entered 1", "changed 1"}));
}

// With no identifier, start still succeeds and the failure comes on the next tick. The error is
// reported against SEARCHING_FOR_DETECTOR (1), and FAILED is entered with "System Error".
TEST_F(StateMachineStartTest, AFailureSignalsErrorThenEnteredWithTheReasonThenChanged)
{
    fwup::globalRegistry<fwup::DetectorIdentifier>().clear();
    machine.start();
    signalLog.clear();
    machine.tick();
    EXPECT_EQ(signalLog.events, QStringList({"error 1", "entered 11 System Error", "changed 11"}));
}

// start is ignored while searching, while installing and after success. Only the SUCCEEDED change
// reaches the log.
TEST_F(StateMachineStartTest, StartIsIgnoredWhileSearchingInstallingOrAfterSuccess)
{
    machine.start();
    signalLog.clear();
    machine.start();
    EXPECT_TRUE(signalLog.events.isEmpty());

    installLatest();
    signalLog.clear();
    machine.start();
    EXPECT_EQ(machine.state(), Machine::INSTALLING_FIRMWARE);

    emit updater->finished(fwup::UpdaterStatus::SUCCESS);
    ASSERT_EQ(machine.state(), Machine::SUCCEEDED);
    machine.start();
    EXPECT_EQ(machine.state(), Machine::SUCCEEDED);
    EXPECT_EQ(signalLog.changes(), std::vector<Machine::State>({Machine::SUCCEEDED}));
}

// Restarting from NO_UPDATES_AVAILABLE keeps the last location list. Ticks that see the same list
// therefore do not identify again, and the machine stays in SEARCHING_FOR_DETECTOR.
TEST_F(StateMachineStartTest, StartFromNoUpdatesKeepsTheLocationsSoTheSameSystemIsNotIdentifiedAgain)
{
    identifyOneSystem({});
    ASSERT_EQ(machine.state(), Machine::NO_UPDATES_AVAILABLE);
    ASSERT_EQ(identifier->calls, 1);

    machine.start();
    machine.tick();
    machine.tick();
    EXPECT_EQ(machine.state(), Machine::SEARCHING_FOR_DETECTOR);
    EXPECT_EQ(identifier->calls, 1);
}

// Restarting from FAILED forgets the last location list, so the same system is identified again
// and its candidates lead back to AWAIT_FIRMWARE_SELECTION.
TEST_F(StateMachineStartTest, StartFromFailedForgetsTheLocationsSoTheSameSystemIsIdentifiedAgain)
{
    extractor = fwup::addToGlobalRegistry<fwup::FirmwareImageExtractor, FakeExtractor>(FakeExtractor::Mode::Decline);
    identifyOneSystem({appVersions(2, 0, 0)});
    ASSERT_TRUE(machine.selectLatestFirmware());
    machine.tick();
    ASSERT_EQ(machine.state(), Machine::FAILED);
    ASSERT_EQ(identifier->calls, 1);

    machine.start();
    machine.tick();
    EXPECT_EQ(identifier->calls, 2);
    EXPECT_EQ(machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
}

using StateMachineRegistryTest = StateMachineTest;

// An empty locator or identifier registry fails the tick with System Error before any locator is
// called; counting->calls stays 0.
TEST_F(StateMachineRegistryTest, EmptyLocatorOrIdentifierRegistryFailsWithSystemErrorBeforeAnyLocatorIsAsked)
{
    struct Case
    {
        const char *name;
        bool locators;
        bool identifiers;
    };
    const Case cases[] = {{"both empty", false, false}, {"no identifier", true, false}, {"no locator", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RegistryGuard isolated;
        auto counting = QSharedPointer<FakeLocator>::create();
        counting->locations = QStringList{QString::fromLatin1(kFirstLocation)};
        if (c.locators)
            fwup::globalRegistry<fwup::DetectorLocator>().append(counting);
        if (c.identifiers)
            fwup::globalRegistry<fwup::DetectorIdentifier>().append(identifier);
        Machine fresh(&catalog, clock);
        StateSignalLog freshLog(fresh);
        fresh.start();
        fresh.tick();
        EXPECT_EQ(fresh.state(), Machine::FAILED);
        EXPECT_EQ(freshLog.lastMessage(), QStringLiteral("System Error"));
        EXPECT_TRUE(freshLog.events.contains(QStringLiteral("error 1")));
        EXPECT_EQ(counting->calls, 0);

        // A retry fails again on the next tick.
        fresh.start();
        fresh.tick();
        EXPECT_EQ(fresh.state(), Machine::FAILED);
    }
}

using DetectorSearchTest = StateMachineTest;

// The starting list is empty, so ticks that find nothing match it. The locator is asked on every
// tick, but nothing is identified or emitted.
TEST_F(DetectorSearchTest, NothingConnectedAtFirstEqualsTheEmptyStartListAndEmitsNothing)
{
    machine.start();
    signalLog.clear();
    machine.tick();
    machine.tick();
    EXPECT_EQ(locator->calls, 2);
    EXPECT_EQ(identifier->calls, 0);
    EXPECT_TRUE(signalLog.events.isEmpty());
    EXPECT_EQ(machine.state(), Machine::SEARCHING_FOR_DETECTOR);
}

// Identification runs once per location whenever the list differs from the previous one. Traced:
// {a,b} gives 2; unchanged stays 2; {b,a} adds 2 for 4; {b} gives 5; {c} gives 6; an empty list
// identifies nothing.
TEST_F(DetectorSearchTest, IdentifiesOnlyWhenTheLocationListChangesInLengthOrAtSomeIndex)
{
    const QString a = QString::fromLatin1(kFirstLocation);
    const QString b = QString::fromLatin1(kSecondLocation);
    const QString c = QString::fromLatin1(kThirdLocation);
    machine.start();
    struct Step
    {
        QStringList locations;
        int identifyCalls;
    };
    const Step steps[] = {
        {{a, b}, 2},    // changed: a new list
        {{a, b}, 2},    // unchanged
        {{b, a}, 4},    // the same texts in another order
        {{b}, 5},       // shorter
        {{c}, 6},       // another text, same length
        {{}, 6},        // empty: nothing to identify
        {{}, 6},        // empty again
    };
    for (const Step &step : steps) {
        plug(step.locations);
        machine.tick();
        EXPECT_EQ(identifier->calls, step.identifyCalls) << step.locations.join(QLatin1Char(',')).toStdString();
    }
}

// Locations from all locators are concatenated in registry order. Each location is then given to
// every identifier in registry order.
TEST_F(DetectorSearchTest, EveryIdentifierIsAskedForEveryLocationInListAndRegistryOrder)
{
    auto second = fwup::addToGlobalRegistry<fwup::DetectorIdentifier, FakeIdentifier>();
    auto secondLocator = fwup::addToGlobalRegistry<fwup::DetectorLocator, FakeLocator>();
    QStringList order;
    identifier->duringIdentify = [&order](const QString &location) { order.append("first " + location); };
    second->duringIdentify = [&order](const QString &location) { order.append("second " + location); };
    addSystem(QString::fromLatin1(kFirstLocation), QString::fromLatin1(kSerial));
    second->systems.insert(QString::fromLatin1(kSecondLocation), {QString::fromLatin1(kSerial)});
    plug({QString::fromLatin1(kFirstLocation)});
    secondLocator->locations = QStringList{QString::fromLatin1(kSecondLocation)};

    machine.start();
    machine.tick();

    const QString a = QString::fromLatin1(kFirstLocation);
    const QString b = QString::fromLatin1(kSecondLocation);
    // Each location yields the same serial from one of the identifiers, so a single system is
    // found. The empty catalog then gives NO_UPDATES_AVAILABLE.
    EXPECT_EQ(order, QStringList({"first " + a, "second " + a, "first " + b, "second " + b}));
    EXPECT_EQ(machine.state(), Machine::NO_UPDATES_AVAILABLE);
}

// The same serial at two locations counts as one system. The location listed first,
// kThirdLocation, is the one used for installing.
TEST_F(DetectorSearchTest, OneSystemSeenAtTwoLocationsCountsOnceAndIsFoundAtTheFirst)
{
    registerInstallers();
    catalog.listed.push_back({QStringLiteral("/catalog/0"), appVersions(2, 0, 0)});
    addSystem(QString::fromLatin1(kFirstLocation), QString::fromLatin1(kSerial));
    addSystem(QString::fromLatin1(kThirdLocation), QString::fromLatin1(kSerial));
    plug({QString::fromLatin1(kThirdLocation), QString::fromLatin1(kFirstLocation)});
    machine.start();
    machine.tick();
    EXPECT_EQ(identifier->calls, 2);
    ASSERT_EQ(machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
    ASSERT_TRUE(machine.selectLatestFirmware());
    machine.tick();
    ASSERT_EQ(machine.state(), Machine::INSTALLING_FIRMWARE);
    EXPECT_EQ(updater->offers.back().location, QString::fromLatin1(kThirdLocation));
    EXPECT_EQ(updater->offers.back().serial, QString::fromLatin1(kSerial));
}

// A second distinct serial ends the search at once: the third location is never identified, no
// identity is kept and the catalog is not searched.
TEST_F(DetectorSearchTest, ASecondDistinctSystemEndsTheSearchAtOnceWithNoIdentityKept)
{
    addSystem(QString::fromLatin1(kFirstLocation), QStringLiteral("QY26-A"));
    addSystem(QString::fromLatin1(kSecondLocation), QStringLiteral("QY26-B"));
    addSystem(QString::fromLatin1(kThirdLocation), QStringLiteral("QY26-C"));
    plug({QString::fromLatin1(kFirstLocation), QString::fromLatin1(kSecondLocation),
          QString::fromLatin1(kThirdLocation)});
    machine.start();
    machine.tick();

    EXPECT_EQ(machine.state(), Machine::MULTIPLE_DETECTORS_FOUND);
    EXPECT_EQ(machine.identity(), nullptr);
    EXPECT_EQ(identifier->identified,
              QStringList({QString::fromLatin1(kFirstLocation), QString::fromLatin1(kSecondLocation)}));
    EXPECT_EQ(catalog.finds, 0);

    // Unplugging one of them identifies the other and searches for its firmware.
    plug({QString::fromLatin1(kSecondLocation)});
    machine.tick();
    EXPECT_EQ(machine.state(), Machine::NO_UPDATES_AVAILABLE);
    ASSERT_NE(machine.identity(), nullptr);
    EXPECT_EQ(machine.identity()->serialNumber(), QStringLiteral("QY26-B"));
}

// An identity from an earlier search is cleared once two distinct systems are seen.
TEST_F(DetectorSearchTest, MultipleSystemsDropTheIdentityOfAnEarlierSearch)
{
    identifyOneSystem({});
    ASSERT_NE(machine.identity(), nullptr);
    addSystem(QString::fromLatin1(kSecondLocation), QStringLiteral("QY26-B"));
    plug({QString::fromLatin1(kFirstLocation), QString::fromLatin1(kSecondLocation)});
    machine.tick();
    EXPECT_EQ(machine.state(), Machine::MULTIPLE_DETECTORS_FOUND);
    EXPECT_EQ(machine.identity(), nullptr);
}

// The stateChanged handler records whether an identity exists at that moment. Listeners still see
// it during the change, and it is cleared only after the change.
TEST_F(DetectorSearchTest, UnpluggingWhileAwaitingSelectionSearchesAgainAndListenersStillSeeTheIdentity)
{
    identifyOneSystem({appVersions(2, 0, 0)});
    ASSERT_EQ(machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
    bool identitySeenOnChange = false;
    QObject::connect(&machine, &Machine::stateChanged, &machine,
                     [&](Machine::State) { identitySeenOnChange = machine.identity() != nullptr; });

    plug({});
    machine.tick();
    EXPECT_EQ(machine.state(), Machine::SEARCHING_FOR_DETECTOR);
    EXPECT_TRUE(identitySeenOnChange);
    EXPECT_EQ(machine.identity(), nullptr);

    plug({QString::fromLatin1(kFirstLocation)});
    machine.tick();
    EXPECT_EQ(machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
    EXPECT_NE(machine.identity(), nullptr);
}

// The same serial at a new location while awaiting a selection emits nothing. It keeps the same
// identity object, does not search the catalog again and leaves both candidates in place. The
// later install uses the new location.
TEST_F(DetectorSearchTest, OneSystemAtANewLocationWhileAwaitingSelectionOnlyMovesTheLocation)
{
    registerInstallers();
    identifyOneSystem({appVersions(2, 0, 0), appVersions(2, 1, 0)});
    ASSERT_EQ(machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
    const fwup::ISystemIdentity *kept = machine.identity();
    const int finds = catalog.finds;

    addSystem(QString::fromLatin1(kSecondLocation), QString::fromLatin1(kSerial));
    plug({QString::fromLatin1(kSecondLocation)});
    signalLog.clear();
    machine.tick();

    EXPECT_TRUE(signalLog.events.isEmpty());
    EXPECT_EQ(machine.identity(), kept);
    EXPECT_EQ(catalog.finds, finds);
    EXPECT_EQ(machine.availableFirmware().size(), 2);
    ASSERT_TRUE(machine.selectLatestFirmware());
    machine.tick();
    EXPECT_EQ(updater->offers.back().location, QString::fromLatin1(kSecondLocation));
}

// The callback appends a new location and ticks from inside identification. That nested tick does
// nothing: the locator and identifier are each called only once.
TEST_F(DetectorSearchTest, ATickCalledFromInsideIdentificationDoesNothing)
{
    addSystem(QString::fromLatin1(kFirstLocation), QString::fromLatin1(kSerial));
    plug({QString::fromLatin1(kFirstLocation)});
    int nestedTicks = 0;
    identifier->duringIdentify = [&](const QString &) {
        ++nestedTicks;
        // What a locator reports changes on every call, so a nested tick that
        // searched would identify again.
        locator->locations.append(QStringLiteral("HID::0x2b5d::0x1032::/dev/hidraw%1").arg(10 + nestedTicks));
        machine.tick();
    };
    machine.start();
    machine.tick();

    EXPECT_EQ(nestedTicks, 1);
    EXPECT_EQ(locator->calls, 1);
    EXPECT_EQ(identifier->calls, 1);
    EXPECT_EQ(machine.state(), Machine::NO_UPDATES_AVAILABLE);
}

// Both a std::exception and a thrown int end the tick in FAILED with System Error and do not
// escape. Once the identifier stops throwing, start and tick identify the system normally.
TEST_F(DetectorSearchTest, AnExceptionInsideATickBecomesAFailureAndTheNextTickRunsAgain)
{
    addSystem(QString::fromLatin1(kFirstLocation), QString::fromLatin1(kSerial));
    plug({QString::fromLatin1(kFirstLocation)});
    const std::vector<std::function<void(const QString &)>> throwers = {
        [](const QString &) { throw std::runtime_error("link lost"); },
        [](const QString &) { throw 42; },
    };
    for (const auto &thrower : throwers) {
        identifier->duringIdentify = thrower;
        machine.start();
        EXPECT_NO_THROW(machine.tick());
        EXPECT_EQ(machine.state(), Machine::FAILED);
        EXPECT_EQ(signalLog.lastMessage(), QStringLiteral("System Error"));
    }
    identifier->duringIdentify = nullptr;
    machine.start();
    machine.tick();
    EXPECT_EQ(machine.state(), Machine::NO_UPDATES_AVAILABLE);
}

using ReadinessTest = StateMachineTest;

// Readiness is 0 while no checker is registered. Checkers that do not apply are not asked. The
// last checker that applies sets the value, so the result is 1 rather than 3.
TEST_F(ReadinessTest, StaysZeroWithoutACheckerAndTakesTheLastApplicableAnswer)
{
    identifyOneSystem({});
    EXPECT_EQ(machine.readiness(), 0);

    auto first = fwup::addToGlobalRegistry<fwup::DetectorReadinessChecker, FakeReadinessChecker>(true, 3);
    auto other = fwup::addToGlobalRegistry<fwup::DetectorReadinessChecker, FakeReadinessChecker>(false, 7);
    auto last = fwup::addToGlobalRegistry<fwup::DetectorReadinessChecker, FakeReadinessChecker>(true, 1);
    // Readiness is taken at identification, so abort, start and tick are needed to identify again
    // with the new checkers.
    machine.abort();
    machine.start();
    machine.tick();
    EXPECT_EQ(machine.readiness(), 1);
    EXPECT_EQ(first->askedAt, QStringList({QString::fromLatin1(kFirstLocation)}));
    EXPECT_TRUE(other->askedAt.isEmpty());

    // None applies: the last status stands.
    first->applies = false;
    last->applies = false;
    plug({});
    machine.tick();
    plug({QString::fromLatin1(kFirstLocation)});
    machine.tick();
    EXPECT_EQ(machine.readiness(), 1);

    machine.abort();
    EXPECT_EQ(machine.readiness(), 0);
}

using AbortTest = StateMachineTest;

// abort during installation goes to IDLE and clears the identity. It disconnects the updater, so
// its later progress and success change nothing and installPercent stays 0.
TEST_F(AbortTest, AbortWhileInstallingLetsGoOfTheUpdaterAndGoesIdle)
{
    installLatest();
    machine.abort();
    EXPECT_EQ(machine.state(), Machine::IDLE);
    EXPECT_EQ(machine.identity(), nullptr);

    signalLog.clear();
    emit updater->updateProgress(true, 50);
    emit updater->finished(fwup::UpdaterStatus::SUCCESS);
    EXPECT_TRUE(signalLog.events.isEmpty());
    EXPECT_EQ(machine.installPercent(), 0);

    // The locations were forgotten: the same system is identified again.
    machine.start();
    machine.tick();
    EXPECT_EQ(machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
}

using ContinuationTest = StateMachineTest;

// The limit counts from when INCOMPLETE arrived, at 5000. A tick at exactly 5000 plus the limit
// still waits; one millisecond later the run fails without a reason, reported from
// CONTINUING_INCOMPLETE_UPDATE (10).
TEST_F(ContinuationTest, WaitsExactlyTenSecondsAndFailsWithoutAReasonOnTheNextMillisecond)
{
    clock->now = 5000;
    installLatest();
    emit updater->finished(fwup::UpdaterStatus::INCOMPLETE);
    ASSERT_EQ(machine.state(), Machine::CONTINUING_INCOMPLETE_UPDATE);

    clock->now = 5000 + Machine::kIncompleteUpdateLimitMs;
    machine.tick();
    EXPECT_EQ(machine.state(), Machine::CONTINUING_INCOMPLETE_UPDATE);

    const int callsBefore = locator->calls;
    signalLog.clear();
    clock->now += 1;
    machine.tick();
    EXPECT_EQ(machine.state(), Machine::FAILED);
    EXPECT_EQ(signalLog.events, QStringList({"ok 10", "entered 11", "changed 11"}));
    // The search still ran in that tick.
    EXPECT_EQ(locator->calls, callsBefore + 1);
}

// Past the limit, the timeout is applied first. The system found in the same tick then brings the
// machine to AWAIT_FIRMWARE_SELECTION instead of a new install, so the updater gets no second
// offer.
TEST_F(ContinuationTest, ASearchInTheFailingTickStillFindsTheReturningSystem)
{
    installLatest();
    emit updater->finished(fwup::UpdaterStatus::INCOMPLETE);
    clock->now = Machine::kIncompleteUpdateLimitMs + 1;
    addSystem(QString::fromLatin1(kSecondLocation), QString::fromLatin1(kSerial));
    plug({QString::fromLatin1(kSecondLocation)});
    machine.tick();
    EXPECT_EQ(signalLog.changes().back(), Machine::AWAIT_FIRMWARE_SELECTION);
    EXPECT_EQ(signalLog.changes().at(signalLog.changes().size() - 2), Machine::FAILED);
    EXPECT_EQ(updater->offers.size(), 1u);
}

// At exactly the limit, a returning system is installed again in the same tick, at its new
// location. The install uses the greatest catalog entry, "/catalog/newest", which was added after
// the first install.
TEST_F(ContinuationTest, TheReturningSystemGetsTheGreatestCatalogFirmwareInTheSameTick)
{
    installLatest();
    emit updater->finished(fwup::UpdaterStatus::INCOMPLETE);
    catalog.listed.push_back({QStringLiteral("/catalog/newest"), appVersions(2, 2, 0)});
    clock->now = Machine::kIncompleteUpdateLimitMs;

    addSystem(QString::fromLatin1(kSecondLocation), QString::fromLatin1(kSerial));
    plug({QString::fromLatin1(kSecondLocation)});
    machine.tick();

    EXPECT_EQ(machine.state(), Machine::INSTALLING_FIRMWARE);
    ASSERT_EQ(updater->offers.size(), 2u);
    EXPECT_EQ(updater->offers.back().location, QString::fromLatin1(kSecondLocation));
    EXPECT_EQ(extractor->seen.back().path, QStringLiteral("/catalog/newest"));
}

// A changed list with no system abandons the continuation and clears the identity. A tick well
// past the limit then stays in SEARCHING_FOR_DETECTOR instead of failing.
TEST_F(ContinuationTest, AChangedListWithoutASystemAbandonsTheContinuation)
{
    installLatest();
    emit updater->finished(fwup::UpdaterStatus::INCOMPLETE);
    plug({});
    machine.tick();
    EXPECT_EQ(machine.state(), Machine::SEARCHING_FOR_DETECTOR);
    EXPECT_EQ(machine.identity(), nullptr);

    clock->now = 2 * Machine::kIncompleteUpdateLimitMs;
    machine.tick();
    EXPECT_EQ(machine.state(), Machine::SEARCHING_FOR_DETECTOR);
}

// When the system returns but the catalog is empty, the run fails without a reason from state 10,
// and the updater is not offered the job again.
TEST_F(ContinuationTest, TheReturningSystemWithNothingInTheCatalogFailsWithoutAReason)
{
    installLatest();
    emit updater->finished(fwup::UpdaterStatus::INCOMPLETE);
    catalog.listed.clear();
    addSystem(QString::fromLatin1(kSecondLocation), QString::fromLatin1(kSerial));
    plug({QString::fromLatin1(kSecondLocation)});
    signalLog.clear();
    machine.tick();
    EXPECT_EQ(signalLog.events, QStringList({"ok 10", "entered 11", "changed 11"}));
    EXPECT_EQ(updater->offers.size(), 1u);
}

} // namespace
} // namespace quu::test
