/*
 * Tests that the serial connection factory picks a frame codec from the product id in an "SRL::"
 * location, hands back the same mechanism for a location it already holds open, and returns null
 * when the port cannot be opened. It also checks that a connection chain built from such a
 * location carries a command out and its reply back over a pseudo-terminal pair, and that the
 * serial locator writes locations that parse back. Each test opens its own pseudo-terminal pair
 * and uses its path as the port.
 */
#include "device/link/connection_builder.h"
#include "device/locate/location.h"
#include "device/link/serial_connection_mechanism_factory.h"
#include "device/locate/serial_detector_locator.h"

#include "core/global_registry.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "qysw/protocol/ccobs1_codec.h"
#include "qysw/protocol/commands.h"
#include "qysw/protocol/control_centre.h"
#include "qysw/protocol/dle16_escaped_codec.h"
#include "support/bytes.h"
#include "qysw/protocol/seven_e_demarcated_codec.h"
#include "support/process_events_until.h"
#include "support/links/pseudo_terminal_pair.h"

#include <gtest/gtest.h>

namespace {

using namespace fwup;
using quu::test::hexBytes;
using quu::test::LogCapture;
using quu::test::PseudoTerminalPair;

// Upper bound in milliseconds for each read from the line and for waiting on the reply; a wait
// ends as soon as its condition holds.
constexpr int kIoTimeoutMs = 5000;

// Builds a five-part serial location with vendor 0x2b5d, the product id as four lower-case hex
// digits, and the port path as both the port name and the system location (both are %2); e.g.
// product 0x1310 on /dev/pts/3 gives "SRL::0x2b5d::0x1310::/dev/pts/3::/dev/pts/3".
QString serialLocation(const PseudoTerminalPair &line, std::uint16_t productId)
{
    return QStringLiteral("SRL::0x2b5d::%1::%2::%2").arg(formatLocationId(productId), line.portPath());
}

TEST(SerialFactory, ChoosesTheCodecByProductId)
{
    PseudoTerminalPair line;
    ASSERT_TRUE(line.isValid()) << line.errorText().toStdString();
    SerialConnectionMechanismFactory factory;

    enum Kind { SEVEN_E, DLE16, CCOBS1 };
    // Expected codec per product id: 0x10B3 gives the 7E-demarcated codec, 0x1300 and 0x1301 the
    // DLE16 codec, and 0x1310 the Ccobs1 codec.
    const std::pair<std::uint16_t, Kind> table[] = {{0x10B3, SEVEN_E}, {0x1300, DLE16}, {0x1301, DLE16}, {0x1310, CCOBS1}};
    for (const auto &[productId, kind] : table) {
        // One at a time: a serial port is opened exclusively.
        auto mechanism = factory.create(serialLocation(line, productId));
        ASSERT_NE(mechanism, nullptr) << productId;
        const qysw::corble::Codec *codec = mechanism->codec.get();
        // Taken together, the three checks require the codec to be exactly the expected kind and
        // none of the other two.
        EXPECT_EQ(dynamic_cast<const qysw::corble::SevenEDemarcatedCodec *>(codec) != nullptr, kind == SEVEN_E);
        EXPECT_EQ(dynamic_cast<const qysw::corble::Dle16EscapedCodec *>(codec) != nullptr, kind == DLE16);
        EXPECT_EQ(dynamic_cast<const qysw::corble::Ccobs1Codec *>(codec) != nullptr, kind == CCOBS1);
    }

    // An unlisted product id such as 0x1032 gives null, and so does an HID location, even with a
    // listed product id and a real port.
    EXPECT_EQ(factory.create(serialLocation(line, 0x1032)), nullptr);
    EXPECT_EQ(factory.create("HID::0x2b5d::0x1310::" + line.portPath()), nullptr);
    // The vendor id is not checked.
    EXPECT_NE(factory.create(QStringLiteral("SRL::0x0001::0x1310::%1::x").arg(line.portPath())), nullptr);
}

TEST(SerialFactory, SharesALiveMechanismAndRefusesAPortThatWillNotOpen)
{
    PseudoTerminalPair line;
    ASSERT_TRUE(line.isValid()) << line.errorText().toStdString();
    SerialConnectionMechanismFactory factory;
    const QString location = serialLocation(line, 0x1310);
    auto first = factory.create(location);
    // A second create for the same location, while the first result is still held, returns the
    // same shared pointer.
    EXPECT_EQ(factory.create(location), first);

    // The capture starts only now, so only the log lines from the failing open are checked.
    LogCapture log;
    EXPECT_EQ(factory.create("SRL::0x2b5d::0x1310::/dev/does-not-exist::/dev/does-not-exist"), nullptr);
    EXPECT_TRUE(log.contains("Failed to open port:"));
    EXPECT_TRUE(log.contains("Failed to open serial port."));
}

TEST(SerialConnection, CarriesFramesThroughThePort)
{
    PseudoTerminalPair line;
    ASSERT_TRUE(line.isValid()) << line.errorText().toStdString();
    GlobalRegistrySnapshot<ConnectionMechanismFactory> keep;
    // Leaves the serial factory as the only registered factory, so the chain below is built from
    // it alone.
    globalRegistry<ConnectionMechanismFactory>() = {QSharedPointer<SerialConnectionMechanismFactory>::create()};

    auto connection = makeDeviceConnectionChain(serialLocation(line, 0x1310));
    ASSERT_NE(connection, nullptr);
    auto centre = std::make_shared<qysw::corble::ControlCentre>();
    // -1 means no reply yet; the handler overwrites it with the received product type, which ends
    // the wait below.
    int productType = -1;
    centre->setHandler<qysw::corble::control::ProductTypeCommand>(
        [&](std::unique_ptr<qysw::corble::control::ProductTypeCommand> &&c) {
            productType = static_cast<int>(c->productType);
        });
    connection->addPortal(centre);
    // A GET request; nothing reaches the line until pump is called.
    centre->send(std::make_unique<qysw::corble::control::ProductTypeCommand>(qysw::corble::control::Mode::GET));

    connection->pump(); // encode, write
    // 0xFF {02 00 14} in Ccobs1, worked out by hand.
    EXPECT_EQ(line.readExactly(9, kIoTimeoutMs), hexBytes("04 03 FF 02 04 14 68 6A 00"));

    // The reply is written into the other end of the pair, so the connection reads it as if a
    // device had answered.
    ASSERT_TRUE(line.send(hexBytes("04 09 FF 82 02 14 02 20 02 01 04 02 AF 61 00")));
    EXPECT_TRUE(quu::test::processEventsUntil(
        [&] {
            // Each check pumps first so that bytes which have arrived are read and dispatched to
            // the handler before productType is tested.
            connection->pump();
            return productType >= 0;
        },
        kIoTimeoutMs));
    // Must match the value carried in the reply bytes sent above.
    EXPECT_EQ(productType, 0x20);
}

TEST(SerialDetectorLocator, WritesLocationsTheParserReadsBack)
{
    // Pseudo-terminals are not listed as serial ports, so only ports of this
    // machine without USB ids (0 and 0) can show up here, if any.
    for (const QString &location : SerialDetectorLocator(0, 0).locate()) {
        SerialLocation serial;
        ASSERT_TRUE(parseSerialLocation(location, serial)) << location.toStdString();
        EXPECT_TRUE(location.startsWith("SRL::0x0000::0x0000::"));
        EXPECT_FALSE(serial.portName.isEmpty());
    }
    // No port on the test machine is expected to carry this vendor and product pair, so the list
    // must be empty.
    EXPECT_TRUE(SerialDetectorLocator(0x2B5D, 0xFFFE).locate().isEmpty());
}

} // namespace
