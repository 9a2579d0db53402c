// The update-server locator put into the remote-locator registry and driven by
// the real firmware-update state machine: search, offer, download, parse.

#include "app/detector_readiness_checker.h"
#include "app/firmware_update_state_machine.h"
#include "core/global_registry.h"
#include "device/identify/detector_identifier.h"
#include "device/locate/detector_locator.h"
#include "firmware/detector_version_checker.h"
#include "firmware/firmware_catalog.h"
#include "firmware/firmware_image_extractor.h"
#include "firmware/firmware_version_checker.h"
#include "firmware/legacy_firmware_catalog_file.h"
#include "firmware/pd2_update_server_firmware_locator.h"
#include "update/detector_updater.h"
#include "update/firmware_file_parser.h"
#include "update_server_fixture.h"

#include <QFile>

#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace quu::test {
namespace {

using Machine = fwup::FirmwareUpdateStateMachine;
using Reply = ScriptedHttpReply;

// The single location OneLocation reports. OneSystem ignores the text.
const QString kLocation = QStringLiteral("HID::0x2b5d::0x1032::/dev/hidraw0");
const fwup::Version kOfferedDetector(2, 1, 0);
// The versions the server offers as detver and podver in serveOffer.
const fwup::Version kOfferedPod(1, 0, 5);

// The versions under which the machine lists the offered firmware.
fwup::ComponentVersions offeredVersions()
{
    // Key 0 holds the pod version, key 1 the detector version and key 2 an empty Version. The test
    // compares these with both the machine's offer and the catalog entry.
    return {{0, kOfferedPod}, {1, kOfferedDetector}, {2, fwup::Version()}};
}

class OneLocation : public fwup::DetectorLocator
{
public:
    QStringList locate() override { return {kLocation}; }
};

class OneSystem : public fwup::DetectorIdentifier
{
public:
    // Always reports a BRUND_MODEL_2 system at 1.0.0, the model the update-server locator is
    // registered for, whatever the location.
    std::unique_ptr<fwup::ISystemIdentity> identify(const QString &) override
    {
        return std::make_unique<fwup::BrundSystemIdentity>(fwup::Version(1, 0, 0), 1, QStringLiteral("QY26-1"),
                                                           fwup::BRUND_MODEL_2, true);
    }
};

// Lists every entry added to it for any system.
class ListCatalog : public fwup::FirmwareCatalog
{
public:
    bool addOrUpdateFirmware(const fwup::IFirmwareCatalogFile &entry) override
    {
        // Records the path and versions and always reports success, so the test can inspect what
        // the machine added.
        entries.push_back({entry.filePath(), entry.componentVersions()});
        return true;
    }
    std::vector<std::unique_ptr<const fwup::IFirmwareCatalogFile>> findFirmware(
        const fwup::ISystemIdentity &identity) const override
    {
        std::vector<std::unique_ptr<const fwup::IFirmwareCatalogFile>> found;
        // Ignores whether an entry fits and returns every entry as a legacy file of the identity's
        // detector type.
        for (const auto &[path, versions] : entries)
            found.push_back(std::make_unique<fwup::LegacyFirmwareCatalogFile>(path, identity.detectorType(), versions));
        return found;
    }
    std::vector<std::pair<QString, fwup::ComponentVersions>> entries;
};

// Finds the offered firmware in a downloaded file that holds exactly the
// expected bytes, and nothing in any other.
class ExpectedBytesParser : public fwup::FirmwareFileParser
{
public:
    explicit ExpectedBytesParser(QByteArray expected) : expected_(std::move(expected)) {}
    std::vector<std::unique_ptr<fwup::IFirmwareCatalogFile>> parse(const QString &filePath) const override
    {
        std::vector<std::unique_ptr<fwup::IFirmwareCatalogFile>> found;
        QFile file(filePath);
        // A file that fails to open or differs by any byte yields an empty list. A download with
        // misassembled segments therefore never reaches the catalog.
        if (file.open(QIODevice::ReadOnly) && file.readAll() == expected_)
            found.push_back(
                std::make_unique<fwup::LegacyFirmwareCatalogFile>(filePath, fwup::BRUND_MODEL_2, offeredVersions()));
        return found;
    }

private:
    QByteArray expected_;
};

// Empties the registries of the given interfaces while it lives and puts their
// contents back afterwards.
template <typename... Interfaces>
class EmptiedRegistries
{
public:
    // saved_ is constructed before this body runs, so the snapshots hold the old contents before
    // each registry is cleared. They put the contents back when destroyed.
    EmptiedRegistries() { (fwup::globalRegistry<Interfaces>().clear(), ...); }

private:
    std::tuple<fwup::GlobalRegistrySnapshot<Interfaces>...> saved_;
};

class RemoteUpdateTest : public UpdateServerTest
{
protected:
    // registries_ is a member, so the registries are already empty when this body adds the test's
    // own implementations.
    RemoteUpdateTest()
    {
        fwup::addToGlobalRegistry<fwup::DetectorLocator, OneLocation>();
        fwup::addToGlobalRegistry<fwup::DetectorIdentifier, OneSystem>();
        fwup::addToGlobalRegistry<fwup::FirmwareFileParser, ExpectedBytesParser>(firmware());
        // The locator gets the fixture's short transfer time-out through timings.
        locator = fwup::addToGlobalRegistry<fwup::RemoteFirmwareLocator, fwup::Pd2UpdateServerFirmwareLocator>(
            fwup::BRUND_MODEL_2, detectorName(), server.url(), timings);
    }

    // The parts total 740000 + 5000 = 745000 bytes, the appsize the offer announces.
    static QByteArray firmware() { return segmentBytes(1, 740000) + segmentBytes(2, 5000); }

    // The server offers the two-segment firmware; segment 2 is answered by
    // secondSegment when given. The replies are made up front, so that the
    // server answers at once even on a busy machine.
    void serveOffer(const std::optional<Reply> &secondSegment = std::nullopt)
    {
        const Reply offer = Reply::ok(wrapped(QJsonObject{{QStringLiteral("update"), true},
                                                          {QStringLiteral("appsize"), 745000},
                                                          {QStringLiteral("totalsegments"), 2},
                                                          {QStringLiteral("detver"), QStringLiteral("2.1.0")},
                                                          {QStringLiteral("podver"), QStringLiteral("1.0.5")}}));
        QList<Reply> segments;
        for (int n = 1; n <= 2; ++n) {
            // Slices the firmware into chunks of kSegmentPayloadBytes, one per segment number. mid
            // returns whatever remains for the last chunk.
            const QByteArray data =
                firmware().mid((n - 1) * qsizetype(fwup::kSegmentPayloadBytes), fwup::kSegmentPayloadBytes);
            segments.append(Reply::ok(wrapped(segmentObject(n, QString::fromLatin1(kDetectorName), data))));
        }
        if (secondSegment)
            segments[1] = *secondSegment;
        // Requests for /update get the offer. Any other request is answered by its segnum, and a
        // number outside 1..2 gets a 404 through value's default.
        server.setHandler([offer, segments](const HttpRequestRecord &request) {
            if (request.path == QLatin1String("/update"))
                return offer;
            const int n = request.query.queryItemValue(QStringLiteral("segnum")).toInt();
            return segments.value(n - 1, Reply::withStatus(404));
        });
    }

    // Starts the machine and waits until the search for updates has ended.
    void identifyAndSearch()
    {
        machine.start();
        // One tick after start moves the machine into the search. The wait then lets the
        // asynchronous request finish, time-outs included.
        machine.tick();
        ASSERT_EQ(machine.state(), Machine::SEARCHING_FOR_UPDATES);
        ASSERT_TRUE(waitFor([this] { return machine.state() != Machine::SEARCHING_FOR_UPDATES; }));
    }

    // Every registry the machine consults is emptied for the test, so only the implementations
    // added in the constructor take part.
    EmptiedRegistries<fwup::DetectorLocator, fwup::DetectorIdentifier, fwup::DetectorReadinessChecker,
                      fwup::RemoteFirmwareLocator, fwup::FirmwareVersionChecker, fwup::DetectorVersionChecker,
                      fwup::FirmwareFileParser, fwup::FirmwareImageExtractor, fwup::DetectorUpdater>
        registries_;
    QSharedPointer<fwup::Pd2UpdateServerFirmwareLocator> locator;
    ListCatalog catalog;
    // Declared after catalog, so the machine is destroyed before the catalog it points to.
    Machine machine{&catalog};
};

TEST_F(RemoteUpdateTest, TheOfferIsDownloadedParsedIntoTheCatalogAndExtractedNext)
{
    serveOffer();
    identifyAndSearch();
    ASSERT_EQ(machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
    const Machine::AvailableFirmware latest = machine.latestAvailableFirmware();
    EXPECT_EQ(latest.versions, offeredVersions());
    EXPECT_TRUE(latest.needsDownload);
    // (4 + 1024) * 2 + 745000 * 4 / 3
    EXPECT_EQ(latest.downloadSize, 995389);

    ASSERT_TRUE(machine.selectLatestFirmware());
    EXPECT_EQ(machine.state(), Machine::DOWNLOADING_FIRMWARE);
    ASSERT_TRUE(waitFor([this] { return machine.state() != Machine::DOWNLOADING_FIRMWARE; }));
    // Extraction follows only once the download has been assembled and parsed into the catalog.
    EXPECT_EQ(machine.state(), Machine::EXTRACTING_FIRMWARE) << text(log.joined());
    EXPECT_EQ(machine.downloadPercent(), 100);
    ASSERT_EQ(catalog.entries.size(), 1u);
    // Exactly one entry means ExpectedBytesParser matched the assembled file byte for byte.
    EXPECT_EQ(catalog.entries[0].second, offeredVersions());
    EXPECT_TRUE(log.warnings().isEmpty()) << text(log.joined());
}

TEST_F(RemoteUpdateTest, AFailedSearchLeavesOnlyTheLocalOffer)
{
    // The server never answers, so the search ends only when the 1000 ms transfer time-out
    // expires.
    server.setHandler([](const HttpRequestRecord &) { return Reply::silence(); });
    identifyAndSearch();
    EXPECT_EQ(machine.state(), Machine::NO_UPDATES_AVAILABLE);
    // The machine falls back to the local catalog, which is empty here, so there is no update.
    EXPECT_TRUE(log.contains(QtInfoMsg, QStringLiteral("Search for updates yielded no results")));
    EXPECT_TRUE(log.warnings().value(0).startsWith(QStringLiteral("Failed to check for latest version")))
        << text(log.joined());
}

TEST_F(RemoteUpdateTest, AFailedDownloadFailsTheRun)
{
    // The faults are an HTTP 500, no reply at all, and a well-formed segment reply whose detector
    // name differs in case from kDetectorName and whose bytes are not the firmware.
    const Reply faults[] = {Reply::withStatus(500), Reply::silence(),
                            Reply::ok(wrapped(segmentObject(2, QStringLiteral("qy26"), QByteArray(5000, 'x'))))};
    for (const Reply &fault : faults) {
        // The fixture keeps one log for the whole test, so each fault starts from an empty log.
        log.clear();
        serveOffer(fault);
        identifyAndSearch();
        ASSERT_TRUE(machine.selectLatestFirmware());
        ASSERT_TRUE(waitFor([this] { return machine.state() != Machine::DOWNLOADING_FIRMWARE; }));
        EXPECT_EQ(machine.state(), Machine::FAILED);
        EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("Download Failed"))) << text(log.joined());
        // The parser never ran on a complete file, so nothing was added to the catalog.
        EXPECT_TRUE(catalog.entries.empty());
    }
}

} // namespace
} // namespace quu::test
