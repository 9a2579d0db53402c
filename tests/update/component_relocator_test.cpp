// The component relocator against simulated accessories through the real HID
// locator, Brund identifier and connection, with a scaled retry interval; and
// the two reset requesters.

#include "update/component_relocator.h"
#include "update/reset_requesters.h"

#include "update/relocation_test_support.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

using quu::test::HidSimulator;
using quu::test::kAccessorySerial;
using quu::test::LogCapture;
using quu::test::MessageId;
using quu::test::PaperIdentifier;
using quu::test::RelocationRegistries;
using quu::test::processEventsUntil;
using Accessory = quu::test::SimulatedBrundAccessory;
using Answer = quu::test::SimulatedCorbleDevice::Answer;
using Relocator = fwup::DirectConnectionComponentRelocator;
using ProductTypeId = qysw::corble::ProductTypeId;

// Retry interval of every relocator here. Timing checks allow 9/10 of it (27 ms) for timer slack.
constexpr int kIntervalMs = 30;

// One relocation's outcome: every handler call is counted.
struct Outcome
{
    // Counts of each handler call; ended() becomes true on the first call of either kind.
    int found = 0;
    int failed = 0;
    ProductTypeId productType = ProductTypeId::RESERVED;
    QString location;

    // The handler captures this, so the Outcome must outlive the relocation it is given to.
    fwup::IComponentRelocator::FoundHandler onFound()
    {
        return [this](ProductTypeId type, const QString &where) {
            ++found;
            productType = type;
            location = where;
        };
    }
    std::function<void()> onFail()
    {
        return [this] { ++failed; };
    }
    bool ended() const { return found + failed > 0; }
};

class RelocatorTest : public ::testing::Test
{
protected:
    // Clears the simulated HID bus before and after each test, so one test's accessories cannot be
    // found by the next.
    RelocatorTest() { HidSimulator::instance().reset(); }
    ~RelocatorTest() override { HidSimulator::instance().reset(); }

    // maxAttempts is the number of failed passes tolerated before the pass that fails; with 0 a
    // relocation still makes one pass, as the case-sensitivity test shows.
    static Relocator makeRelocator(std::uint32_t maxAttempts)
    {
        return Relocator(maxAttempts, std::chrono::milliseconds(kIntervalMs), quu::test::fastUpdateTimings());
    }
};

TEST_F(RelocatorTest, FindsTheSystemBackAtANewPathOnePassAfterTheInterval)
{
    RelocationRegistries registries;
    const auto accessory = Accessory::plugIn("/dev/hidraw-a");
    accessory->unplug();
    // The accessory is back 5 ms after the start, well before the first pass at about 30 ms, so a
    // single pass finds it.
    QTimer::singleShot(5, [accessory] { accessory->plugBack("/dev/hidraw-b"); });

    Relocator relocator(30, std::chrono::milliseconds(kIntervalMs), quu::test::fastUpdateTimings());
    Outcome outcome;
    LogCapture log;
    relocator.relocate(accessory->location(), kAccessorySerial, outcome.onFound(), outcome.onFail());
    ASSERT_TRUE(processEventsUntil([&] { return outcome.ended(); }));
    // Pumps three more intervals, so a second pass or a second handler call would be counted.
    processEventsUntil([] { return false; }, 3 * kIntervalMs);

    EXPECT_EQ(outcome.found, 1);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(outcome.productType, ProductTypeId{162});
    EXPECT_EQ(outcome.location, QStringLiteral("HID::0x2b5d::0x1032::/dev/hidraw-b"));
    // Exactly one pass, made no earlier than 27 ms: the first pass also waits one interval.
    ASSERT_EQ(registries.locator->passTimesMs.size(), 1u);
    EXPECT_GE(registries.locator->passTimesMs[0], kIntervalMs * 9 / 10);
    EXPECT_TRUE(log.warnings().isEmpty()) << log.joined().toStdString();
    // Idle once the found handler has run, so a new relocation may start.
    EXPECT_TRUE(relocator.isIdle());
}

// maxAttempts failed passes, then one more: as many warnings as passes, the
// passes one interval apart, and one failure.
TEST_F(RelocatorTest, ANeverReturningSystemFailsAfterOneMorePassThanAttempts)
{
    RelocationRegistries registries;
    const auto other = Accessory::plugIn("/dev/hidraw-a");
    // Same path and kind of device but another serial, so every pass finds a device and none of
    // them matches.
    other->setSerialNumber({0xFE});
    constexpr std::uint32_t kAttempts = 4;
    Relocator relocator = makeRelocator(kAttempts);
    Outcome outcome;
    LogCapture log;
    // An empty starting location: the search goes over whatever the locator finds.
    relocator.relocate({}, kAccessorySerial, outcome.onFound(), outcome.onFail());
    ASSERT_TRUE(processEventsUntil([&] { return outcome.ended(); }));

    EXPECT_EQ(outcome.failed, 1);
    EXPECT_EQ(outcome.found, 0);
    // kAttempts = 4 gives 5 passes and 5 warnings, and no other warning.
    EXPECT_EQ(log.count("Can't locate the requested system"), static_cast<int>(kAttempts + 1));
    EXPECT_EQ(log.warnings().size(), static_cast<int>(kAttempts + 1));
    EXPECT_TRUE(log.contains(QtDebugMsg, "Exceeded retries"));
    const std::vector<qint64> &passes = registries.locator->passTimesMs;
    ASSERT_EQ(passes.size(), kAttempts + 1);
    EXPECT_GE(passes[0], kIntervalMs * 9 / 10);
    for (std::size_t i = 1; i < passes.size(); ++i)
        EXPECT_GE(passes[i] - passes[i - 1], kIntervalMs * 9 / 10) << "pass " << i;
}

// The serial number must match exactly: one differing only in letter case is
// another system.
TEST_F(RelocatorTest, SerialNumberMatchIsCaseSensitive)
{
    RelocationRegistries registries;
    Accessory::plugIn("/dev/hidraw-a");
    Relocator relocator = makeRelocator(0);
    Outcome outcome;
    LogCapture log;
    // With 0 attempts: one pass, one warning, then the failure, because the upper-cased serial
    // matches nothing.
    relocator.relocate({}, kAccessorySerial.toUpper(), outcome.onFound(), outcome.onFail());
    ASSERT_TRUE(processEventsUntil([&] { return outcome.ended(); }));
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_EQ(log.count("Can't locate the requested system"), 1);
}

// The first match ends the pass: the location after it is never identified.
TEST_F(RelocatorTest, FirstMatchEndsThePass)
{
    RelocationRegistries registries;
    const auto first = Accessory::plugIn("/dev/hidraw-a");
    // The first device has another serial, so it is asked and rejected; the target matches; the
    // third device is never contacted.
    first->setSerialNumber({0x11});
    const auto target = Accessory::plugIn("/dev/hidraw-b");
    const auto third = Accessory::plugIn("/dev/hidraw-c");
    Relocator relocator = makeRelocator(3);
    Outcome outcome;
    relocator.relocate({}, kAccessorySerial, outcome.onFound(), outcome.onFail());
    ASSERT_TRUE(processEventsUntil([&] { return outcome.ended(); }));
    EXPECT_EQ(outcome.found, 1);
    EXPECT_EQ(outcome.location, target->location());
    EXPECT_GT(first->requests().size(), 0u);
    EXPECT_TRUE(third->requests().empty());
}

// A failed product-type question, or a location no connection can be built
// for, fails the relocation without another pass.
TEST_F(RelocatorTest, FailureAfterAMatchEndsWithoutAnotherPass)
{
    const struct
    {
        const char *name;
        const char *location;
    } cases[] = {{"product type unanswered", "HID::0x2b5d::0x1032::/dev/hidraw-a"}, {"no connection", "NONE::x"}};
    for (const auto &c : cases) {
        // Resets the bus in each case, so the accessory from the case before is gone.
        HidSimulator::instance().reset();
        const auto accessory = Accessory::plugIn("/dev/hidraw-a");
        accessory->script(MessageId::PRODUCT_TYPE, Answer::MISSING);
        // The identifier reports the matching serial at the case's location; the product type
        // question then either goes unanswered or finds no connection.
        const auto identifier = QSharedPointer<PaperIdentifier>::create(c.location, kAccessorySerial);
        RelocationRegistries registries({QString::fromLatin1("NONE::x")}, identifier);
        Relocator relocator = makeRelocator(5);
        Outcome outcome;
        relocator.relocate({}, kAccessorySerial, outcome.onFound(), outcome.onFail());
        ASSERT_TRUE(processEventsUntil([&] { return outcome.ended(); })) << c.name;
        processEventsUntil([] { return false; }, 3 * kIntervalMs);
        EXPECT_EQ(outcome.failed, 1) << c.name;
        EXPECT_EQ(outcome.found, 0) << c.name;
        // One pass only: a match that then fails ends the relocation instead of retrying.
        EXPECT_EQ(registries.locator->passTimesMs.size(), 1u) << c.name;
        EXPECT_TRUE(relocator.isIdle()) << c.name;
    }
}

TEST_F(RelocatorTest, SecondRelocateFailsAtOnceAndTheFirstEndsOnce)
{
    RelocationRegistries registries;
    Accessory::plugIn("/dev/hidraw-a");
    Relocator relocator = makeRelocator(3);
    Outcome first;
    Outcome second;
    relocator.relocate({}, kAccessorySerial, first.onFound(), first.onFail());
    // A relocate while one is running fails at once, before returning; the first relocation is not
    // disturbed.
    relocator.relocate({}, kAccessorySerial, second.onFound(), second.onFail());
    EXPECT_EQ(second.failed, 1);
    // An empty fail handler throws std::invalid_argument even while a relocation is running.
    quu::test::expectInvalidArgument([&] { relocator.relocate({}, kAccessorySerial, first.onFound(), {}); },
                                     "Handler functor can not be null");
    ASSERT_TRUE(processEventsUntil([&] { return first.ended(); }));
    processEventsUntil([] { return false; }, 3 * kIntervalMs);
    EXPECT_EQ(first.found, 1);
    EXPECT_EQ(first.failed, 0);
    // The second relocation's handlers ran only once in all: the failure, and nothing later.
    EXPECT_EQ(second.found + second.failed, 1);
}

// A handler may relocate again at once: it runs after the relocator is idle.
TEST_F(RelocatorTest, HandlerMayRelocateAgain)
{
    RelocationRegistries registries;
    Accessory::plugIn("/dev/hidraw-a");
    Relocator relocator = makeRelocator(3);
    Outcome second;
    int firstFound = 0;
    relocator.relocate(
        {}, kAccessorySerial,
        [&](ProductTypeId, const QString &) {
            ++firstFound;
            // The relocator is already idle when the found handler runs, so this nested relocate
            // starts a whole new relocation instead of failing as busy.
            relocator.relocate({}, kAccessorySerial, second.onFound(), second.onFail());
        },
        [] { FAIL() << "first relocation failed"; });
    ASSERT_TRUE(processEventsUntil([&] { return second.ended(); }));
    EXPECT_EQ(firstFound, 1);
    EXPECT_EQ(second.found, 1);
}

// A cancel while the product type is asked leaves the aborted query's failure
// behind; the next relocation must not end on it.
TEST_F(RelocatorTest, CancelThenRelocateRunsAWholeRelocation)
{
    const auto accessory = Accessory::plugIn("/dev/hidraw-a");
    accessory->script(MessageId::PRODUCT_TYPE, Answer::MISSING);
    RelocationRegistries registries({}, QSharedPointer<PaperIdentifier>::create(accessory->location(),
                                                                                kAccessorySerial));
    Relocator relocator = makeRelocator(3);
    Outcome cancelled;
    relocator.relocate({}, kAccessorySerial, cancelled.onFound(), cancelled.onFail());
    // Cancels only once the product type question has been sent, so the aborted query is still
    // open.
    ASSERT_TRUE(processEventsUntil([&] { return accessory->requestCount(MessageId::PRODUCT_TYPE) > 0; }));
    relocator.cancel();
    // Idle at once, without waiting for the aborted query to end.
    EXPECT_TRUE(relocator.isIdle());

    accessory->script(MessageId::PRODUCT_TYPE, Answer::NORMAL);
    Outcome next;
    relocator.relocate({}, kAccessorySerial, next.onFound(), next.onFail());
    ASSERT_TRUE(processEventsUntil([&] { return next.ended(); }));
    EXPECT_EQ(next.found, 1);
    EXPECT_EQ(next.failed, 0);
    // Two passes, one for each relocation; the found count of the next one and the untouched
    // counts of the cancelled one show that the aborted query's failure reached neither.
    EXPECT_EQ(registries.locator->passTimesMs.size(), 2u);
    EXPECT_EQ(cancelled.found + cancelled.failed, 0);
}

// ---- reset requesters ----

class ResetRequesterTest : public quu::test::AccessoryTest
{
};

// An INF or silence for the whole wait is a restart; an error reply or a busy
// requester is not. Both kinds of requester, one table.
TEST_F(ResetRequesterTest, AnswerSilenceErrorAndBusy)
{
    // Shadows the struct Outcome above within this test.
    enum class Outcome { SUCCESS, FAILURE };
    const struct
    {
        const char *name;
        MessageId id;
        Answer answer;
        bool startTwice;
        Outcome outcome;
    } cases[] = {
        {"answered", MessageId::SOFTWARE_RESET, Answer::NORMAL, false, Outcome::SUCCESS},
        {"silent", MessageId::SOFTWARE_RESET, Answer::MISSING, false, Outcome::SUCCESS},
        {"error", MessageId::SOFTWARE_RESET, Answer::ERROR, false, Outcome::FAILURE},
        {"bootloader answered", MessageId::SOFTWARE_RESET_TO_BOOTLOADER, Answer::NORMAL, false, Outcome::SUCCESS},
        {"bootloader silent", MessageId::SOFTWARE_RESET_TO_BOOTLOADER, Answer::MISSING, false, Outcome::SUCCESS},
        {"bootloader error", MessageId::SOFTWARE_RESET_TO_BOOTLOADER, Answer::ERROR, false, Outcome::FAILURE},
        {"busy", MessageId::SOFTWARE_RESET, Answer::MISSING, true, Outcome::FAILURE},
    };
    // The accessory restarts into nothing: it stays plugged in.
    accessory->setRestartScript({true, 100000, false});
    // For the bootloader message, a SET is answered with an INF and anything else with silence.
    accessory->setHandler(MessageId::SOFTWARE_RESET_TO_BOOTLOADER, [](const quu::test::DeviceRequest &request) {
        return request.mode == quu::test::MessageMode::SET
                   ? quu::test::DeviceReply::inf(MessageId::SOFTWARE_RESET_TO_BOOTLOADER)
                   : quu::test::DeviceReply::silence();
    });
    const fwup::ExchangeSettings exchange = quu::test::fastUpdateTimings().resetExchange;
    // Both requesters share one exchange centre and one set of settings; each case sends through
    // one of them.
    fwup::SoftwareResetToApplicationRequester application(centre, exchange);
    fwup::SoftwareResetToBootloaderRequester bootloader(centre, exchange);
    for (const auto &c : cases) {
        // Forgets earlier cases' requests, so the count at the end is this case's alone.
        accessory->clearRequests();
        accessory->script(c.id, c.answer);
        int successes = 0;
        int failures = 0;
        int busyFailures = 0;
        // Generic, so the same lambda can start either requester type.
        const auto start = [&](auto &requester) {
            requester.start([&] { ++successes; }, [&] { ++failures; });
            if (c.startTwice)
                requester.start([] { ADD_FAILURE() << "busy start succeeded"; }, [&] { ++busyFailures; });
        };
        if (c.id == MessageId::SOFTWARE_RESET)
            start(application);
        else
            start(bootloader);
        // Waits for the first outcome, then pumps 20 ms more, so a second report would change the
        // counts.
        ASSERT_TRUE(pumpUntil([&] { return successes + failures > 0; })) << c.name;
        pumpFor(20);
        if (c.startTwice) {
            // Busy case: the second start fails once, and the first, whose reset is met with
            // silence, still succeeds.
            EXPECT_EQ(busyFailures, 1) << c.name;
            EXPECT_EQ(successes, 1) << c.name;
        } else {
            EXPECT_EQ(successes, c.outcome == Outcome::SUCCESS ? 1 : 0) << c.name;
            EXPECT_EQ(failures, c.outcome == Outcome::FAILURE ? 1 : 0) << c.name;
        }
        // Sent once, as a SET without a body.
        ASSERT_EQ(accessory->requests().size(), 1u) << c.name;
        EXPECT_EQ(accessory->requests()[0].mode, quu::test::MessageMode::SET) << c.name;
        EXPECT_TRUE(accessory->requests()[0].body.empty()) << c.name;
    }
}

} // namespace
