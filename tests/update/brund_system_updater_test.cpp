// The Brund system updater's acceptance of jobs, its signals, and the
// component updater's refusal of empty images.

#include "update/brund_system_updater.h"

#include "core/system_identity.h"
#include "firmware/toskar_system_update.h"
#include "support/brund_accessory/simulated_brund_accessory.h"
#include "support/hidapi_sim/hid_simulator.h"
#include "support/log_capture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <memory>

namespace fwup {
namespace {

using quu::test::HidSimulator;
using quu::test::LogCapture;
using Accessory = quu::test::SimulatedBrundAccessory;
using qysw::corble::ProductTypeId;

constexpr ProductTypeId kAccessoryProductType{162};

class NotAToskarUpdate : public ISystemUpdate
{
public:
    ComponentVersions componentVersions() const override { return {}; }
};

// Records every signal of an updater as text, in order: "progress 0 0",
// "progress 1 57", "finished 2".
class UpdaterSignals
{
public:
    explicit UpdaterSignals(DetectorUpdater &updater)
    {
        QObject::connect(&updater, &DetectorUpdater::updateProgress, &context_, [this](bool determinate, int percent) {
            events.append(QStringLiteral("progress %1 %2").arg(int(determinate)).arg(percent));
        });
        QObject::connect(&updater, &DetectorUpdater::finished, &context_, [this](UpdaterStatus status) {
            events.append(QStringLiteral("finished %1").arg(static_cast<int>(status)));
        });
    }
    QStringList events;

private:
    // Ends the connections with the recorder.
    QObject context_;
};

void writeFile(QTemporaryFile &file, const QByteArray &bytes)
{
    QFile out(file.fileName());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

class BrundSystemUpdaterTest : public ::testing::Test
{
protected:
    BrundSystemUpdaterTest() { HidSimulator::instance().reset(); }
    ~BrundSystemUpdaterTest() override { HidSimulator::instance().reset(); }

    BrundSystemIdentity identity(DetectorType type) const
    {
        return BrundSystemIdentity(Version(1, 4, 2), 3, QStringLiteral("0123456789abcdef1032547698badcfe"), type, true);
    }

    BrundSystemUpdater qy21{BRUND_MODEL_1, kAccessoryProductType, 1};
    BrundSystemUpdater qy26{BRUND_MODEL_2, kAccessoryProductType, 2};
};

TEST_F(BrundSystemUpdaterTest, AnIdentityOfAnotherSystemTypeIsDeclinedSilently)
{
    const ToskarSystemUpdate update(BRUND_MODEL_2, Version(3, 7, 1));
    UpdaterSignals emitted(qy21);
    LogCapture log;
    EXPECT_FALSE(qy21.startUpdate(identity(BRUND_MODEL_2), QStringLiteral("HID::0x2b5d::0x1032::/dev/x"), update));
    EXPECT_TRUE(emitted.events.isEmpty());
    EXPECT_EQ(log.taggedLines(), QStringList({QStringLiteral("D This updater is not suitable for this identity")}));
}

TEST_F(BrundSystemUpdaterTest, AnIdentityOfTheRightTypeButAnotherClassIsRefusedAsCritical)
{
    const LegacySystemIdentity legacy({}, BRUND_MODEL_2, false, QStringLiteral("SN"), 0, nullptr);
    const ToskarSystemUpdate update(BRUND_MODEL_2, Version(3, 7, 1));
    UpdaterSignals emitted(qy26);
    LogCapture log;
    EXPECT_FALSE(qy26.startUpdate(legacy, QStringLiteral("HID::0x2b5d::0x1032::/dev/x"), update));
    EXPECT_TRUE(emitted.events.isEmpty());
    EXPECT_EQ(log.taggedLines(), QStringList({QStringLiteral("C This identity is not the expected type!")}));
}

TEST_F(BrundSystemUpdaterTest, AnUpdateOfAnotherClassIsRefusedAfterTheFirstProgress)
{
    UpdaterSignals emitted(qy26);
    LogCapture log;
    EXPECT_FALSE(qy26.startUpdate(identity(BRUND_MODEL_2), QStringLiteral("HID::0x2b5d::0x1032::/dev/x"),
                                  NotAToskarUpdate()));
    EXPECT_EQ(emitted.events, QStringList({QStringLiteral("progress 0 0")}));
    EXPECT_EQ(log.taggedLines(), QStringList({QStringLiteral("C System update not expected type!")}));
}

// An empty image is refused before anything reaches the accessory, and the
// refusal is a finished job that nobody is connected to yet.
TEST_F(BrundSystemUpdaterTest, EmptyImagesAreRefusedInsideStartWithoutTraffic)
{
    const struct
    {
        QByteArray app;
        QByteArray net;
        const char *warning;
    } rows[] = {
        {QByteArray(), QByteArray(), "W CPUAPP file has size of 0"},
        {QByteArray(), QByteArray(100, 'n'), "W CPUAPP file has size of 0"},
        {QByteArray(100, 'a'), QByteArray(), "W CPUNET file has size of 0"},
    };
    const auto accessory = Accessory::plugIn("/dev/hidraw-empty", 2);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.warning);
        const ToskarSystemUpdate update(BRUND_MODEL_2, Version(3, 7, 1));
        writeFile(update.componentUpdate().cpuAppFile(), row.app);
        writeFile(update.componentUpdate().cpuNetFile(), row.net);
        UpdaterSignals emitted(qy26);
        LogCapture log;
        EXPECT_FALSE(qy26.startUpdate(identity(BRUND_MODEL_2), accessory->location(), update));
        EXPECT_EQ(emitted.events, QStringList({QStringLiteral("progress 0 0"), QStringLiteral("progress 0 100"),
                                               QStringLiteral("finished 2")}));
        EXPECT_EQ(log.taggedLines(), QStringList({QString::fromLatin1(row.warning)}));
        QCoreApplication::processEvents();
        EXPECT_TRUE(accessory->requests().empty());
    }
}

TEST(ToskarComponentUpdaterTest, EmptyHandlersAreRefusedBeforeAnythingStarts)
{
    ToskarComponentUpdater updater(kAccessoryProductType, 2, nullptr);
    const ToskarSystemUpdate update(BRUND_MODEL_2, Version(3, 7, 1));
    const ToskarComponentIdentity identity(Version(1, 0, 0), 3, QStringLiteral("SN"), true);
    for (const bool emptyProgress : {true, false}) {
        const ToskarComponentUpdater::ProgressHandler progress =
            emptyProgress ? ToskarComponentUpdater::ProgressHandler() : [](ProgressPercent) {};
        const ToskarComponentUpdater::DoneHandler done =
            emptyProgress ? [](bool) {} : ToskarComponentUpdater::DoneHandler();
        try {
            updater.startUpdate(identity, QStringLiteral("HID::x"), update.componentUpdate(), progress, done, {});
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument &error) {
            EXPECT_STREQ(error.what(), "Handler functors can not be null");
        }
    }
}

} // namespace
} // namespace fwup
