// Whole installs on a simulated QY26 through the firmware-update state
// machine: the real HID locator, Brund identifier, connections and Brund
// system updaters in the registries, a scripted catalog and an extractor that
// writes known images, and scaled timings. Every run ends in SUCCEEDED or
// FAILED with its cause in the log, never in INSTALLING_FIRMWARE.

#include "app/firmware_update_state_machine.h"
#include "support/app/state_machine_fakes.h"
#include "support/process_events_until.h"
#include "support/registry_guard.h"
#include "update/brund_system_updater.h"
#include "update/component_updater_test_support.h"
#include "update/relocation_test_support.h"
#include "update/toskar_file_putter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using quu::test::FakeCatalog;
using quu::test::HidSimulator;
using quu::test::LogCapture;
using quu::test::MessageId;
using quu::test::StateSignalLog;
using Accessory = quu::test::SimulatedBrundAccessory;
using Answer = quu::test::SimulatedCorbleDevice::Answer;
using Machine = fwup::FirmwareUpdateStateMachine;
using Putter = fwup::ToskarFilePutter;

constexpr qysw::corble::ProductTypeId kAccessoryProductType{162};
// Progress at which the relocation ramp has begun: the accessory was found
// again and the checks have not started yet.
constexpr int kFoundAgainPercent = 95;

// Every wait scaled down; a relocation gives up after four passes.
fwup::ToskarComponentUpdaterTimings fastTimings()
{
    fwup::ToskarComponentUpdaterTimings timings = quu::test::fastComponentUpdaterTimings();
    timings.update.relocationMaxAttempts = 3;
    return timings;
}

// Extracts every entry into a two-core update of the entry's version holding
// the images given, as they are at the extraction.
class ImageWritingExtractor : public fwup::FirmwareImageExtractor
{
public:
    ImageWritingExtractor(const QByteArray *app, const QByteArray *net)
        : app_(app)
        , net_(net)
    {
    }

    std::unique_ptr<fwup::ISystemUpdate> extract(const fwup::IFirmwareCatalogFile &entry) const override
    {
        auto update = std::make_unique<fwup::ToskarSystemUpdate>(
            fwup::BRUND_MODEL_2, entry.componentVersions().value(fwup::ComponentKey::kAccessoryApplication));
        quu::test::writeImage(update->componentUpdate().cpuAppFile().fileName(), *app_);
        quu::test::writeImage(update->componentUpdate().cpuNetFile().fileName(), *net_);
        return update;
    }

private:
    const QByteArray *app_;
    const QByteArray *net_;
};

// One scripted install: what is changed on the accessory once it was
// identified, what once it was found again after its restart.
struct Scenario
{
    std::function<void(Accessory &)> beforeInstall;
    std::function<void(Accessory &)> onceFoundAgain;
};

class BrundInstallTest : public ::testing::Test
{
protected:
    BrundInstallTest()
    {
        HidSimulator::instance().reset();
        fwup::addToGlobalRegistry<fwup::FirmwareImageExtractor, ImageWritingExtractor>(&appImage, &netImage);
        qy21 = fwup::addToGlobalRegistry<fwup::DetectorUpdater, fwup::BrundSystemUpdater>(
            fwup::BRUND_MODEL_1, kAccessoryProductType, 1, fastTimings());
        qy26 = fwup::addToGlobalRegistry<fwup::DetectorUpdater, fwup::BrundSystemUpdater>(
            fwup::BRUND_MODEL_2, kAccessoryProductType, 2, fastTimings());
        QObject::connect(qy26.data(), &fwup::DetectorUpdater::finished, &context,
                         [this](fwup::UpdaterStatus) { ++finishedJobs; });
        offer(fwup::Version(3, 7, 1));
    }
    ~BrundInstallTest() override { HidSimulator::instance().reset(); }

    // The catalog offers exactly this version of the accessory application.
    void offer(const fwup::Version &version)
    {
        catalog.listed = {{QStringLiteral("/catalog/qy26"), quu::test::appVersions(version.major, version.minor,
                                                                                    version.patch)}};
    }

    // A QY26 at /dev/hidraw-a that comes back at /dev/hidraw-b after its
    // restart, running `after` (unset: the version it ran before).
    std::shared_ptr<Accessory> plugInQy26(std::optional<std::array<std::uint8_t, 3>> after)
    {
        HidSimulator::instance().reset();
        auto accessory = Accessory::plugIn("/dev/hidraw-a", 2);
        Accessory::RestartScript restart;
        restart.newPath = "/dev/hidraw-b";
        restart.softwareVersion = after;
        accessory->setRestartScript(restart);
        return accessory;
    }

    // Identifies the accessory on a new machine, installs the offered
    // firmware and runs until the machine leaves INSTALLING_FIRMWARE (or a
    // generous limit passes, which fails the test). Returns the machine's
    // signal log.
    QString install(Accessory &accessory, const Scenario &scenario, StateSignalLog **signalLog = nullptr)
    {
        machine = std::make_unique<Machine>(&catalog);
        signals_ = std::make_unique<StateSignalLog>(*machine);
        if (signalLog)
            *signalLog = signals_.get();
        bool applied = false;
        QObject::connect(machine.get(), &Machine::installProgress, machine.get(), [&](bool determinate, int percent) {
            if (determinate && percent >= kFoundAgainPercent && !applied) {
                applied = true;
                accessory.clearRequests();
                if (scenario.onceFoundAgain)
                    scenario.onceFoundAgain(accessory);
            }
        });
        machine->start();
        machine->tick();
        if (machine->state() != Machine::AWAIT_FIRMWARE_SELECTION)
            return QStringLiteral("not offered: state %1").arg(machine->state());
        if (scenario.beforeInstall)
            scenario.beforeInstall(accessory);
        if (!machine->selectLatestFirmware())
            return QStringLiteral("not selected");
        machine->tick();
        quu::test::processEventsUntil(
            [&] {
                machine->tick();
                return machine->state() != Machine::INSTALLING_FIRMWARE;
            },
            20000);
        // A little longer, to show that nothing follows the end.
        quu::test::processEventsUntil([] { return false; }, 20);
        QObject::disconnect(machine.get(), &Machine::installProgress, machine.get(), nullptr);
        return Machine::stateName(machine->state());
    }

    // One job ran: both images arrived byte for byte and were closed, and
    // the accessory restarted once.
    void expectInstalledOnce(const Accessory &accessory) const
    {
        EXPECT_EQ(accessory.storedFile(Putter::FILE_ID_CPUAPP), quu::test::toVector(appImage));
        EXPECT_EQ(accessory.storedFile(Putter::FILE_ID_CPUNET), quu::test::toVector(netImage));
        EXPECT_TRUE(accessory.fileClosed(Putter::FILE_ID_CPUAPP));
        EXPECT_TRUE(accessory.fileClosed(Putter::FILE_ID_CPUNET));
        EXPECT_EQ(accessory.restarts(), 1);
        EXPECT_EQ(finishedJobs, 1);
    }

    // Every registry emptied, then the HID locator, the Brund identifier and
    // the HID connection factory of a relocation put in.
    quu::test::RegistryGuard registries;
    quu::test::RelocationRegistries devices;
    FakeCatalog catalog;
    // A test may put a larger app image in place before it installs.
    QByteArray appImage = quu::test::imageBytes(2500, 3);
    const QByteArray netImage = quu::test::imageBytes(1024, 4);
    QSharedPointer<fwup::BrundSystemUpdater> qy21;
    QSharedPointer<fwup::BrundSystemUpdater> qy26;
    QObject context;
    int finishedJobs = 0;
    std::unique_ptr<Machine> machine;
    std::unique_ptr<StateSignalLog> signals_;
};

TEST_F(BrundInstallTest, AQy26IsUpdatedEndToEnd)
{
    const auto accessory = plugInQy26(std::array<std::uint8_t, 3>{3, 7, 1});
    QList<int> determinate;
    LogCapture log;
    StateSignalLog *states = nullptr;
    EXPECT_EQ(install(*accessory, Scenario(), &states).toStdString(), "SUCCEEDED") << log.joined().toStdString();

    expectInstalledOnce(*accessory);
    ASSERT_NE(states, nullptr);
    EXPECT_EQ(states->changes(), std::vector<Machine::State>({Machine::SEARCHING_FOR_DETECTOR,
                                                              Machine::AWAIT_FIRMWARE_SELECTION,
                                                              Machine::EXTRACTING_FIRMWARE,
                                                              Machine::INSTALLING_FIRMWARE, Machine::SUCCEEDED}));
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().join('\n').toStdString();

    // The accessory now runs the new version where it came back.
    fwup::BrundIdentifier identifier(fwup::BRUND_MODEL_2, devices.folder.filePath(QStringLiteral("brund_index.json")),
                                     quu::test::fastIdentificationTimings());
    const auto identity = identifier.identify(QStringLiteral("HID::0x2b5d::0x1032::/dev/hidraw-b"));
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->components(), quu::test::appVersions(3, 7, 1));
}

// Answers to chunks that come after the putter's first wait: the chunk is
// sent again and both sends are answered, so a spare answer naming the app
// image arrives while the net image is put. It is no answer to that put, and
// the install goes through.
TEST_F(BrundInstallTest, ChunksAnsweredLateStillInstallBothImages)
{
    // Between the first wait (100 ms) and the second send's end (200 ms).
    constexpr int kLateMs = 150;
    const struct
    {
        const char *name;
        Accessory::FilePutReplyDelay delay;
    } rows[] = {
        {"every chunk", [](std::uint16_t, std::uint32_t, std::size_t) { return kLateMs; }},
        // The net image's answers come inside the first wait, but slowly
        // enough that its put (two chunks, from 150 to about 310 ms after the
        // closing chunk) still runs when the spare answer comes (250 ms).
        {"the app image's closing chunk",
         [](std::uint16_t fileId, std::uint32_t, std::size_t length) {
             if (fileId == Putter::FILE_ID_CPUNET)
                 return 80;
             return length == 0 ? kLateMs : 0;
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto accessory = plugInQy26(std::array<std::uint8_t, 3>{3, 7, 1});
        accessory->setFilePutReplyDelay(row.delay);
        finishedJobs = 0;
        LogCapture log;
        EXPECT_EQ(install(*accessory, Scenario()).toStdString(), "SUCCEEDED")
            << log.taggedLines().join('\n').toStdString();
        expectInstalledOnce(*accessory);
        // The scene played as meant: a chunk went twice, and the spare answer
        // reached the net image's put.
        EXPECT_TRUE(log.contains("Timed out waiting for reseponse to  File Put LPD"));
        EXPECT_TRUE(log.contains("Ignoring file put reply for file 0x2b49 while putting 0x2b4a"))
            << log.taggedLines().join('\n').toStdString();
    }
}

// An accessory that starts the app image over after 40 acknowledged chunks,
// or goes back ten chunks, and then takes every chunk: the put follows it, the
// image arrives whole and the install succeeds.
TEST_F(BrundInstallTest, AnAppImageStartedOverLateStillInstalls)
{
    appImage = quu::test::imageBytes(50 * 1024 + 300, 3);
    const struct
    {
        const char *name;
        std::uint32_t namedAfterForty;
        // The scene played as meant.
        const char *resent;
    } rows[] = {
        {"from the start", 0, "Resending chunk at 0 instead of 41984"},
        {"ten chunks back", 30 * 1024, "Resending chunk at 30720 instead of 41984"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto accessory = plugInQy26(std::array<std::uint8_t, 3>{3, 7, 1});
        // 40 chunks acknowledged, the earlier offset, and the chunks from
        // there acknowledged up to the 40th again (starting over at 0 empties
        // the file, so from the start its own answers do).
        std::vector<std::uint32_t> offsets;
        for (std::uint32_t chunk = 1; chunk <= 40; ++chunk)
            offsets.push_back(chunk * 1024);
        offsets.push_back(row.namedAfterForty);
        for (std::uint32_t chunk = row.namedAfterForty / 1024 + 1; row.namedAfterForty > 0 && chunk <= 40; ++chunk)
            offsets.push_back(chunk * 1024);
        accessory->scriptFilePutOffsets(offsets);
        finishedJobs = 0;
        LogCapture log;
        EXPECT_EQ(install(*accessory, Scenario()).toStdString(), "SUCCEEDED")
            << log.taggedLines().join('\n').toStdString();
        expectInstalledOnce(*accessory);
        EXPECT_TRUE(log.contains(QString::fromLatin1(row.resent)));
    }
}

// Every way a run can fail ends FAILED "Error while updating" with the
// machine's warning and the failure's own cause in the log; the rows that look
// like trouble but are not (a validity check that never completes, flags
// beyond the mask, an empty mask) succeed.
TEST_F(BrundInstallTest, EveryFailureEndsFailedWithItsCauseInTheLog)
{
    using Version = std::optional<std::array<std::uint8_t, 3>>;
    const Version target = std::array<std::uint8_t, 3>{3, 7, 1};
    struct Row
    {
        const char *name;
        Version after;
        Scenario scenario;
        const char *cause; // empty: the run succeeds
        // Of a run that succeeds: validity questions after the restart.
        int validityQuestions = 0;
        // Of a run that fails putting a file: chunks sent (0: not counted).
        int chunksSent = 0;
    };
    const Row rows[] = {
        {"login refused",
         target,
         {[](Accessory &a) { a.setPassword("TEST-ONLY-WRONG!"); }, {}},
         "Received err login response"},
        {"login silent",
         target,
         {[](Accessory &a) { a.script(MessageId::USER_LOGIN_STATUS, Answer::MISSING); }, {}},
         "W Command retry exceeded, giving up"},
        {"error to a chunk",
         target,
         {[](Accessory &a) { a.script(MessageId::FILE_PUT, Answer::ERROR); }, {}},
         "to File Put LPD"},
        {"silence to a chunk",
         target,
         {[](Accessory &a) { a.script(MessageId::FILE_PUT, Answer::MISSING); }, {}},
         "Timed out waiting for reseponse to  File Put LPD"},
        {"acknowledges and falls back without getting anywhere",
         target,
         {[](Accessory &a) {
              std::vector<std::uint32_t> offsets;
              for (int i = 0; i < 300; ++i)
                  offsets.insert(offsets.end(), {1024, 0});
              a.scriptFilePutOffsets(offsets);
          },
          {}},
         // The app image is 3 chunks: 4 x 3 + 64 sends allowed.
         "D File put gave up: 76 chunks sent for a file of 2500 bytes in 3 chunks",
         0,
         76},
        {"reset refused",
         target,
         {[](Accessory &a) { a.script(MessageId::SOFTWARE_RESET, Answer::ERROR); }, {}},
         "to Software Reset"},
        {"never comes back",
         target,
         {[](Accessory &a) {
              Accessory::RestartScript restart;
              restart.comesBack = false;
              a.setRestartScript(restart);
          },
          {}},
         "D Exceeded retries"},
        {"comes back with another serial",
         target,
         {[](Accessory &a) {
              Accessory::RestartScript restart;
              restart.serialNumber = std::array<std::uint8_t, 16>{0x99};
              restart.softwareVersion = std::array<std::uint8_t, 3>{3, 7, 1};
              a.setRestartScript(restart);
          },
          {}},
         "D Exceeded retries"},
        {"keeps the old version",
         std::nullopt,
         {},
         "W Firmware update failed. Wanted to update to \"3.7.1\" but device now has \"1.4.2\""},
        {"another version after the restart",
         std::array<std::uint8_t, 3>{3, 7, 2},
         {},
         "W Firmware update failed. Wanted to update to \"3.7.1\" but device now has \"3.7.2\""},
        {"error to the version question",
         target,
         {{}, [](Accessory &a) { a.script(MessageId::SOFTWARE_VERSION, Answer::ERROR); }},
         "to Software Version"},
        {"silence to the version question",
         target,
         {{}, [](Accessory &a) { a.script(MessageId::SOFTWARE_VERSION, Answer::MISSING); }},
         "Timed out waiting for reseponse to  Software Version"},
        {"login refused after the restart", target, {{},
          [](Accessory &a) {
              a.setOperatorLoggedIn(false);
              a.setPassword("TEST-ONLY-WRONG!");
          }},
         "Received err login response"},
        {"error to the validity question",
         target,
         {{}, [](Accessory &a) { a.script(MessageId::COMPONENT_VALIDITY, Answer::ERROR); }},
         "to Upgradeable Component Validity"},
        {"silence to the validity question",
         target,
         {{}, [](Accessory &a) { a.script(MessageId::COMPONENT_VALIDITY, Answer::MISSING); }},
         "Timed out waiting for reseponse to  Upgradeable Component Validity"},
        {"flags failing the mask",
         target,
         {{}, [](Accessory &a) { a.setValidity(0xE, 0xF); }},
         "W Firmware update failed. Component flags are invalid after update."},
        {"validity never complete, flags good",
         target,
         {{}, [](Accessory &a) { a.setValidityIncompletePolls(-1); }},
         "",
         45},
        {"flags beyond the mask", target, {{}, [](Accessory &a) { a.setValidity(0xFF, 0xF); }}, "", 1},
        {"an empty mask", target, {{}, [](Accessory &a) { a.setValidity(0x0, 0x0); }}, "", 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto accessory = plugInQy26(row.after);
        finishedJobs = 0;
        LogCapture log;
        StateSignalLog *states = nullptr;
        const QString end = install(*accessory, row.scenario, &states);
        const QString detail = log.taggedLines().join('\n');
        EXPECT_EQ(finishedJobs, 1);
        if (*row.cause == '\0') {
            EXPECT_EQ(end.toStdString(), "SUCCEEDED") << detail.toStdString();
            // An answer still incomplete after the last poll is judged by its flags.
            EXPECT_EQ(accessory->requestCount(MessageId::COMPONENT_VALIDITY), row.validityQuestions);
            continue;
        }
        ASSERT_EQ(end.toStdString(), "FAILED") << detail.toStdString();
        ASSERT_NE(states, nullptr);
        EXPECT_EQ(states->lastMessage().toStdString(), "Error while updating");
        EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("The firmware installation process failed")));
        EXPECT_TRUE(log.taggedLines().filter(QString::fromUtf8(row.cause)).size() > 0)
            << "cause \"" << row.cause << "\" not in\n"
            << detail.toStdString();
        if (row.chunksSent > 0) {
            EXPECT_EQ(quu::test::filePutPackets(*accessory).size(), static_cast<std::size_t>(row.chunksSent));
        }
    }
}

// An accessory that takes every chunk of the app image but answers each
// closing chunk by naming the image's last byte: every round costs one byte
// and an empty chunk, and the put still ends once it has made 4 x 65 + 64 =
// 324 sends (the image is 65 chunks), failing the install once.
TEST_F(BrundInstallTest, AnAccessoryAskingForTheLastByteAfterEveryClosingChunkFailsOnce)
{
    appImage = quu::test::imageBytes(64 * 1024 + 3, 3);
    const auto accessory = plugInQy26(std::array<std::uint8_t, 3>{3, 7, 1});
    accessory->setClosingStepBacks(-1);
    LogCapture log;
    StateSignalLog *states = nullptr;

    ASSERT_EQ(install(*accessory, Scenario(), &states).toStdString(), "FAILED")
        << log.taggedLines().join('\n').toStdString();

    ASSERT_NE(states, nullptr);
    EXPECT_EQ(states->lastMessage().toStdString(), "Error while updating");
    EXPECT_EQ(finishedJobs, 1);
    EXPECT_EQ(log.count("The firmware installation process failed"), 1);
    EXPECT_EQ(log.count("File put gave up:"), 1);
    EXPECT_TRUE(log.contains("File put gave up: 324 chunks sent for a file of 65539 bytes in 65 chunks, and the "
                             "chunk at offset 65538 (length 1) would pass the limit of 324 chunks"))
        << log.taggedLines().join('\n').toStdString();
    // 65 chunks and the closing one, then 129 rounds of the last byte and the
    // closing chunk again; the net image is never put, nothing restarts.
    const std::vector<quu::test::PutPacket> packets = quu::test::filePutPackets(*accessory);
    ASSERT_EQ(packets.size(), 324u);
    EXPECT_EQ(packets[65], (quu::test::PutPacket{Putter::FILE_ID_CPUAPP, 65539, 0}));
    EXPECT_EQ(packets[322], (quu::test::PutPacket{Putter::FILE_ID_CPUAPP, 65538, 1}));
    EXPECT_EQ(packets[323], (quu::test::PutPacket{Putter::FILE_ID_CPUAPP, 65539, 0}));
    EXPECT_EQ(accessory->restarts(), 0);
}

// The updaters live for the whole process: a second install polls the
// validity as often as the first and succeeds the same way.
TEST_F(BrundInstallTest, TwoUpdatesInOneProcessPollAsOftenAsEachOther)
{
    Scenario neverComplete;
    neverComplete.onceFoundAgain = [](Accessory &a) { a.setValidityIncompletePolls(-1); };
    LogCapture log;
    const auto accessory = plugInQy26(std::array<std::uint8_t, 3>{3, 7, 1});
    ASSERT_EQ(install(*accessory, neverComplete).toStdString(), "SUCCEEDED");
    EXPECT_EQ(accessory->requestCount(MessageId::COMPONENT_VALIDITY), 45);

    // Back where it started, now offered 3.8.0.
    Accessory::RestartScript restart;
    restart.newPath = "/dev/hidraw-a";
    restart.softwareVersion = std::array<std::uint8_t, 3>{3, 8, 0};
    accessory->setRestartScript(restart);
    offer(fwup::Version(3, 8, 0));
    ASSERT_EQ(install(*accessory, neverComplete).toStdString(), "SUCCEEDED");
    EXPECT_EQ(accessory->requestCount(MessageId::COMPONENT_VALIDITY), 45);
    EXPECT_EQ(accessory->restarts(), 2);
    EXPECT_EQ(finishedJobs, 2);
}

// An empty image is refused inside the offer, so no updater takes the job and
// the accessory hears nothing of it.
TEST_F(BrundInstallTest, EmptyImagesEndAsNoCapableUpdaters)
{
    const struct
    {
        QByteArray app;
        QByteArray net;
        const char *warning;
    } rows[] = {{QByteArray(), netImage, "CPUAPP file has size of 0"},
                {appImage, QByteArray(), "CPUNET file has size of 0"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.warning);
        fwup::globalRegistry<fwup::FirmwareImageExtractor>().clear();
        fwup::addToGlobalRegistry<fwup::FirmwareImageExtractor, ImageWritingExtractor>(&row.app, &row.net);
        const auto accessory = plugInQy26(std::array<std::uint8_t, 3>{3, 7, 1});
        LogCapture log;
        StateSignalLog *states = nullptr;
        EXPECT_EQ(install(*accessory, Scenario(), &states).toStdString(), "FAILED");
        ASSERT_NE(states, nullptr);
        EXPECT_EQ(states->lastMessage().toStdString(), "No capable updaters");
        EXPECT_TRUE(log.contains(QtWarningMsg, QString::fromLatin1(row.warning)));
        EXPECT_EQ(accessory->requestCount(MessageId::FILE_PUT), 0);
        EXPECT_EQ(accessory->requestCount(MessageId::USER_LOGIN), 1); // the identification's own
        EXPECT_EQ(accessory->restarts(), 0);
    }
}

} // namespace
