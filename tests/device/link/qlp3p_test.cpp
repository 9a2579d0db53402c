/*
 * Tests the QL_P3P path to devices behind a local device-API service that speaks newline-separated
 * JSON over TCP. Codec tests drive QLP3PAPICodec directly with in-memory buffers. encode turns a
 * frame into request lines, led once by a connect request. decode splits received bytes into
 * lines, keeps an unfinished line in a separate line store, and passes rxFrame notifications for
 * its own device to a recording portal. Locator tests run QLP3PApiDetectorLocator against
 * FakeDeviceApiService, scripting its replies to getAvailableDevices. The last test builds a full
 * chain through the registered factory and exchanges a product-type request and reply over a
 * loopback socket.
 */
#include "device/link/connection_builder.h"
#include "device/locate/location.h"
#include "device/link/qlp3p_api_codec.h"
#include "device/link/qlp3p_connection_mechanism_factory.h"
#include "device/locate/qlp3p_detector_locator.h"

#include "core/global_registry.h"
#include "device/link/fake_device_api_service.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "qysw/protocol/commands.h"
#include "qysw/protocol/control_centre.h"
#include "qysw/protocol/transport_test_support.h"
#include "support/process_events_until.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace fwup;
using qysw::corble::Notifier;
using qysw::corble::StdVectorBuffer;
using quu::test::Bytes;
using quu::test::FakeDeviceApiService;
using quu::test::LogCapture;
using quu::test::ReceivedFrame;
using quu::test::RecordingNotifier;
using quu::test::RecordingPortal;

const QString kDevice = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";
const QString kOtherDevice = "0a1b2c3d-4e5f-4061-8273-948596a7b8c9";
// kDevice in braces, the form in which the codec writes the uuid into its requests.
const QByteArray kBracedDevice = "{6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b}";

// Bytes become part of the buffer only at commit. prepare just reserves room.
void append(Notifier &notifier, StdVectorBuffer &buffer, const QByteArray &bytes)
{
    std::memcpy(buffer.prepare(notifier, static_cast<std::uint32_t>(bytes.size())), bytes.constData(),
                static_cast<std::size_t>(bytes.size()));
    buffer.commit(notifier, static_cast<std::uint32_t>(bytes.size()));
}

QByteArray contents(const StdVectorBuffer &buffer)
{
    return QByteArray(reinterpret_cast<const char *>(buffer.data()), static_cast<qsizetype>(buffer.size()));
}

// The payload is passed in already in base64, and the frame type is written in decimal.
QByteArray rxFrame(const QString &device, int frameType, const QByteArray &payloadBase64)
{
    return "{\"notification\":{\"name\":\"rxFrame\",\"deviceUuid\":\"" + device.toUtf8()
           + "\",\"frame\":{\"frameType\":" + QByteArray::number(frameType) + ",\"payload\":\"" + payloadBase64
           + "\"}}}\n";
}

QByteArray connectResponse(int requestId, int resultCode, const QString &device = kDevice)
{
    return FakeDeviceApiService::responseLine({{"name", "connectToDevice"},
                                               {"requestId", requestId},
                                               {"deviceUuid", device},
                                               {"resultCode", resultCode}});
}

// ---- codec ----

class QLP3PCodecTest : public ::testing::Test
{
protected:
    // Feeds bytes to the codec as one read of the endpoint.
    void feed(const QByteArray &bytes)
    {
        // Each feed gets a fresh input buffer, but lineStore persists, so a partial line carries
        // over to the next feed.
        StdVectorBuffer input;
        append(notifier, input, bytes);
        codec.decode(notifier, input, lineStore, portal);
    }

    QByteArray encode(std::uint8_t type, const QByteArray &payload)
    {
        StdVectorBuffer in;
        StdVectorBuffer out;
        append(notifier, in, payload);
        codec.encode(notifier, type, in, out);
        EXPECT_EQ(contents(in), payload) << "the payload is left as it was";
        return contents(out);
    }

    // Looks for a CODEC-category report with this code, either an error or a warning as asked.
    bool reported(bool isError, std::uint8_t code) const
    {
        for (const auto &r : notifier.reports)
            if (r.isError == isError && r.category == Notifier::CODEC && r.code == code)
                return true;
        return false;
    }

    QLP3PAPICodec codec{QUuid(kDevice)};
    RecordingNotifier notifier;
    StdVectorBuffer lineStore;
    RecordingPortal portal;
};

TEST_F(QLP3PCodecTest, FirstFrameAlsoAsksTheServiceToConnect)
{
    // The first frame produces two lines: connect with id 1, then the frame with id 2.
    EXPECT_EQ(encode(0xFF, QByteArray("\x02\x00\x14", 3)),
              "{\"request\":{\"id\":1,\"name\":\"connectToDevice\",\"parameters\":{\"uuid\":\"" + kBracedDevice
                  + "\"}}}\n"
                    "{\"request\":{\"id\":2,\"name\":\"sendFrameToDevice\",\"parameters\":{\"frameType\":255,"
                    "\"payload\":\"AgAU\",\"uuid\":\""
                  + kBracedDevice + "\"}}}\n");
    EXPECT_EQ(codec.connectState(), QLP3PAPICodec::CONNECT_AWAITED);

    // Ids keep counting across calls, to 3 here, and no second connect request is sent.
    EXPECT_EQ(encode(0x01, QByteArray()),
              "{\"request\":{\"id\":3,\"name\":\"sendFrameToDevice\",\"parameters\":{\"frameType\":1,"
              "\"payload\":\"\",\"uuid\":\""
                  + kBracedDevice + "\"}}}\n");
}

TEST_F(QLP3PCodecTest, HandlesEveryCompleteLineAndKeepsAPartialOne)
{
    const QByteArray first = rxFrame(kDevice, 0xFF, "ggAUACAAAQAC");
    // An upper-case uuid in braces still counts as this codec's device.
    const QByteArray second = rxFrame("{" + kDevice.toUpper() + "}", 0x12, "AQID");
    // The first 20 bytes hold no newline, so nothing is delivered yet.
    feed(first.left(20));
    EXPECT_TRUE(portal.frames.empty());
    // Finishes the first line, carries the whole second line, and starts a third.
    feed(first.mid(20) + second + "{\"notific");
    EXPECT_EQ(portal.frames, (std::vector<ReceivedFrame>{{0xFF, {0x82, 0, 0x14, 0, 0x20, 0, 1, 0, 2}},
                                                         {0x12, {1, 2, 3}}}));
    EXPECT_EQ(contents(lineStore), "{\"notific");
    // mid(9) skips the 9 bytes `{"notific` already in the line store, so together they form one
    // complete line.
    feed(rxFrame(kDevice, 7, "").mid(9));
    ASSERT_EQ(portal.frames.size(), 3u);
    EXPECT_EQ(portal.frames.back(), (ReceivedFrame{7, {}})) << "an empty payload is an empty frame";
}

TEST_F(QLP3PCodecTest, IgnoresOtherDevicesAndReportsUnusableLines)
{
    struct Case
    {
        QByteArray line;
        bool reportsUnusable;
    };
    // Other devices and other notification names are ignored silently. Lines that are not JSON
    // objects, or rxFrame lines missing the uuid, frame, type or payload, are reported. An absent
    // payload is reported, while an empty one gives an empty frame.
    const Case cases[] = {
        {rxFrame(kOtherDevice, 0xFF, "AgAU"), false},
        {"not json\n", true},
        {"[1,2]\n", true},
        {"{\"notification\":{\"name\":\"other\"}}\n", false},
        {"{\"notification\":{\"name\":\"rxFrame\",\"frame\":{\"frameType\":1,\"payload\":\"AQ==\"}}}\n", true},
        {"{\"notification\":{\"name\":\"rxFrame\",\"deviceUuid\":\"" + kDevice.toUtf8() + "\"}}\n", true},
        {"{\"notification\":{\"name\":\"rxFrame\",\"deviceUuid\":\"" + kDevice.toUtf8()
             + "\",\"frame\":{\"payload\":\"AQ==\"}}}\n",
         true},
        {"{\"notification\":{\"name\":\"rxFrame\",\"deviceUuid\":\"" + kDevice.toUtf8()
             + "\",\"frame\":{\"frameType\":1}}}\n",
         true},
        {rxFrame(kDevice, 1, "===="), true}, // text, but no bytes in it
    };
    for (const Case &c : cases) {
        notifier.reports.clear();
        feed(c.line);
        EXPECT_TRUE(portal.frames.empty()) << c.line.toStdString();
        EXPECT_EQ(reported(true, QLP3PAPICodec::kErrorUnusableLine), c.reportsUnusable) << c.line.toStdString();
    }
    // A type of 0x1FF arrives as 0xFF.
    feed(rxFrame(kDevice, 0x1FF, "AQ=="));
    EXPECT_EQ(portal.frames, (std::vector<ReceivedFrame>{{0xFF, {1}}})) << "the low eight bits are the type";
}

TEST_F(QLP3PCodecTest, RecordsTheAnswerToItsConnectRequest)
{
    encode(0xFF, "x"); // connect request id 1, frame request id 2
    // A response with id 2 answers the frame request, not the connect request.
    feed(connectResponse(2, 0));
    EXPECT_EQ(codec.connectState(), QLP3PAPICodec::CONNECT_AWAITED) << "not the connect request's id";
    // The right id, but for another device, does not count.
    feed(connectResponse(1, 0, kOtherDevice));
    EXPECT_EQ(codec.connectState(), QLP3PAPICodec::CONNECT_AWAITED);
    feed(connectResponse(1, 0));
    EXPECT_EQ(codec.connectState(), QLP3PAPICodec::CONNECTED);
}

TEST_F(QLP3PCodecTest, ARefusedConnectIsOnlyRecorded)
{
    encode(0xFF, "x");
    // A nonzero result code is recorded as refused, and the rxFrame on the same read is still
    // delivered.
    feed(connectResponse(1, 5) + rxFrame(kDevice, 3, "AQID"));
    EXPECT_EQ(codec.connectState(), QLP3PAPICodec::CONNECT_REFUSED);
    EXPECT_EQ(portal.frames, (std::vector<ReceivedFrame>{{3, {1, 2, 3}}}));
    EXPECT_EQ(encode(1, "y").count('\n'), 1) << "frames are still sent";
}

TEST_F(QLP3PCodecTest, DropsOverLongLinesAndCarriesOn)
{
    // 256 KiB of 'A' with no newline. Five feeds pass the line-store cap.
    const QByteArray chunk(256 * 1024, 'A');
    // An over-long line arriving in pieces: dropped once it passes the cap, and
    // its tail up to the "\n" with it.
    for (int i = 0; i < 5; ++i) {
        feed(chunk);
        EXPECT_LE(lineStore.size(), QLP3PAPICodec::kMaxLineBytes);
    }
    EXPECT_TRUE(reported(true, QLP3PAPICodec::kErrorLineStoreRefused));
    // The rest of the dropped line, up to its newline, is discarded. The rxFrame after it is
    // decoded.
    feed(chunk + "\n" + rxFrame(kDevice, 1, "AQ=="));
    EXPECT_EQ(portal.frames, (std::vector<ReceivedFrame>{{1, {1}}}));

    // An over-long line that arrives whole is dropped too.
    notifier.reports.clear();
    // One line of kMaxLineBytes + 1 bytes is refused even though its newline is in the same read.
    feed(QByteArray(QLP3PAPICodec::kMaxLineBytes + 1, ' ') + "\n" + rxFrame(kDevice, 2, "AQ=="));
    EXPECT_TRUE(reported(true, QLP3PAPICodec::kErrorLineStoreRefused));
    ASSERT_EQ(portal.frames.size(), 2u);
    EXPECT_EQ(portal.frames.back().type, 2);
}

TEST_F(QLP3PCodecTest, ALineStoreWithoutRoomLosesTheInput)
{
    // A line store with room for only 8 bytes cannot hold the rxFrame line.
    quu::test::CappedBuffer small(8);
    StdVectorBuffer input;
    append(notifier, input, rxFrame(kDevice, 1, "AQ=="));
    codec.decode(notifier, input, small, portal);
    EXPECT_TRUE(reported(true, QLP3PAPICodec::kErrorLineStoreRefused));
    EXPECT_TRUE(portal.frames.empty());
}

// ---- locator ----

QJsonObject deviceEntry(const QString &uuid, const QString &name)
{
    return {{"uuid", uuid}, {"name", name}};
}

// By default this answers request id 1 with result code 0.
QByteArray deviceListReply(const QJsonArray &devices, int resultCode = 0, int requestId = 1)
{
    return FakeDeviceApiService::responseLine(
        {{"requestId", requestId}, {"resultCode", resultCode}, {"result", QJsonObject{{"devices", devices}}}});
}

class QLP3PLocatorTest : public ::testing::Test
{
protected:
    QLP3PLocatorTest()
    {
        // The greeting arrives before any reply, so the locator must read past it.
        service.setGreeting("{\"notification\":{\"name\":\"welcome\"}}\n");
        locator.setServiceAddress(QHostAddress(QHostAddress::LocalHost), service.port());
        // A short wait keeps tests that get no usable answer fast.
        locator.setReplyWaitMs(kShortWaitMs);
    }

    // Answers each device-list request with `reply`.
    void answerWith(const QByteArray &reply)
    {
        service.setRequestHandler([reply](FakeDeviceApiService &s, const QJsonObject &) { s.send(reply); });
    }

    QString location(const QString &uuid) const
    {
        // The location string the locator is expected to build for a uuid on the fake service.
        return QStringLiteral("QL_P3P::%1::127.0.0.1::%2").arg(uuid).arg(service.port());
    }

    static constexpr int kShortWaitMs = 300;
    FakeDeviceApiService service;
    QLP3PApiDetectorLocator locator;
};

TEST_F(QLP3PLocatorTest, ListsTheServicesDevicesWithAValidUuid)
{
    ASSERT_TRUE(service.isListening());
    locator.setReplyWaitMs(5000); // a complete reply ends the wait at once
    // Only the two well-formed, non-null uuids are expected back. The bad text, the all-zero uuid
    // and the one with extra fields are left out.
    answerWith(deviceListReply({deviceEntry(kDevice, "Alpha"), deviceEntry("not-a-uuid", "Bad"),
                                deviceEntry("00000000-0000-0000-0000-000000000000", "Null"),
                                deviceEntry("{" + kOtherDevice + "}::1::2", "Injected"),
                                deviceEntry(kOtherDevice, "Beta")}));
    QElapsedTimer clock;
    clock.start();
    const QStringList found = locator.locate();
    // Finishing well under the 5 s wait shows the reply ended the wait.
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_EQ(found, (QStringList{location(kDevice), location(kOtherDevice)}));
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests().first().value("request").toObject().value("name"), "getAvailableDevices");

    QLP3PLocation parsed;
    EXPECT_TRUE(parseQLP3PLocation(found.first(), parsed));
}

TEST_F(QLP3PLocatorTest, FiltersByDeviceName)
{
    answerWith(deviceListReply({deviceEntry(kDevice, "Alpha"), deviceEntry(kOtherDevice, "Beta")}));
    locator.setDeviceNameFilter("^Be");
    EXPECT_EQ(locator.locate(), QStringList{location(kOtherDevice)});
    // An invalid pattern does not filter, so both devices come back.
    locator.setDeviceNameFilter("(unclosed");
    EXPECT_EQ(locator.locate().size(), 2) << "an invalid filter filters nothing";
}

TEST_F(QLP3PLocatorTest, HandlesSeveralLinesInOneSegment)
{
    // Greeting and reply arrive together: both lines are handled.
    service.setGreeting("{\"notification\":{\"name\":\"welcome\"}}\n"
                        + deviceListReply({deviceEntry(kDevice, "Alpha")}));
    EXPECT_EQ(locator.locate(), QStringList{location(kDevice)});
}

TEST_F(QLP3PLocatorTest, WaitsForTheRestOfASplitLine)
{
    locator.setReplyWaitMs(5000);
    const QByteArray reply = deviceListReply({deviceEntry(kDevice, "Alpha")});
    service.setRequestHandler([reply](FakeDeviceApiService &s, const QJsonObject &) {
        // The reply is split at byte 25, and the rest follows 30 ms later in a separate segment.
        s.send(reply.left(25));
        s.sendLater(reply.mid(25), 30);
    });
    EXPECT_EQ(locator.locate(), QStringList{location(kDevice)});
}

TEST_F(QLP3PLocatorTest, AnswersEveryOtherLineWithTheRequest)
{
    int replies = 0;
    // The service gets three requests: after a reply with another request id and after an
    // unrelated line, the locator asks again, and the third answer is the reply it wants.
    service.setRequestHandler([&replies](FakeDeviceApiService &s, const QJsonObject &) {
        // First a reply to some other request, then a greeting-like line, then ours.
        if (++replies == 1)
            s.send(deviceListReply({}, 0, 7));
        else if (replies == 2)
            s.send("{\"event\":\"noise\"}\n");
        else
            s.send(deviceListReply({deviceEntry(kDevice, "Alpha")}));
    });
    EXPECT_EQ(locator.locate(), QStringList{location(kDevice)});
    EXPECT_EQ(service.requests().size(), 3);
}

TEST_F(QLP3PLocatorTest, AnErrorReplyEndsNothingAndAnEmptyListEndsTheWait)
{
    // Result code 1 gives an empty list, and the locator does not ask again.
    answerWith(deviceListReply({deviceEntry(kDevice, "Alpha")}, 1));
    EXPECT_TRUE(locator.locate().isEmpty());
    EXPECT_EQ(service.requests().size(), 1) << "not asked again";

    locator.setReplyWaitMs(5000);
    // A successful empty list also ends the wait at once.
    answerWith(deviceListReply({}));
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(locator.locate().isEmpty());
    EXPECT_LT(clock.elapsed(), 4000);
}

TEST_F(QLP3PLocatorTest, NoServiceGivesAnEmptyList)
{
    quint16 closedPort = 0;
    {
        // The probe takes a free port and releases it at the end of the block, so connecting there
        // is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress(QHostAddress::LocalHost), 0));
        closedPort = probe.serverPort();
    }
    locator.setServiceAddress(QHostAddress(QHostAddress::LocalHost), closedPort);
    EXPECT_TRUE(locator.locate().isEmpty());
}

TEST_F(QLP3PLocatorTest, AsksNoServiceOutsideThisComputer)
{
    // By default the locator asks the loopback address on port 9800.
    EXPECT_EQ(QLP3PApiDetectorLocator().serviceAddress(),
              std::make_pair(QHostAddress(QHostAddress::LocalHost), std::uint16_t{9800}));
    // An address in a documentation range, not on this computer.
    locator.setServiceAddress(QHostAddress("192.0.2.7"), 9800);
    locator.setReplyWaitMs(5000);
    LogCapture log;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(locator.locate().isEmpty());
    // The locator gives up in under a second with one warning instead of waiting out the 5 s.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(log.warnings().size(), 1);
}

// ---- connection through the service ----

TEST(QLP3PConnection, CarriesFramesBothWaysThroughTheService)
{
    GlobalRegistrySnapshot<ConnectionMechanismFactory> keep;
    globalRegistry<ConnectionMechanismFactory>() = {QSharedPointer<QLP3PConnectionMechanismFactory>::create()};
    FakeDeviceApiService service;
    // A connect request gets a success reply. A frame request gets an acknowledgement plus the
    // first 30 bytes of an rxFrame line, and the rest comes 20 ms later.
    service.setRequestHandler([](FakeDeviceApiService &s, const QJsonObject &message) {
        const QJsonObject request = message.value("request").toObject();
        if (request.value("name") == "connectToDevice")
            s.send(connectResponse(request.value("id").toInt(), 0));
        else // one reply frame, split over two segments
            s.send(FakeDeviceApiService::responseLine(
                       {{"name", "sendFrameToDevice"}, {"requestId", request.value("id").toInt()}})
                   + rxFrame(kDevice, 0xFF, "ggAUACAAAQAC").left(30));
        if (request.value("name") == "sendFrameToDevice")
            s.sendLater(rxFrame(kDevice, 0xFF, "ggAUACAAAQAC").mid(30), 20);
    });

    const QString location = QStringLiteral("QL_P3P::%1::127.0.0.1::%2").arg(kDevice).arg(service.port());
    auto connection = makeDeviceConnectionChain(location);
    ASSERT_NE(connection, nullptr);
    // The factory refuses a service address that is not loopback.
    EXPECT_EQ(makeDeviceConnectionChain(QStringLiteral("QL_P3P::%1::10.0.0.1::%2").arg(kDevice).arg(service.port())),
              nullptr);

    auto centre = std::make_shared<qysw::corble::ControlCentre>();
    int productType = -1;
    centre->setHandler<qysw::corble::control::ProductTypeCommand>(
        [&](std::unique_ptr<qysw::corble::control::ProductTypeCommand> &&c) {
            productType = static_cast<int>(c->productType);
        });
    connection->addPortal(centre);
    centre->send(std::make_unique<qysw::corble::control::ProductTypeCommand>(qysw::corble::control::Mode::GET));

    // Processing events lets the socket deliver data between pumps until the centre has the
    // product type.
    EXPECT_TRUE(quu::test::processEventsUntil([&] {
        connection->pump();
        return productType >= 0;
    }));
    EXPECT_EQ(productType, 0x20);
    ASSERT_GE(service.requests().size(), 2);
    // Request 0 is the connect request, and request 1 carries the GET frame.
    const QJsonObject frameRequest = service.requests().at(1).value("request").toObject();
    EXPECT_EQ(frameRequest.value("name"), "sendFrameToDevice");
    EXPECT_EQ(frameRequest.value("parameters").toObject().value("payload"), "AgAU");
    EXPECT_EQ(frameRequest.value("parameters").toObject().value("frameType"), 255);
}

} // namespace
