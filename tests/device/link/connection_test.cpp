/*
 * Tests the connection chain that makeDeviceConnectionChain builds from a location string, run
 * against a simulated HID device. Each test plugs in one fake hidraw node, registers only the HID
 * mechanism factory and drives the connection by calling pump(). Outgoing traffic is read back as
 * the reports the host wrote, each cut down to one frame, and compared with hand-built frame
 * constants. Incoming traffic is queued as input reports and observed through ControlCentre
 * handlers and a RecordingHandler. The last group wraps tunnel connections around an inner
 * connection and checks set-up frames, channel filtering and nesting.
 */
#include "device/link/connection_builder.h"
#include "device/link/direct_corble_connection.h"
#include "device/link/hid_connection_mechanism_factory.h"
#include "device/link/tunnel_corble_connection.h"

#include "core/global_registry.h"
#include "qysw/protocol/commands.h"
#include "qysw/protocol/control_centre.h"
#include "support/bytes.h"
#include "support/hidapi_sim/hid_simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace fwup;
using qysw::corble::ControlCentre;
using qysw::corble::control::Mode;
using qysw::corble::control::ProductTypeCommand;
using quu::test::Bytes;
using quu::test::hex;
using quu::test::HidSimulator;
using quu::test::SimulatedHidDevice;
using quu::test::toHex;

// Ccobs1 frames, worked out by hand from the framing rules (CRC-16/AUG-CCITT,
// COBS) independently of the codec.
const char kGetProductType[] = "04 03 FF 02 04 14 68 6A 00";       // 0xFF {02 00 14}
// The device's answer to kGetProductType. The tests below expect recordingCentre to turn it into
// product type 0x20.
const char kProductTypeReply[] = "04 09 FF 82 02 14 02 20 02 01 04 02 AF 61 00"; // 0xFF {82 00 14 00 20 00 01 00 02}
// A frame of type 0x30, not a control frame. Tests use it to see raw frames reach the
// FrameHandler, and to check their order against control messages.
const char kRawFrame30[] = "06 01 30 AA 37 09 00";                   // 0x30 {AA}
// The first set-up frame a channel-3 tunnel writes. With channel 15, the 03 in its payload becomes
// 0F, as the clamping test expects.
const char kSetupOpen[] = "08 03 F5 42 03 A2 8F 22 00";              // 0xF5 {42 03 A2}
// The second set-up frame. It is always written after kSetupOpen in the tests below.
const char kSetupForward[] = "08 03 F5 44 03 0F 59 C5 00";           // 0xF5 {44 03 0F}
// A GET sent through a channel-3 tunnel. The tunnel tests treat the leading 0x13 as channel 3 with
// the outbound bit set, so the same tunnel ignores it when it arrives.
const char kTunnelledGet[] = "06 05 F4 13 FF 02 04 14 6B 36 00";     // 0xF4 {13 FF 02 00 14}
// The 0x30 raw frame wrapped the same way, with header 0x13 before the inner type and payload.
const char kTunnelledRaw[] = "08 03 F4 13 30 AA 41 A6 00";           // 0xF4 {13 30 AA}
// 0xF4 {03 FF 82 00 14 00 20 00 01 00 02}: a product-type reply on channel 3.
const char kTunnelReply[] = "06 0B F4 03 FF 82 02 14 02 20 02 01 04 02 2C A9 00";

// The same path and ids the fixture plugs in, so the HID factory opens the simulated device.
const char kLocation[] = "HID::0x2b5d::0x1032::/dev/hidraw-conn";

// The type is an int, so a control frame compares and prints as 255.
struct SeenFrame
{
    int type;
    std::string payload;
    // Needed so EXPECT_EQ can compare whole vectors of frames.
    bool operator==(const SeenFrame &o) const { return type == o.type && payload == o.payload; }
};

// gtest calls this to print a frame when a comparison fails.
void PrintTo(const SeenFrame &f, std::ostream *os)
{
    *os << f.type << " [" << f.payload << "]";
}

// Keeps every frame a pump hands it.
class RecordingHandler : public FrameHandler
{
public:
    void handleFrame(std::uint8_t frameType, const QByteArray &payload) override
    {
        // Stores the payload as spaced hex text, so expectations can be written as the same
        // strings as the frame constants.
        frames.push_back({frameType, toHex(Bytes(payload.begin(), payload.end()))});
    }
    std::vector<SeenFrame> frames;
};

class ConnectionTest : public ::testing::Test
{
protected:
    ConnectionTest()
    {
        // Clears devices, queued reports and call counters left over from any earlier test.
        hid().reset();
        // Only the HID factory is registered, so every chain in these tests opens the simulated
        // device.
        globalRegistry<ConnectionMechanismFactory>() = {QSharedPointer<HidConnectionMechanismFactory>::create()};
        // Matches kLocation, so makeDeviceConnectionChain succeeds.
        device = hid().plugIn({"/dev/hidraw-conn", 0x2B5D, 0x1032});
    }
    // Resets again so no handle or queued report outlives the test.
    ~ConnectionTest() override { hid().reset(); }

    static HidSimulator &hid() { return HidSimulator::instance(); }

    // The frames the host wrote since the last call: each report without its
    // report id, cut after the frame's closing 0x00.
    std::vector<std::string> writtenFrames()
    {
        std::vector<std::string> frames;
        // takeWrittenReports empties the device's list, so each call sees only the reports written
        // since the previous call.
        for (const auto &report : device->takeWrittenReports()) {
            EXPECT_EQ(report.size(), 65u);
            // The search starts after the report id. COBS frames hold no zero except their closing
            // delimiter, so the first 0x00 ends the frame.
            const auto end = std::find(report.begin() + 1, report.end(), 0);
            // Keeps the closing 0x00 when one is found. If there is none, the whole rest of the
            // report is kept.
            frames.push_back(toHex(Bytes(report.begin() + 1, end == report.end() ? end : end + 1)));
        }
        return frames;
    }

    // The report only sits in the device's input queue until a pump reads it.
    void deviceSends(const char *frame) { device->queueInputReport(hex(frame)); }

    // send takes ownership, so each call builds a fresh GET command.
    static std::unique_ptr<ProductTypeCommand> get() { return std::make_unique<ProductTypeCommand>(Mode::GET); }

    // A centre that records the product types it is told.
    std::shared_ptr<ControlCentre> recordingCentre(std::vector<int> &types)
    {
        auto centre = std::make_shared<ControlCentre>();
        // types is captured by reference, so the vector must outlive every pump that can reach
        // this centre.
        centre->setHandler<ProductTypeCommand>([&types](std::unique_ptr<ProductTypeCommand> &&c) {
            types.push_back(static_cast<int>(c->productType));
        });
        return centre;
    }

    // Members are constructed before the constructor body runs, so this snapshot is taken before
    // the registry is replaced.
    GlobalRegistrySnapshot<ConnectionMechanismFactory> keepRegistry;
    std::shared_ptr<SimulatedHidDevice> device;
};

TEST_F(ConnectionTest, PumpWithNothingToDoEndsAfterOneCycle)
{
    auto connection = makeDeviceConnectionChain(kLocation);
    ASSERT_NE(connection, nullptr);
    connection->pump();
    // A single read shows the pump stopped after one idle cycle.
    EXPECT_EQ(device->readCalls(), 1);
    EXPECT_TRUE(writtenFrames().empty());
}

TEST_F(ConnectionTest, FiveCyclesAtMostPerPump)
{
    auto connection = makeDeviceConnectionChain(kLocation);
    auto centre = std::make_shared<ControlCentre>();
    connection->addPortal(centre);
    for (int i = 0; i < 3; ++i)
        centre->send(get());

    // Encode, write, encode, write, encode: the third leaves with the next pump.
    connection->pump();
    // Five reads, although one message is still queued: the cycle limit ended the pump, not a lack
    // of work.
    EXPECT_EQ(device->readCalls(), 5);
    EXPECT_EQ(writtenFrames(), (std::vector<std::string>{kGetProductType, kGetProductType}));
    connection->pump();
    // The next pump sends the message that was left over.
    EXPECT_EQ(writtenFrames(), (std::vector<std::string>{kGetProductType}));

    // The receive side also reads at most five reports per pump.
    for (int i = 0; i < 7; ++i)
        deviceSends(kRawFrame30);
    RecordingHandler handler;
    connection->pump(handler);
    // Seven reports are queued, but only five are handled in one pump.
    EXPECT_EQ(handler.frames.size(), 5u);
    // The other two stay in the device queue for the next pump.
    EXPECT_EQ(device->pendingInputReports(), 2u);
}

TEST_F(ConnectionTest, ControlMessagesLeaveBeforeRawFrames)
{
    auto connection = makeDeviceConnectionChain(kLocation);
    auto centre = std::make_shared<ControlCentre>();
    connection->addPortal(centre);
    // Queued before the control message, yet it is written after it.
    connection->send(0x30, QByteArray("\xAA", 1));
    centre->send(get());
    connection->pump();
    // Two pumps give both frames time to leave. The order of the list shows the priority, not the
    // order of the send calls.
    connection->pump();
    EXPECT_EQ(writtenFrames(), (std::vector<std::string>{kGetProductType, kRawFrame30}));
}

TEST_F(ConnectionTest, ReceivedControlMessagesReachEveryCentreAndTheHandler)
{
    auto connection = makeDeviceConnectionChain(kLocation);
    std::vector<int> first;
    std::vector<int> second;
    auto a = recordingCentre(first);
    auto b = recordingCentre(second);
    connection->addPortal(a);
    connection->addPortal(b);
    // Each entry counts, so b is dispatched to twice per message.
    connection->addPortal(b); // twice: it hears everything twice

    deviceSends(kProductTypeReply);
    deviceSends(kRawFrame30);
    RecordingHandler handler;
    connection->pump(handler);
    EXPECT_EQ(first, std::vector<int>{0x20});
    // first hears the reply once, second twice, because b was added twice.
    EXPECT_EQ(second, (std::vector<int>{0x20, 0x20}));
    // Types are unsigned bytes: control frames are 255, not -1.
    EXPECT_EQ(handler.frames,
              (std::vector<SeenFrame>{{255, "82 00 14 00 20 00 01 00 02"}, {0x30, "AA"}}));

    // One call removes both entries for b: after the next reply, first grows to 2 and second stays
    // at 2.
    connection->removePortal(b);
    deviceSends(kProductTypeReply);
    // A pump without a handler still dispatches control messages to the centres.
    connection->pump();
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(second.size(), 2u);
}

TEST_F(ConnectionTest, DestroyedCentresAreDroppedAndNotAskedAgain)
{
    auto connection = makeDeviceConnectionChain(kLocation);
    std::vector<int> types;
    auto kept = recordingCentre(types);
    {
        // The only strong reference to this centre lives in this block. It is destroyed at the
        // closing brace even though it is still attached.
        auto gone = std::make_shared<ControlCentre>();
        gone->send(get());
        connection->addPortal(gone);
    }
    connection->addPortal(kept);
    deviceSends(kProductTypeReply);
    connection->pump();
    EXPECT_EQ(types, std::vector<int>{0x20});
    // The GET queued on the destroyed centre is never written.
    EXPECT_TRUE(writtenFrames().empty()) << "a destroyed centre's queue went with it";

    // An expired entry is removed only by a null argument; live ones stay.
    connection->removePortal(nullptr);
    deviceSends(kProductTypeReply);
    connection->pump();
    // kept still hears the reply after the expired entry was removed.
    EXPECT_EQ(types.size(), 2u);
}

TEST_F(ConnectionTest, HandlersMayAttachAndDetachCentresWhileDispatching)
{
    auto connection = makeDeviceConnectionChain(kLocation);
    std::vector<int> laterTypes;
    std::vector<int> lateComerTypes;
    auto later = recordingCentre(laterTypes);
    auto lateComer = recordingCentre(lateComerTypes);
    auto first = std::make_shared<ControlCentre>();
    int firstCalls = 0;
    // On its first call the handler detaches `later` and attaches `lateComer` while the reply is
    // being dispatched.
    first->setHandler<ProductTypeCommand>([&](std::unique_ptr<ProductTypeCommand> &&) {
        if (++firstCalls == 1) {
            connection->removePortal(later);
            connection->addPortal(lateComer);
        }
    });
    connection->addPortal(first);
    connection->addPortal(later);

    deviceSends(kProductTypeReply);
    connection->pump();
    EXPECT_EQ(firstCalls, 1);
    // `later` was removed before its turn for the first reply, so it never hears it.
    EXPECT_TRUE(laterTypes.empty()) << "detached before its turn";
    EXPECT_TRUE(lateComerTypes.empty()) << "attached after the message arrived";

    deviceSends(kProductTypeReply);
    connection->pump();
    EXPECT_EQ(firstCalls, 2);
    // Only the second reply reaches `lateComer`, and `first` hears both.
    EXPECT_EQ(lateComerTypes, std::vector<int>{0x20});
}

TEST_F(ConnectionTest, AHandlerMayDropTheLastReferencesWhilePumping)
{
    auto connection = makeDeviceConnectionChain(kLocation);
    std::weak_ptr<CorbleConnection> watch = connection;
    auto centre = std::make_shared<ControlCentre>();
    // Drops the test's only references to the connection and the centre while the pump is still
    // running inside that connection.
    centre->setHandler<ProductTypeCommand>([&](std::unique_ptr<ProductTypeCommand> &&) {
        connection.reset();
        centre.reset();
    });
    connection->addPortal(centre);
    deviceSends(kProductTypeReply);
    // The second reply is still queued after the handler has released everything.
    deviceSends(kProductTypeReply);

    // The raw pointer keeps the call going after `connection` is reset inside the handler.
    CorbleConnection *raw = connection.get();
    raw->pump();
    EXPECT_EQ(centre, nullptr);
    EXPECT_TRUE(watch.expired()) << "released once the pump returned";
    // Once the connection is gone, the simulated device has no open handle left.
    EXPECT_EQ(hid().openHandles(), 0);
}

TEST_F(ConnectionTest, BuilderAsksTheFactoriesInRegistrationOrder)
{
    // A factory that logs its id and declines every location, so the builder moves on to the next
    // one.
    class Recording : public ConnectionMechanismFactory
    {
    public:
        explicit Recording(std::vector<int> &log, int id) : log_(log), id_(id) {}
        std::shared_ptr<ConnectionMechanism> create(const QString &) override
        {
            log_.push_back(id_);
            return nullptr;
        }

    private:
        std::vector<int> &log_;
        int id_;
    };
    std::vector<int> asked;
    // Registration order: recording 1, then HID, then recording 3.
    globalRegistry<ConnectionMechanismFactory>() = {QSharedPointer<Recording>::create(asked, 1),
                                                   QSharedPointer<HidConnectionMechanismFactory>::create(),
                                                   QSharedPointer<Recording>::create(asked, 3)};
    EXPECT_NE(makeDeviceConnectionChain(kLocation), nullptr);
    // The HID factory accepts kLocation, so recording 3 is never reached.
    EXPECT_EQ(asked, std::vector<int>{1}) << "later factories are not asked";

    asked.clear();
    // No factory accepts a serial location. Both recordings are asked, and the result is null.
    EXPECT_EQ(makeDeviceConnectionChain("SRL::0x2b5d::0x1310::a::b"), nullptr);
    EXPECT_EQ(asked, (std::vector<int>{1, 3}));

    globalRegistry<ConnectionMechanismFactory>().clear();
    // With no factories registered, no connection is made.
    EXPECT_EQ(makeDeviceConnectionChain(kLocation), nullptr);
}

// ---- tunnels ----

TEST_F(ConnectionTest, TunnelQueuesItsSetUpFramesAndWrapsWhatItSends)
{
    // A tunnel location puts tunnel fields before the inner location. Here the channel is 3 and
    // the inner location is kLocation.
    auto tunnel = makeDeviceConnectionChain(QStringLiteral("TNLV3::3::OUT::20::") + kLocation);
    ASSERT_NE(tunnel, nullptr);
    auto centre = std::make_shared<ControlCentre>();
    tunnel->addPortal(centre);
    centre->send(get());
    centre->send(get());

    // The inner pump writes the set-up frames; the centre's messages are all
    // queued on the inner connection after it and leave with the next pumps.
    tunnel->pump();
    // The first pump writes only the two set-up frames. The centre's GETs are still waiting.
    EXPECT_EQ(writtenFrames(), (std::vector<std::string>{kSetupOpen, kSetupForward}));
    // A raw frame sent through the tunnel is wrapped the same way as control messages.
    tunnel->send(0x30, QByteArray("\xAA", 1));
    tunnel->pump();
    tunnel->pump();
    // Two more pumps write both GETs and then the raw frame, each wrapped with header 0x13.
    EXPECT_EQ(writtenFrames(), (std::vector<std::string>{kTunnelledGet, kTunnelledGet, kTunnelledRaw}));
}

TEST_F(ConnectionTest, TunnelTakesOnlyReturningFramesOfItsChannel)
{
    auto tunnel = makeDeviceConnectionChain(QStringLiteral("TNLV3::3::OUT::20::") + kLocation);
    std::vector<int> types;
    auto centre = recordingCentre(types);
    tunnel->addPortal(centre);

    deviceSends(kTunnelledGet);  // header 0x13: outbound bit set, not for us
    deviceSends(kTunnelReply);   // header 0x03: ours
    deviceSends(kProductTypeReply); // not tunnelled at all
    RecordingHandler handler;
    tunnel->pump(handler);
    // Only the channel-3 reply reaches the centre. The outbound frame and the plain reply are
    // dropped.
    EXPECT_EQ(types, std::vector<int>{0x20});
    // The handler gets the inner frame unwrapped, with type 255, not the 0xF4 carrier.
    EXPECT_EQ(handler.frames, (std::vector<SeenFrame>{{255, "82 00 14 00 20 00 01 00 02"}}));
}

TEST_F(ConnectionTest, TunnelsNestAndClampTheirNumbers)
{
    auto inner = makeDeviceConnectionChain(kLocation);
    // Channel 40 is out of range. The next check shows it becomes 15.
    auto tunnel = makeTunnelConnection(inner, "TNLV3::40::IN::99::HID::0x2b5d::0x1032::/dev/hidraw-conn");
    ASSERT_NE(tunnel, nullptr);
    EXPECT_EQ(std::static_pointer_cast<TunnelDeviceCorbleConnection>(tunnel)->channel(), 15);
    // The set-up frames are written by pumping the inner connection the tunnel was built on.
    inner->pump();
    // 0xF5 {42 0F A2} and 0xF5 {44 0F 0F}
    EXPECT_EQ(writtenFrames(), (std::vector<std::string>{"08 03 F5 42 0F A2 CA 4F 00", "08 03 F5 44 0F 0F 1C A8 00"}));

    // Without an inner connection, no tunnel is made.
    EXPECT_EQ(makeTunnelConnection(nullptr, "TNLV3::1::IN::0::HID::a"), nullptr);
    // UP is not an accepted direction, so no tunnel is made.
    EXPECT_EQ(makeTunnelConnection(inner, "TNLV3::1::UP::0::HID::a"), nullptr);
    EXPECT_EQ(makeDeviceConnectionChain("TNLV3::1::OUT::0::HID::0x1234::0x1032::/dev/x"), nullptr)
        << "no inner connection, no tunnel";

    // An outer channel-2 tunnel around an inner channel-3 tunnel, both on the HID device.
    auto nested = makeDeviceConnectionChain(QStringLiteral("TNLV3::2::OUT::0::TNLV3::3::OUT::20::") + kLocation);
    ASSERT_NE(nested, nullptr);
    // One pump writes only the inner tunnel's set-up frames.
    nested->pump();
    EXPECT_EQ(writtenFrames(), (std::vector<std::string>{kSetupOpen, kSetupForward}))
        << "the outer tunnel's set-up frames wait on the inner tunnel";
}

} // namespace
