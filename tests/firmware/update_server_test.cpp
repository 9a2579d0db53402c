// The update-server client against a loopback HTTP server: the JSON field
// readers, the requests on the wire, the search, the segment download and every
// way a server can fail them.

#include "firmware/noop_remote_firmware_locator.h"
#include "firmware/pd2_update_server_downloader.h"
#include "firmware/pd2_update_server_firmware_locator.h"
#include "firmware/update_server_json.h"
#include "update_server_fixture.h"

#include <QFile>
#include <QMap>
#include <QJsonArray>
#include <QPointer>
#include <QSignalSpy>

#include <functional>
#include <memory>

namespace quu::test {
namespace {

using fwup::JsonFieldStatus;
using Reply = ScriptedHttpReply;

// ---------------------------------------------------------------- readers

struct ReaderCase
{
    // Any reader text other than bool, int or text falls through to the base64 branch of the loop.
    const char *reader; // bool, int, text, base64
    const char *object; // the reply object; the member read is "v"
    JsonFieldStatus status;
    // Left empty in the MISSING and MALFORMED rows, because the loop compares it only when the
    // expected status is OK.
    QVariant value; // the value read when OK
};

// Each row names a reader, a one-member object and the status it must give. Bools take numbers and
// the texts "true" and "false". Ints take bools, numbers and decimal texts in 32-bit range, with a
// leading space or plus sign allowed. Text spells numbers and bools out, and base64 needs a
// string. The lowest int is written -2147483647 - 1 because 2147483648 does not fit an int
// literal. 4294967297 is 2^32 + 1, so it must be refused rather than read as 1.
TEST(UpdateServerJsonTest, ReadersAcceptTheirFormsAndNameEveryOtherOne)
{
    const ReaderCase cases[] = {
        {"bool", R"({"v":true})", JsonFieldStatus::OK, true},
        {"bool", R"({"v":1})", JsonFieldStatus::OK, true},
        {"bool", R"({"v":0})", JsonFieldStatus::OK, false},
        {"bool", R"({"v":"true"})", JsonFieldStatus::OK, true},
        {"bool", R"({"v":"false"})", JsonFieldStatus::OK, false},
        {"bool", R"({"v":null})", JsonFieldStatus::MALFORMED, {}},
        {"bool", R"({"v":[true]})", JsonFieldStatus::MALFORMED, {}},
        {"bool", R"({"w":true})", JsonFieldStatus::MISSING, {}},
        {"int", R"({"v":1500000})", JsonFieldStatus::OK, 1500000},
        {"int", R"({"v":"1000"})", JsonFieldStatus::OK, 1000},
        // A text is read only when it is a decimal int in range.
        {"int", R"({"v":"2147483647"})", JsonFieldStatus::OK, 2147483647},
        {"int", R"({"v":"-2147483648"})", JsonFieldStatus::OK, -2147483647 - 1},
        {"int", R"({"v":" 5"})", JsonFieldStatus::OK, 5},
        {"int", R"({"v":"+7"})", JsonFieldStatus::OK, 7},
        {"int", R"({"v":"4294967297"})", JsonFieldStatus::MALFORMED, {}},
        {"int", R"({"v":"2147483648"})", JsonFieldStatus::MALFORMED, {}},
        {"int", R"({"v":"-2147483649"})", JsonFieldStatus::MALFORMED, {}},
        {"int", R"({"v":"12abc"})", JsonFieldStatus::MALFORMED, {}},
        {"int", R"({"v":"5.0"})", JsonFieldStatus::MALFORMED, {}},
        {"int", R"({"v":""})", JsonFieldStatus::MALFORMED, {}},
        {"int", R"({"v":"many"})", JsonFieldStatus::MALFORMED, {}},
        {"int", R"({"v":true})", JsonFieldStatus::OK, 1},
        {"int", R"({"v":-3})", JsonFieldStatus::OK, -3},
        {"int", R"({"v":3e10})", JsonFieldStatus::MALFORMED, {}},
        {"int", R"({"v":{}})", JsonFieldStatus::MALFORMED, {}},
        {"int", R"({})", JsonFieldStatus::MISSING, {}},
        {"text", R"({"v":"QY26"})", JsonFieldStatus::OK, QStringLiteral("QY26")},
        {"text", R"({"v":26})", JsonFieldStatus::OK, QStringLiteral("26")},
        {"text", R"({"v":false})", JsonFieldStatus::OK, QStringLiteral("false")},
        {"text", R"({"v":null})", JsonFieldStatus::MALFORMED, {}},
        {"text", R"({})", JsonFieldStatus::MISSING, {}},
        // base64.b64decode("AAEC/w==") == b"\x00\x01\x02\xff"
        {"base64", R"({"v":"AAEC/w=="})", JsonFieldStatus::OK, QByteArray::fromHex("000102ff")},
        // Characters outside the alphabet are skipped: read as "AAEC".
        {"base64", R"({"v":"A!A E*C"})", JsonFieldStatus::OK, QByteArray::fromHex("000102")},
        {"base64", R"({"v":12})", JsonFieldStatus::MALFORMED, {}},
        {"base64", R"({})", JsonFieldStatus::MISSING, {}},
    };
    // SCOPED_TRACE labels every failure with the reader and the object, so a failing row can be
    // found in the table.
    for (const ReaderCase &c : cases) {
        SCOPED_TRACE(std::string(c.reader) + " " + c.object);
        // A row such as {} parses to an object without "v", which is how the MISSING status is
        // reached.
        const QJsonObject object = QJsonDocument::fromJson(c.object).object();
        const QString name = QStringLiteral("v");
        const std::string reader = c.reader;
        QVariant value;
        // The starting OK is always overwritten, since exactly one branch below runs for each row.
        JsonFieldStatus status = JsonFieldStatus::OK;
        if (reader == "bool") {
            bool read = false;
            status = fwup::readJsonBool(object, name, &read);
            // The out-parameter is stored whatever the status; it is looked at only for OK rows.
            value = read;
        } else if (reader == "int") {
            int read = 0;
            status = fwup::readJsonInt(object, name, &read);
            value = read;
        } else if (reader == "text") {
            QString read;
            status = fwup::readJsonText(object, name, &read);
            value = read;
        } else {
            QByteArray read;
            status = fwup::readJsonBase64(object, name, &read);
            value = read;
        }
        EXPECT_EQ(status, c.status);
        // What a reader leaves in its out-parameter after a failure is not checked.
        if (c.status == JsonFieldStatus::OK) {
            EXPECT_EQ(value, c.value);
        }
    }
}

// readJsonVersion answers with a bool rather than a status and logs its own debug line naming the
// member. It logs "malformed" when the member is a number, and "does not contain" when the member
// is absent. The successful read of "detver" adds no debug line, since exactly two are expected.
TEST(UpdateServerJsonTest, VersionReaderTakesTextOnlyAndLogsWhatIsWrong)
{
    LogCapture log;
    const QJsonObject object = QJsonDocument::fromJson(R"({"detver":"2.10.3","podver":105})").object();
    fwup::Version version;
    EXPECT_TRUE(fwup::readJsonVersion(object, QStringLiteral("detver"), &version));
    // "2.10.3" must read as 2, 10, 3, so each dotted part is taken as a whole number.
    EXPECT_EQ(version, fwup::Version(2, 10, 3));
    EXPECT_FALSE(fwup::readJsonVersion(object, QStringLiteral("podver"), &version));
    EXPECT_FALSE(fwup::readJsonVersion(object, QStringLiteral("other"), &version));
    EXPECT_EQ(log.lines(QtDebugMsg),
              QStringList({QStringLiteral("Update query response's \"podver\" malformed"),
                           QStringLiteral("Update query response does not contain \"other\"")}));
}

// unwrapUpdateServerReply parses from the first '{' up to, but not including, the body's last
// byte. It reports failure through the error text, which stays empty exactly when the slice
// parses. For x({"update":false}) the slice starts at '{' and drops the final ')'.
TEST(UpdateServerJsonTest, RepliesAreUnwrappedFromTheFirstBraceLessTheLastCharacter)
{
    struct Case
    {
        QByteArray body;
        bool parses;
        QByteArray compact; // the document read, when it parses
    };
    const Case cases[] = {
        {R"(x({"update":false}))", true, R"({"update":false})"},
        {R"(callback_name  (  {"a":{"b":1}}))", true, R"({"a":{"b":1}})"},
        // No brace: the whole body, less its last character.
        {"[1,2]x", true, "[1,2]"},
        // The closing parenthesis is missing, so the object's own brace goes.
        {R"(x({"update":false})", false, {}},
        {R"(x({"update":fals}))", false, {}},
        {"", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        QString error;
        const QJsonDocument document = fwup::unwrapUpdateServerReply(c.body, &error);
        // An empty error stands for success, so a row that should fail must set it; the message is
        // printed to help diagnose a mismatch.
        EXPECT_EQ(error.isEmpty(), c.parses) << text(error);
        if (c.parses) {
            // The compact form checks what was read, not just that something parsed; in the row
            // with spaces, everything before the brace is cut away.
            EXPECT_EQ(document.toJson(QJsonDocument::Compact), c.compact);
        }
    }
}

TEST(UpdateServerUrlTest, HttpsAnywhereAndPlainHttpOnlyToThisMachine)
{
    const std::pair<const char *, bool> cases[] = {
        {"https://updates.example.com", true},
        {"https://updates.example.com:8443/api", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.0.0.2", true},
        {"http://localhost:8080", true},
        {"http://[::1]:8080", true},
        {"http://updates.example.com", false},
        {"http://127.0.0.1.example.com", false},
        {"http://10.0.0.1", false},
        {"ftp://127.0.0.1", false},
        {"file:///tmp/update", false},
        {"", false},
    };
    for (const auto &[url, allowed] : cases) {
        // The URL is printed with a failed expectation so the row can be told apart.
        EXPECT_EQ(fwup::isAllowedUpdateServerUrl(QUrl(QString::fromLatin1(url))), allowed) << url;
    }
}

// Every hop must meet the rule for a first request and may not step down from https to plain http,
// even to this machine. Stepping up from plain http on this machine to https elsewhere is allowed.
TEST(UpdateServerUrlTest, EveryRedirectHopKeepsTheRuleAndNeverLeavesHttps)
{
    struct Case
    {
        const char *from;
        const char *to;
        bool allowed;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/update", "http://127.0.0.1:8080/moved", true},
        {"http://127.0.0.1:8080/update", "http://localhost:9090/update", true},
        {"http://127.0.0.1:8080/update", "https://updates.example.com/update", true},
        {"https://updates.example.com/update", "https://mirror.example.com/update", true},
        {"http://127.0.0.1:8080/update", "http://update.example.invalid/update", false},
        {"https://updates.example.com/update", "http://update.example.invalid/update", false},
        // Less safe than where it came from, though the target itself is allowed.
        {"https://updates.example.com/update", "http://127.0.0.1:8080/update", false},
        {"http://127.0.0.1:8080/update", "ftp://127.0.0.1/update", false},
    };
    for (const Case &c : cases) {
        const QUrl from(QString::fromLatin1(c.from));
        const QUrl to(QString::fromLatin1(c.to));
        // Both ends of the hop are printed, since the same target can be allowed from one source
        // and refused from another.
        EXPECT_EQ(fwup::isAllowedUpdateServerRedirect(from, to), c.allowed) << c.from << " -> " << c.to;
    }
}

// ---------------------------------------------------------------- locators

TEST(NoopRemoteFirmwareLocatorTest, FinishesItsOwnTypesSearchAfterTheDelayWithNothing)
{
    fwup::NoopRemoteFirmwareLocator locator(fwup::BRUND_MODEL_2, 20);
    QSignalSpy finished(&locator, &fwup::RemoteFirmwareLocator::searchFinished);
    const fwup::BrundSystemIdentity other(fwup::Version(1, 0, 0), 1, QStringLiteral("S"), fwup::BRUND_MODEL_1, true);
    const fwup::BrundSystemIdentity own(fwup::Version(1, 0, 0), 1, QStringLiteral("S"), fwup::BRUND_MODEL_2, true);
    // The locator serves only BRUND_MODEL_2, so the BRUND_MODEL_1 identity is refused at once and
    // starts nothing.
    EXPECT_FALSE(locator.searchForUpdates(other));
    ASSERT_TRUE(locator.searchForUpdates(own));
    // The accepted search does not signal inside searchForUpdates; the signal arrives later from
    // the event loop, which wait runs for up to five seconds.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(finished.wait(5000));
    EXPECT_EQ(finished.count(), 1);
    // A search that ends with nothing leaves no offer, so no downloader is made.
    EXPECT_EQ(locator.createDownloader(), nullptr);
}

// update, size and segments are QJsonValues so each case can give them as bools, numbers or texts.
// Both versions stay fixed at 2.1.0 and 1.0.5, the values the downloader checks below expect.
QJsonObject offer(const QJsonValue &update, const QJsonValue &size, const QJsonValue &segments)
{
    return QJsonObject{{QStringLiteral("update"), update},
                       {QStringLiteral("appsize"), size},
                       {QStringLiteral("totalsegments"), segments},
                       {QStringLiteral("detver"), QStringLiteral("2.1.0")},
                       {QStringLiteral("podver"), QStringLiteral("1.0.5")}};
}

// A plain-http address on another machine; the name can never resolve, and the
// fixture's catcher would see any request sent to it.
const QByteArray kOutsideUpdateUrl = "http://update.example.invalid/update?callback=x";

// This is the warning logged when a hop points to kOutsideUpdateUrl. It quotes the whole URL,
// query included, so the expected text matches the redirect target exactly.
QString refusedOutsideQuery()
{
    return QStringLiteral("Not searching for updates: the update server must be reached over https, not \"%1\"")
        .arg(QString::fromLatin1(kOutsideUpdateUrl));
}

// Each LocatorTest owns one locator aimed at the fixture's loopback server; search drives it
// through one complete query.
class LocatorTest : public UpdateServerTest
{
protected:
    // Searches once and waits for the end; false when the search did not start
    // or searchFinished did not come exactly once.
    bool search()
    {
        // The spy exists before searchForUpdates runs, so even an early signal is counted.
        QSignalSpy finished(locator.get(), &fwup::RemoteFirmwareLocator::searchFinished);
        if (!locator->searchForUpdates(identity))
            return false;
        // waitFor returns on the first signal, and only a count of exactly one after the short
        // extra wait passes.
        waitFor([&] { return finished.count() > 0; });
        processEventsUntil([] { return false; }, 20); // a second signal would come now
        return finished.count() == 1;
    }

    // The identity's model is the locator's own, so searches with it are accepted. Its version is
    // 1.0.0, yet the query expected below sends 0.0.0 for both software versions.
    const fwup::BrundSystemIdentity identity{fwup::Version(1, 0, 0), 1, QStringLiteral("QY26-1"),
                                             fwup::BRUND_MODEL_2, true};
    // The configured URL's path, query and fragment are not sent.
    std::unique_ptr<fwup::Pd2UpdateServerFirmwareLocator> locator =
        std::make_unique<fwup::Pd2UpdateServerFirmwareLocator>(
            fwup::BRUND_MODEL_2, QStringLiteral("QY26 Pro"),
            server.url().resolved(QUrl(QStringLiteral("/api/v2?old=1#top"))), timings);
};

// The query is a GET to /update carrying the callback item first, then action, detectorname with
// its space percent-encoded as %20, and both versions, in exactly this order.
TEST_F(LocatorTest, QueryReplacesThePathAndSendsItsItemsInOrder)
{
    // serve makes the fixture answer every request with this reply; an update of false ends the
    // search without an offer.
    serve(Reply::ok(wrapped(offer(false, 0, 0))));
    ASSERT_TRUE(search());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target,
              "/update?callback=x&action=getdetver&detectorname=QY26%20Pro&detsoftver=0.0.0&podsoftver=0.0.0");
}

// Even after events have been processed for a while, the refused search has sent nothing to the
// server.
TEST_F(LocatorTest, AnotherSystemTypeIsNotSearchedFor)
{
    const fwup::BrundSystemIdentity other(fwup::Version(1, 0, 0), 1, QStringLiteral("S"), fwup::BRUND_MODEL_1, true);
    EXPECT_FALSE(locator->searchForUpdates(other));
    processEventsUntil([] { return false; }, 20);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(LocatorTest, ValidRepliesOfferADownloaderOnlyWhenTheyHaveAnUpdate)
{
    struct Case
    {
        QJsonObject reply;
        bool offered;
        int expectedSize; // of the downloader: (8 + 1024) * segments + size * 4 / 3
    };
    // Worked sizes from the formula: 3 segments of an application of 1500000 give 1032 * 3 = 3096
    // plus 1500000 * 4 / 3 = 2000000, so 2003096. One segment of 1000 gives 1032 + 4000 / 3 = 1032
    // + 1333 = 2365, the integer division dropping the remainder.
    const Case cases[] = {
        {offer(true, 1500000, 3), true, 2003096},
        {offer(QStringLiteral("true"), QStringLiteral("1000"), 1), true, 2365},
        {offer(1, 1000, QStringLiteral("1")), true, 2365},
        {offer(false, 0, 0), false, -1},
        {offer(QStringLiteral("false"), 1500000, 3), false, -1},
    };
    // All rows share one locator, so each search replaces the result of the one before. The log is
    // cleared so warnings and debug lines belong to this search alone.
    for (const Case &c : cases) {
        SCOPED_TRACE(QJsonDocument(c.reply).toJson(QJsonDocument::Compact).toStdString());
        serve(Reply::ok(wrapped(c.reply)));
        log.clear();
        ASSERT_TRUE(search());
        // A null downloader means the last search made no offer.
        const std::unique_ptr<fwup::FirmwareDownloader> downloader = locator->createDownloader();
        ASSERT_EQ(downloader != nullptr, c.offered);
        EXPECT_TRUE(log.warnings().isEmpty()) << text(log.joined());
        // A reply without an update logs a debug line naming the detector and is not a warning;
        // the loop then moves on to the next row.
        if (!c.offered) {
            EXPECT_TRUE(
                log.contains(QtDebugMsg, QStringLiteral("Server indicates no update available for \"QY26 Pro\"")));
            continue;
        }
        EXPECT_EQ(downloader->detectorVersion(), fwup::Version(2, 1, 0));
        EXPECT_EQ(downloader->podVersion(), fwup::Version(1, 0, 5));
        // The reply carries no third version, so it stays a default Version.
        EXPECT_EQ(downloader->thirdComponentVersion(), fwup::Version());
        EXPECT_EQ(downloader->expectedDownloadSize(), c.expectedSize);
        // A second call still gives a downloader, so making one does not use up the offer; the
        // returned temporary is destroyed at once.
        EXPECT_NE(locator->createDownloader(), nullptr) << "each call makes a new downloader";
    }
}

// The info line gives the size both in bytes and in MB, and 1500000 bytes shows as 1.5 MB, so that
// figure is bytes divided by 1000000.
TEST_F(LocatorTest, AnOfferIsAnnouncedWithItsSize)
{
    serve(Reply::ok(wrapped(offer(true, 1500000, 3))));
    ASSERT_TRUE(search());
    EXPECT_EQ(log.lines(QtInfoMsg),
              QStringList(QStringLiteral(
                  "There is an update available for QY26 Pro: det 2.1.0, pod 1.0.5. It is 1500000 bytes (1.5 MB)")));
}

// Each fault follows a valid offer, so the test also shows that a failed query
// forgets the offer before it.
TEST_F(LocatorTest, EveryFaultEndsTheSearchWithAWarningAndNoOffer)
{
    // Each broken reply is a valid offer with one member removed or given the wrong type, so any
    // refusal comes from that single member.
    QJsonObject missing = offer(true, 1500000, 3);
    missing.remove(QStringLiteral("totalsegments"));
    QJsonObject versionAsNumber = offer(true, 1500000, 3);
    versionAsNumber[QStringLiteral("detver")] = 2;
    QJsonObject sizeAsArray = offer(true, 1500000, 3);
    sizeAsArray[QStringLiteral("appsize")] = QJsonArray{1};
    // Cut to 32 bits this would read as 1.
    const QJsonObject sizeBeyondInt = offer(true, QStringLiteral("4294967297"), 3);
    // huge wraps one member of 1500000 'A's. Two of them back to back make a body of over 3000000
    // bytes, which must be cut off with a warning containing "exceeds", whether its length is
    // announced or it comes chunked.
    const QByteArray huge = wrapped(QJsonObject{{QStringLiteral("pad"), QString(1500000, QLatin1Char('A'))}});

    struct Case
    {
        const char *name;
        Reply reply;
        QStringList warnings;
        QString debug; // a debug line that names the fault, if any
    };
    const QString failedQuery = QStringLiteral("Failed to check for latest version");
    const QString badReply = QStringLiteral("Failed to parse server response for latest version");
    // Failures of the transfer (status 500, a closed connection, silence) give the generic
    // failedQuery warning with no debug line. Bodies that arrive but cannot be used give badReply,
    // plus a debug line naming the cause.
    const Case cases[] = {
        {"status 500", Reply::withStatus(500, "oops"), {failedQuery}, {}},
        {"connection closed", Reply::close(), {failedQuery}, {}},
        {"broken JSON", Reply::ok(R"(x({"update":true,"appsize":)"), {badReply},
         QStringLiteral("Error parsing update query response JSON:")},
        {"not wrapped", Reply::ok(QJsonDocument(offer(true, 1500000, 3)).toJson(QJsonDocument::Compact)), {badReply},
         QStringLiteral("Error parsing update query response JSON:")},
        {"version as a number", Reply::ok(wrapped(versionAsNumber)), {badReply},
         QStringLiteral("Update query response's \"detver\" malformed")},
        {"size as an array", Reply::ok(wrapped(sizeAsArray)), {badReply},
         QStringLiteral("Update query response's \"appsize\" malformed")},
        {"size as a text beyond int", Reply::ok(wrapped(sizeBeyondInt)), {badReply},
         QStringLiteral("Update query response's \"appsize\" malformed")},
        {"member missing", Reply::ok(wrapped(missing)), {badReply},
         QStringLiteral("Update query response does not contain \"totalsegments\"")},
        {"silence", Reply::silence(), {failedQuery}, {}},
        {"redirect to plain http elsewhere", Reply::redirect(kOutsideUpdateUrl), {refusedOutsideQuery()}, {}},
        {"oversized body", Reply::ok(huge + huge), {QStringLiteral("exceeds")}, {}},
        {"oversized chunked body", Reply::chunkedBody(huge + huge), {QStringLiteral("exceeds")}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A valid offer comes first and the fault second; since createDownloader must then return
        // null, a failed search forgets the offer it replaced.
        serve(Reply::ok(wrapped(offer(true, 1500000, 3))));
        ASSERT_TRUE(search());
        serve(c.reply);
        log.clear();
        ASSERT_TRUE(search());
        EXPECT_EQ(locator->createDownloader(), nullptr);
        expectLogged(c.warnings, c.debug);
    }
}

// The first two rows move within the loopback server by a relative and by an absolute address and
// end in an offer. The third takes one good hop and then points to plain http elsewhere, which is
// refused at that second hop.
TEST_F(LocatorTest, EveryRedirectHopMeetsTheRuleOfTheFirstRequest)
{
    const Reply offered = Reply::ok(wrapped(offer(true, 1500000, 3)));
    const QByteArray moved = "/moved/update?callback=x";
    struct Case
    {
        const char *name;
        QMap<QString, Reply> byPath;
        bool offered;
        QStringList warnings;
    };
    const Case cases[] = {
        {"relative, on this machine", {{"/update", Reply::redirect(moved)}, {"/moved/update", offered}}, true, {}},
        {"absolute, on this machine",
         {{"/update", Reply::redirect(server.url().toEncoded() + moved)}, {"/moved/update", offered}},
         true,
         {}},
        {"on this machine, then to plain http elsewhere",
         {{"/update", Reply::redirect(moved)}, {"/moved/update", Reply::redirect(kOutsideUpdateUrl)}},
         false,
         {refusedOutsideQuery()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QMap<QString, Reply> byPath = c.byPath;
        // The handler keeps its own copy of the map and looks up the path without the query; any
        // path not listed answers 404.
        server.setHandler([byPath](const HttpRequestRecord &request) {
            return byPath.value(request.path, Reply::withStatus(404));
        });
        log.clear();
        ASSERT_TRUE(search());
        EXPECT_EQ(locator->createDownloader() != nullptr, c.offered);
        expectLogged(c.warnings);
    }
}

// The server stays silent, so the locator is destroyed with its request outstanding. Events are
// processed past the transfer time-out, so anything still armed would have fired by then. The
// lambda's context object is the locator itself, so the connection ends with it.
TEST_F(LocatorTest, ALocatorDestroyedDuringASearchIsSilent)
{
    serve(Reply::silence());
    int reports = 0;
    QObject::connect(locator.get(), &fwup::RemoteFirmwareLocator::searchFinished, locator.get(),
                     [&reports] { ++reports; });
    ASSERT_TRUE(locator->searchForUpdates(identity));
    // Waiting until the server has seen the request makes sure the search is really in flight when
    // the locator goes away.
    ASSERT_TRUE(waitFor([this] { return !server.requests().isEmpty(); }));
    locator.reset();
    processEventsUntil([] { return false; }, kTransferTimeoutMs + 100);
    EXPECT_EQ(reports, 0);
}

TEST_F(LocatorTest, PlainHttpToAnotherMachineIsRefused)
{
    // This replaces the fixture's locator with one configured for plain http to another host.
    locator = std::make_unique<fwup::Pd2UpdateServerFirmwareLocator>(
        fwup::BRUND_MODEL_2, detectorName(), QUrl(QStringLiteral("http://updates.example.com")), timings);
    // The refusal comes from searchForUpdates itself, before any request, and produces exactly one
    // warning quoting the configured URL.
    EXPECT_FALSE(locator->searchForUpdates(identity));
    EXPECT_EQ(log.warnings(),
              QStringList(QStringLiteral("Not searching for updates: the update server must be reached over https, "
                                         "not \"http://updates.example.com\"")));
}

// ---------------------------------------------------------------- downloader

// Like kOutsideUpdateUrl, for a segment.
const QByteArray kOutsideSegmentUrl = "http://update.example.invalid/detcode?segnum=2";

// DownloaderTest builds downloaders against the loopback server, writes into the fixture's folder
// and reads the result back with written.
class DownloaderTest : public UpdateServerTest
{
protected:
    std::unique_ptr<fwup::Pd2UpdateServerDownloader> makeDownloader(int totalSegments, int applicationSize,
                                                                    const QUrl &url = {})
    {
        // The versions 2.1.0 and 1.0.5 come back in each segment request as detsoftver and
        // podsoftver; an empty url selects the fixture's server.
        auto downloader = std::make_unique<fwup::Pd2UpdateServerDownloader>(
            fwup::Version(2, 1, 0), fwup::Version(1, 0, 5), url.isEmpty() ? server.url() : url, detectorName(),
            totalSegments, applicationSize, nullptr, timings);
        // Cases may replace this path afterwards, as long as they do so before startDownload.
        downloader->setOutputPath(outputPath());
        return downloader;
    }

    QString outputPath() const { return folder.filePath(QStringLiteral("download.qyb")); }

    QByteArray written() const
    {
        QFile file(outputPath());
        // A file that cannot be opened reads as empty, so a download that never created its file
        // compares equal to an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Serves segment n of the given firmware segments, each reply produced by
    // make (segment number, its bytes). The replies are made up front, so that
    // the server answers at once even on a busy machine.
    void serveSegments(const QList<QByteArray> &segments,
                       const std::function<Reply(int, const QByteArray &)> &make = {})
    {
        // Replies are indexed by segment number less one, so segment 1 is replies[0].
        QList<Reply> replies;
        for (int n = 1; n <= segments.size(); ++n) {
            const QByteArray &data = segments[n - 1];
            replies.append(make ? make(n, data)
                                : Reply::ok(wrapped(segmentObject(n, QString::fromLatin1(kDetectorName), data))));
        }
        server.setHandler([replies](const HttpRequestRecord &request) {
            // A missing or non-numeric segnum gives 0 and so index -1. That index, or any number
            // past the list, falls back to the 404 reply through QList::value.
            const int n = request.query.queryItemValue(QStringLiteral("segnum")).toInt();
            return replies.value(n - 1, Reply::withStatus(404));
        });
    }

    // Starts the download and waits for its end; the results of every finished
    // signal and every progress value.
    struct Run
    {
        QList<bool> results;
        QList<int> progress;
    };
    Run run(fwup::Pd2UpdateServerDownloader &downloader)
    {
        Run result;
        // Every finished and progress signal is recorded, so a second finished shows up as a
        // second entry in results.
        QObject::connect(&downloader, &fwup::FirmwareDownloader::finished, &downloader,
                         [&result](bool success) { result.results.append(success); });
        QObject::connect(&downloader, &fwup::FirmwareDownloader::downloadProgress, &downloader,
                         [&result](int percent) { result.progress.append(percent); });
        downloader.startDownload();
        waitFor([&] { return !result.results.isEmpty(); });
        processEventsUntil([] { return false; }, 20); // a second signal would come now
        return result;
    }
};

TEST_F(DownloaderTest, ThreeSegmentsLandBackToBackInTheFile)
{
    // 740000 + 740000 + 20000 = 1500000, the application size offered to the downloader below.
    const QList<QByteArray> segments = {segmentBytes(1, 740000), segmentBytes(2, 740000), segmentBytes(3, 20000)};
    // The second segment comes chunked, without a length.
    serveSegments(segments, [](int n, const QByteArray &data) {
        const QByteArray body = wrapped(segmentObject(n, QString::fromLatin1(kDetectorName), data));
        return n == 2 ? Reply::chunkedBody(body) : Reply::ok(body);
    });
    auto downloader = makeDownloader(3, 1500000);
    const Run result = run(*downloader);

    EXPECT_EQ(result.results, QList<bool>{true}) << text(log.joined());
    EXPECT_TRUE(written() == segments[0] + segments[1] + segments[2]);
    EXPECT_TRUE(log.warnings().isEmpty()) << text(log.joined());
    EXPECT_TRUE(log.contains(QtInfoMsg, QStringLiteral("Finished writing download to \"%1\"").arg(outputPath())));
    QStringList targets;
    for (const HttpRequestRecord &request : server.requests())
        targets.append(QString::fromLatin1(request.target));
    // Segments are fetched one after another from /detcode, numbered from 1. Each request carries
    // the detector name and the versions given to the downloader, with segnum last.
    EXPECT_EQ(targets, QStringList({
                           "/detcode?callback=x&detectorname=QY26&detsoftver=2.1.0&podsoftver=1.0.5&segnum=1",
                           "/detcode?callback=x&detectorname=QY26&detsoftver=2.1.0&podsoftver=1.0.5&segnum=2",
                           "/detcode?callback=x&detectorname=QY26&detsoftver=2.1.0&podsoftver=1.0.5&segnum=3",
                       }));
    // Progress must end at exactly 100 once all three segments are in.
    ASSERT_FALSE(result.progress.isEmpty());
    EXPECT_EQ(result.progress.last(), 100);
}

// Progress at the end of each segment reply, whose length the server announces:
// 100 * ((n - 1) * 740000 / A + share of segment n), cut to an integer.
TEST_F(DownloaderTest, ProgressCountsEachSegmentByItsShareOfTheApplication)
{
    // Row one: after segment 1, 100 * 740000 / 1500000 = 49.3, cut to 49. After segment 2, 100 *
    // 1480000 / 1500000 = 98.6, cut to 98. Segment 3 adds its 20000 to reach 100. Row two: 1480000
    // is 2 * 740000, so the remainder is 0 and both segments count fully, giving 50 and 100.
    struct Case
    {
        int totalSegments;
        int applicationSize;
        QList<int> segmentSizes;
        QList<int> endOfSegment; // the last progress value of each segment
    };
    const Case cases[] = {
        // The last segment counts as 20000 bytes.
        {3, 1500000, {740000, 740000, 20000}, {49, 98, 100}},
        // A remainder of 0 counts the last segment as a full one.
        {2, 1480000, {740000, 740000}, {50, 100}},
        // No size offered: each segment counts the same.
        {2, 0, {1000, 1000}, {50, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.applicationSize);
        QList<QByteArray> segments;
        for (int i = 0; i < c.segmentSizes.size(); ++i)
            segments.append(segmentBytes(i + 1, c.segmentSizes[i]));
        serveSegments(segments);
        auto downloader = makeDownloader(c.totalSegments, c.applicationSize);
        // The last value reported while segment n was the newest request.
        QMap<int, int> lastBySegment;
        QList<int> progress;
        QObject::connect(downloader.get(), &fwup::FirmwareDownloader::downloadProgress, downloader.get(),
                         [&](int percent) {
                             // The request count is the number of the segment being fetched, so
                             // each value is filed under that segment and overwrites its earlier
                             // values. QMap keeps its keys sorted, so values() lists the segments
                             // in order.
                             lastBySegment[int(server.requests().size())] = percent;
                             progress.append(percent);
                         });
        const Run result = run(*downloader);
        ASSERT_EQ(result.results, QList<bool>{true}) << text(log.joined());
        EXPECT_EQ(lastBySegment.values(), c.endOfSegment);
        // No reported value may fall outside 0 to 100, including those in the middle of a segment.
        for (int percent : progress) {
            EXPECT_TRUE(percent >= 0 && percent <= 100) << percent;
        }
    }
}

TEST_F(DownloaderTest, RedirectsWithinThisMachineAreFollowed)
{
    const QList<QByteArray> segments = {segmentBytes(1, 1000), segmentBytes(2, 500)};
    QList<Reply> replies;
    for (int n = 1; n <= segments.size(); ++n)
        replies.append(Reply::ok(wrapped(segmentObject(n, detectorName(), segments[n - 1]))));
    // Segment 1 moves by a relative address, segment 2 by an absolute one.
    const QByteArray absolute = server.url().toEncoded();
    // Any request to /detcode is answered with a redirect to /moved plus the original target,
    // query included. The moved request therefore still carries segnum and is served the segment.
    server.setHandler([replies, absolute](const HttpRequestRecord &request) {
        const int n = request.query.queryItemValue(QStringLiteral("segnum")).toInt();
        if (request.path == QLatin1String("/detcode"))
            return Reply::redirect((n == 1 ? QByteArray() : absolute) + "/moved" + request.target);
        return replies.value(n - 1, Reply::withStatus(404));
    });
    auto downloader = makeDownloader(2, 1500);
    EXPECT_EQ(run(*downloader).results, QList<bool>{true}) << text(log.joined());
    EXPECT_TRUE(written() == segments[0] + segments[1]);
    EXPECT_TRUE(log.warnings().isEmpty()) << text(log.joined());
}

TEST_F(DownloaderTest, OddButValidRepliesAreWritten)
{
    struct Case
    {
        const char *name;
        int totalSegments;
        QByteArray base64; // the "segment" text of the one reply
        QByteArray file;
    };
    const Case cases[] = {
        // Characters outside the Base64 alphabet are skipped: "AAEC/w==".
        {"base64 junk", 1, "AA*EC /w==!", QByteArray::fromHex("000102ff")},
        // A total of 0 still fetches and writes segment 1.
        {"no segments announced", 0, "AAEC", QByteArray::fromHex("000102")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray base64 = c.base64;
        // Every request gets the same one-segment reply, whatever segnum it asks for.
        server.setHandler([base64](const HttpRequestRecord &) {
            return Reply::ok(wrapped(QJsonObject{{QStringLiteral("segmentNumber"), 1},
                                                 {QStringLiteral("detectorName"), QString::fromLatin1(kDetectorName)},
                                                 {QStringLiteral("segment"), QString::fromLatin1(base64)}}));
        });
        // The offered size of 4 covers the at most four bytes these rows write.
        auto downloader = makeDownloader(c.totalSegments, 4);
        EXPECT_EQ(run(*downloader).results, QList<bool>{true}) << text(log.joined());
        EXPECT_EQ(written().toHex(), c.file.toHex());
    }
}

// Segment 1 is served well, segment 2 (of 2) is the fault: the download ends
// with false, warns and leaves segment 1 in the file.
TEST_F(DownloaderTest, EveryFaultEndsTheDownloadWithFalseAndAWarning)
{
    // Each fault is served as segment 2 of 2 after a good segment 1. This shows that a failure
    // stops the download but does not erase what was already written.
    const QString name = detectorName();
    const QByteArray first = segmentBytes(1, 1000);
    const QByteArray second = segmentBytes(2, 1000);
    auto segmentReply = [](const QJsonObject &object) { return Reply::ok(wrapped(object)); };
    QJsonObject noName = segmentObject(2, name, second);
    noName.remove(QStringLiteral("detectorName"));
    QJsonObject dataAsNumber = segmentObject(2, name, second);
    dataAsNumber[QStringLiteral("segment")] = 12;
    const QByteArray huge = wrapped(segmentObject(2, name, QByteArray(1500000, 'x')));
    const QString unhandleable = QStringLiteral("Unhandleable segment respose encountered");
    const QString failedSegment = QStringLiteral("Failed to download segment 2 -");

    struct Case
    {
        const char *name;
        Reply reply;
        QStringList warnings; // each warning starts with or contains its entry
        QString debug;
        // Every row keeps 2000 = 1000 + 1000, the size of the two good segments. In the last row,
        // 1000 + 741001 = 742001, one byte past 2000 + 740000 = 742000.
        int applicationSize = 2000;
    };
    const Case cases[] = {
        {"status 500", Reply::withStatus(500), {failedSegment}, {}},
        {"connection closed", Reply::close(), {failedSegment}, {}},
        {"silence", Reply::silence(), {failedSegment}, {}},
        {"broken JSON", Reply::ok(R"(x({"segmentNumber":2,)"), {unhandleable},
         QStringLiteral("Error parsing segment download response JSON:")},
        {"segment as a number", segmentReply(dataAsNumber), {unhandleable},
         QStringLiteral("Download segment response's \"segment\" malformed")},
        {"name missing", segmentReply(noName), {unhandleable},
         QStringLiteral("Download segment response does not contain \"detectorName\"")},
        {"refused",
         segmentReply({{QStringLiteral("request"), QStringLiteral("Segment number requested is not valid 2")}}),
         {QStringLiteral("Requested segment 2 of 2 but server says it doesn't exist")},
         {}},
        {"unknown request",
         segmentReply({{QStringLiteral("request"), QStringLiteral("Segment number requested is not valid")}}),
         {QStringLiteral("Unexpected response from the server"), unhandleable},
         {}},
        {"wrong segment number", segmentReply(segmentObject(3, name, second)),
         {QStringLiteral("We requested segment 2 but the server gave us segment 3")},
         {}},
        {"name in other letter case", segmentReply(segmentObject(2, QStringLiteral("qy26"), second)),
         {QStringLiteral("We requested a segment for \"QY26\" but got a segment for \"qy26\"")},
         {}},
        {"redirect to plain http elsewhere", Reply::redirect(kOutsideSegmentUrl),
         {QStringLiteral("Not downloading firmware: the update server must be reached over https, not \"%1\"")
              .arg(QString::fromLatin1(kOutsideSegmentUrl))},
         {}},
        {"oversized body", Reply::ok(huge), {QStringLiteral("exceeds")}, {}},
        {"oversized chunked body", Reply::chunkedBody(huge), {QStringLiteral("exceeds")}, {}},
        // The file may outgrow the offered 2000 bytes by one segment's payload
        // (740000 bytes), not by one byte more.
        {"file beyond the offered size", segmentReply(segmentObject(2, name, QByteArray(741001, 'x'))),
         {QStringLiteral("Download abandoned at segment 2: the file would outgrow the offered 2000 bytes")},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Reply fault = c.reply;
        const Reply firstReply = segmentReply(segmentObject(1, name, first));
        // Only segnum 1 gets the good reply; every other request, including any second try, gets
        // the fault.
        server.setHandler([fault, firstReply](const HttpRequestRecord &request) {
            if (request.query.queryItemValue(QStringLiteral("segnum")) == QLatin1String("1"))
                return firstReply;
            return fault;
        });
        log.clear();
        auto downloader = makeDownloader(2, c.applicationSize);
        EXPECT_EQ(run(*downloader).results, QList<bool>{false});
        // The file holds exactly segment 1, so nothing from the failed segment is appended.
        EXPECT_TRUE(written() == first) << "the segment before the fault stays in the file";
        expectLogged(c.warnings, c.debug);
    }
}

// Faults found before any request, such as a refused URL or an output file that will not open,
// still report finished(false) later rather than inside startDownload, and nothing is sent.
TEST_F(DownloaderTest, DownloadsThatCannotStartFailAfterADelay)
{
    struct Case
    {
        const char *name;
        QUrl url;
        QString path;
        QString warning;
    };
    // The folder "missing" is never created, so opening this path for writing fails.
    const QString missingFolder = folder.filePath(QStringLiteral("missing/download.qyb"));
    const Case cases[] = {
        {"plain http to another machine", QUrl(QStringLiteral("http://updates.example.com")), outputPath(),
         QStringLiteral("Not downloading firmware: the update server must be reached over https, not "
                        "\"http://updates.example.com\"")},
        {"file cannot be opened", server.url(), missingFolder,
         QStringLiteral("Failed to open \"%1\" for writing download to:").arg(missingFolder)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // makeDownloader sets the default path, and the row's own path replaces it before the
        // start.
        auto downloader = makeDownloader(1, 4, c.url);
        downloader->setOutputPath(c.path);
        QSignalSpy finished(downloader.get(), &fwup::FirmwareDownloader::finished);
        downloader->startDownload();
        EXPECT_EQ(finished.count(), 0) << "reported only after the delay";
        // Exactly one report follows, and its single argument is false.
        EXPECT_TRUE(finished.wait(5000));
        ASSERT_EQ(finished.count(), 1);
        EXPECT_FALSE(finished[0][0].toBool());
        ASSERT_EQ(log.warnings().size(), 1) << text(log.joined());
        EXPECT_TRUE(log.warnings()[0].startsWith(c.warning)) << text(log.warnings()[0]);
        EXPECT_TRUE(server.requests().isEmpty());
    }
}

TEST_F(DownloaderTest, AFullDiskFailsTheDownload)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full here";
    serveSegments({segmentBytes(1, 1000)});
    auto downloader = makeDownloader(1, 1000);
    downloader->setOutputPath(QStringLiteral("/dev/full"));
    EXPECT_EQ(run(*downloader).results, QList<bool>{false});
    ASSERT_EQ(log.warnings().size(), 1) << text(log.joined());
    EXPECT_TRUE(log.warnings()[0].startsWith(QStringLiteral("Failed to write download segment to file:")));
}

// A downloader may go away at any point after a failure or while it waits; it
// then reports nothing and leaves nothing behind that could call it.
TEST_F(DownloaderTest, ADownloaderDestroyedAfterAFailureOrInFlightIsSilent)
{
    // The downloader is destroyed while a failure report is pending on its delay, or while a
    // request is outstanding. Either way the finished counter must stay at zero afterwards.
    struct Case
    {
        const char *name;
        Reply reply;
        QString path;
        bool waitForRequest;
    };
    const Case cases[] = {
        {"within the delay of a failed open", Reply::silence(), folder.filePath(QStringLiteral("no/file")), false},
        {"with a request in flight", Reply::silence(), outputPath(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.reply);
        auto downloader = makeDownloader(2, 2000);
        downloader->setOutputPath(c.path);
        int reports = 0;
        QObject::connect(downloader.get(), &fwup::FirmwareDownloader::finished, downloader.get(),
                         [&reports](bool) { ++reports; });
        // Requests are counted from here, since the server keeps those of earlier rows.
        const qsizetype requestsBefore = server.requests().size();
        downloader->startDownload();
        if (c.waitForRequest) {
            ASSERT_TRUE(waitFor([&] { return server.requests().size() > requestsBefore; }));
        }
        downloader.reset();
        // Past the failure report's delay, or the request's time-out.
        processEventsUntil([] { return false; }, c.waitForRequest ? kTransferTimeoutMs + 100 : 100);
        EXPECT_EQ(reports, 0);
    }

    // Right after it reported a failure, from its own finished signal.
    serve(Reply::withStatus(500));
    // release hands the object to the deleteLater connection; the QPointer owns nothing and only
    // turns null once the deletion has run.
    QPointer<fwup::Pd2UpdateServerDownloader> downloader = makeDownloader(2, 2000).release();
    QObject::connect(downloader.data(), &fwup::FirmwareDownloader::finished, downloader.data(), &QObject::deleteLater);
    downloader->startDownload();
    // waitFor succeeds only when the deferred deletion has actually run.
    EXPECT_TRUE(waitFor([&] { return downloader.isNull(); }));
}

} // namespace
} // namespace quu::test
