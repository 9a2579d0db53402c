/*
 * Tests the parsers that split "::"-separated location strings into HID, serial, TCP, QL_P3P and
 * tunnel fields, the stricter HID and QYX validators, the id formatter and the TCP locator.
 * Accepting tests check each parsed field. Rejecting cases sit in parameterised tables of
 * BadLocation entries, and expectRejected checks both the false result and either the expected log
 * text or an empty log. For the HID, serial, TCP and tunnel parsers, a location of another kind,
 * or one written with a lower-case kind prefix, is rejected without any log line.
 */
#include "device/locate/location.h"
#include "device/locate/tcp_detector_locator.h"

#include "support/log_capture.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

using namespace fwup;
using quu::test::LogCapture;

// One rejection case: the input text and a fragment that must appear in some captured log line.
struct BadLocation
{
    const char *location;
    const char *message; // nullptr: rejected without a log line
};

// gtest calls this to name a failing parameter; an empty location prints as "" so the name is
// never blank.
void PrintTo(const BadLocation &c, std::ostream *os)
{
    *os << (*c.location ? c.location : "\"\"");
}

// Runs `parse` on a bad location and checks the one log line (or none).
template <class Parse>
void expectRejected(const BadLocation &c, Parse parse)
{
    // The capture opens before the parse, so every line the parser logs is caught.
    LogCapture log;
    EXPECT_FALSE(parse(QString::fromUtf8(c.location)));
    // With a message, that text only has to occur somewhere in the log; without one, any log line
    // at all fails the case.
    if (c.message)
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.message))) << log.joined().toStdString();
    else
        EXPECT_TRUE(log.lines().isEmpty()) << log.joined().toStdString();
}

TEST(LocationIds, AreWrittenAsFourLowerCaseHexDigits)
{
    // The id is written as "0x" plus four zero-padded lower-case digits, so 0x1 becomes "0x0001"
    // and 0x2B5D becomes "0x2b5d".
    EXPECT_EQ(formatLocationId(0x2B5D), "0x2b5d");
    EXPECT_EQ(formatLocationId(0x1), "0x0001");
    EXPECT_EQ(formatLocationId(0xFFFF), "0xffff");
}

TEST(HidLocation, ParsesWhatTheLocatorWrites)
{
    HidLocation hid;
    // Four parts: kind, vendor id, product id and device path.
    ASSERT_TRUE(parseHidLocation("HID::0x2b5d::0x1032::/dev/hidraw3", hid));
    EXPECT_EQ(hid.vendorId, 0x2B5D);
    EXPECT_EQ(hid.productId, 0x1032);
    EXPECT_EQ(hid.path, "/dev/hidraw3");
}

TEST(HidLocation, AcceptsShortNumbersAndAnEmptyPath)
{
    HidLocation hid;
    ASSERT_TRUE(parseHidLocation("HID::0x1::0x2::p", hid));
    EXPECT_EQ(hid.vendorId, 1);
    EXPECT_EQ(hid.productId, 2);
    ASSERT_TRUE(parseHidLocation("HID::0x1::0x1::", hid));
    EXPECT_TRUE(hid.path.isEmpty());
    // Hex ids are read with or without "0x", so "2B5D" is 0x2B5D, and single colons in the path do
    // not add parts.
    ASSERT_TRUE(parseHidLocation("HID::2B5D::FFFF::a:b", hid)) << "the prefix is optional";
    EXPECT_EQ(hid.productId, 0xFFFF);
}

class HidLocationRejects : public ::testing::TestWithParam<BadLocation>
{
};

TEST_P(HidLocationRejects, WithItsMessage)
{
    expectRejected(GetParam(), [](const QString &l) {
        HidLocation hid;
        return parseHidLocation(l, hid);
    });
}

// Three or five parts give the invalid message, so a path cannot itself contain "::"; the vendor
// id is converted before the product id, and values above 0xFFFF, non-hex text, empty text and
// negative numbers all fail conversion.
INSTANTIATE_TEST_SUITE_P(
    Table, HidLocationRejects,
    ::testing::Values(BadLocation{"hid::0x1::0x1::p", nullptr}, BadLocation{"SRL::0x1::0x1::p::q", nullptr},
                      BadLocation{"", nullptr}, BadLocation{"HID::0x1::0x1", "HID detector location information is Invalid"},
                      BadLocation{"HID::0x1::0x1::p::q", "HID detector location information is Invalid"},
                      BadLocation{"HID::0x10000::0x1::p", "Cannot convert VID string to quint16."},
                      BadLocation{"HID::zz::0x1::p", "Cannot convert VID string to quint16."},
                      BadLocation{"HID::::0x1::p", "Cannot convert VID string to quint16."},
                      BadLocation{"HID::0x1::0x10000::p", "Cannot convert PID string to quint16."},
                      BadLocation{"HID::0x1::-1::p", "Cannot convert PID string to quint16."}));

TEST(SerialLocation, ParsesAllFiveParts)
{
    SerialLocation serial;
    // Serial locations have five parts, keeping the port name and the system location as separate
    // fields.
    ASSERT_TRUE(parseSerialLocation("SRL::0x2b5d::0x1310::ttyACM0::/dev/ttyACM0", serial));
    EXPECT_EQ(serial.vendorId, 0x2B5D);
    EXPECT_EQ(serial.productId, 0x1310);
    EXPECT_EQ(serial.portName, "ttyACM0");
    EXPECT_EQ(serial.systemLocation, "/dev/ttyACM0");
}

class SerialLocationRejects : public ::testing::TestWithParam<BadLocation>
{
};

TEST_P(SerialLocationRejects, WithItsMessage)
{
    expectRejected(GetParam(), [](const QString &l) {
        SerialLocation serial;
        return parseSerialLocation(l, serial);
    });
}

// Four or six parts give the invalid message; as with HID, an id above 0xFFFF or with non-hex
// digits fails conversion.
INSTANTIATE_TEST_SUITE_P(
    Table, SerialLocationRejects,
    ::testing::Values(BadLocation{"HID::0x1::0x1::p", nullptr}, BadLocation{"srl::0x1::0x1::a::b", nullptr},
                      BadLocation{"SRL::0x1::0x1::a", "Serial detector location information is Invalid"},
                      BadLocation{"SRL::0x1::0x1::a::b::c", "Serial detector location information is Invalid"},
                      BadLocation{"SRL::0x10000::0x1::a::b", "Cannot convert VID string to quint16."},
                      BadLocation{"SRL::0x1::g::a::b", "Cannot convert PID string to quint16."}));

TEST(TcpLocation, ParsesAddressAndPort)
{
    TcpLocation tcp;
    // Three parts: kind, dotted address and decimal port.
    ASSERT_TRUE(parseTcpLocation("TCP_CLIENT::192.168.0.10::4000", tcp));
    EXPECT_EQ(tcp.address, QHostAddress("192.168.0.10"));
    EXPECT_EQ(tcp.port, 4000);
}

// The address used is the address that was validated, octet for octet.
TEST(TcpLocation, UsesTheDecimalAddressAsWritten)
{
    // The cases cover octets of one, two and three digits, up to 255, and each must come back from
    // toString unchanged.
    for (const char *text : {"0.0.0.0", "1.2.3.4", "10.0.0.2", "99.100.199.200", "192.168.100.20", "249.250.255.255"}) {
        TcpLocation tcp;
        ASSERT_TRUE(parseTcpLocation(QStringLiteral("TCP_CLIENT::%1::80").arg(QLatin1String(text)), tcp)) << text;
        EXPECT_EQ(tcp.address.toString(), QLatin1String(text));
    }
}

class TcpLocationRejects : public ::testing::TestWithParam<BadLocation>
{
};

TEST_P(TcpLocationRejects, WithItsMessage)
{
    expectRejected(GetParam(), [](const QString &l) {
        TcpLocation tcp;
        return parseTcpLocation(l, tcp);
    });
}

// An empty address has its own message, separate from the address check; a host name such as
// localhost, an octet above 255, or a trailing newline is refused as a bad address, and a port
// above 65535 or in words fails conversion.
INSTANTIATE_TEST_SUITE_P(
    Table, TcpLocationRejects,
    ::testing::Values(BadLocation{"TCP::1.2.3.4::5", nullptr},
                      BadLocation{"TCP_CLIENT::1.2.3.4", "TCP location information is Invalid"},
                      BadLocation{"TCP_CLIENT::::5", "No address is provided!"},
                      BadLocation{"TCP_CLIENT::256.1.1.1::5", "Bad address supplied"},
                      BadLocation{"TCP_CLIENT::localhost::5", "Bad address supplied"},
                      // A leading zero reads as octal (192.168.1.16) or as no address at all.
                      BadLocation{"TCP_CLIENT::192.168.001.020::5", "Bad address supplied"},
                      BadLocation{"TCP_CLIENT::2.068.0.20::5", "Bad address supplied"},
                      BadLocation{"TCP_CLIENT::010.0.0.1::5", "Bad address supplied"},
                      BadLocation{"TCP_CLIENT::1.2.3.00::5", "Bad address supplied"},
                      BadLocation{"TCP_CLIENT::1.2.3.4\n::5", "Bad address supplied"},
                      BadLocation{"TCP_CLIENT::1.2.3.4::65536", "Cannot convert Port string to quint16"},
                      BadLocation{"TCP_CLIENT::1.2.3.4::port", "Cannot convert Port string to quint16"}));

TEST(TcpDetectorLocator, AlwaysNamesItsOneDevice)
{
    // locate returns a single location built from the given address and port.
    EXPECT_EQ(TcpDetectorLocator("10.0.0.2", 23).locate(), QStringList{"TCP_CLIENT::10.0.0.2::23"});

    LogCapture log;
    // With an empty address, locate still returns the location and logs both address messages, yet
    // that location then fails to parse.
    const QStringList empty = TcpDetectorLocator("", 80).locate();
    EXPECT_EQ(empty, QStringList{"TCP_CLIENT::::80"});
    EXPECT_TRUE(log.contains("No address is provided!"));
    EXPECT_TRUE(log.contains("Bad address supplied"));
    TcpLocation tcp;
    EXPECT_FALSE(parseTcpLocation(empty.first(), tcp));
}

const char kUuid[] = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";

TEST(QLP3PLocation, ParsesUuidWithOrWithoutBraces)
{
    // The plain and the braced form must parse to the same QUuid.
    for (const QString &uuid : {QString(kUuid), QStringLiteral("{%1}").arg(kUuid)}) {
        QLP3PLocation p3p;
        ASSERT_TRUE(parseQLP3PLocation(QStringLiteral("QL_P3P::%1::127.0.0.1::9800").arg(uuid), p3p)) << uuid.toStdString();
        EXPECT_EQ(p3p.device, QUuid(QString(kUuid)));
        EXPECT_EQ(p3p.host, "127.0.0.1");
        EXPECT_EQ(p3p.port, 9800);
    }
}

TEST(QLP3PLocation, AcceptsOnlyServiceHostsOnThisComputer)
{
    for (const char *host : {"127.0.0.1", "127.0.0.2", "localhost", "LocalHost"}) {
        QLP3PLocation p3p;
        EXPECT_TRUE(parseQLP3PLocation(QStringLiteral("QL_P3P::%1::%2::9800").arg(kUuid, host), p3p)) << host;
    }
}

class QLP3PLocationRejects : public ::testing::TestWithParam<BadLocation>
{
};

TEST_P(QLP3PLocationRejects, WithItsMessage)
{
    expectRejected(GetParam(), [](const QString &l) {
        QLP3PLocation p3p;
        return parseQLP3PLocation(l, p3p);
    });
}

// A port above 65535 fails conversion; a non-loopback address, a public host name or an empty host
// fails the host check, and that message ends with a colon because the host follows it.
INSTANTIATE_TEST_SUITE_P(
    Table, QLP3PLocationRejects,
    ::testing::Values(
        // The part count is checked before the kind.
        BadLocation{"HID::0x1::0x1", "QL_P3P detector location information is Invalid"},
        BadLocation{"HID::0x1::0x1::p", nullptr},
        BadLocation{"QL_P3P::00000000-0000-0000-0000-000000000000::127.0.0.1::9800", "Invalid device UUID string."},
        BadLocation{"QL_P3P::not-a-uuid::127.0.0.1::9800", "Invalid device UUID string."},
        BadLocation{"QL_P3P::6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b::127.0.0.1::98000",
                    "Cannot convert port number string to quint16."},
        BadLocation{"QL_P3P::6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b::10.1.2.3::9800",
                    "QL_P3P service host is not on this computer:"},
        BadLocation{"QL_P3P::6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b::example.com::9800",
                    "QL_P3P service host is not on this computer:"},
        BadLocation{"QL_P3P::6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b::::9800",
                    "QL_P3P service host is not on this computer:"}));

TEST(TunnelLocation, KeepsTheWholeRemainderAsInnerLocation)
{
    TunnelLocation tunnel;
    // After the tunnel port, the direction (OUT or IN) and the forwarding port, everything past
    // the fourth "::" is kept unparsed as the inner location.
    ASSERT_TRUE(parseTunnelLocation("TNLV3::1::OUT::0::HID::0x1::0x1::p", tunnel));
    EXPECT_EQ(tunnel.tunnelPort, 1);
    EXPECT_TRUE(tunnel.outbound);
    EXPECT_EQ(tunnel.forwardingPort, 0);
    EXPECT_EQ(tunnel.innerLocation, "HID::0x1::0x1::p");

    // Nesting works because the inner location is kept as text and can be passed to
    // parseTunnelLocation again.
    ASSERT_TRUE(parseTunnelLocation("TNLV3::20::IN::3::TNLV3::2::OUT::1::HID::0x1::0x1::", tunnel));
    EXPECT_FALSE(tunnel.outbound);
    EXPECT_EQ(tunnel.tunnelPort, 20);
    EXPECT_EQ(tunnel.innerLocation, "TNLV3::2::OUT::1::HID::0x1::0x1::") << "empty fields survive";
}

class TunnelLocationRejects : public ::testing::TestWithParam<BadLocation>
{
};

TEST_P(TunnelLocationRejects, WithItsMessage)
{
    expectRejected(GetParam(), [](const QString &l) {
        TunnelLocation tunnel;
        return parseTunnelLocation(l, tunnel);
    });
}

// Three parts log the invalid message, while four parts or an empty fifth part are rejected
// without a log line; the direction is case-sensitive, the tunnel port must be a number up to
// 65535, and a negative forwarding port is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, TunnelLocationRejects,
    ::testing::Values(BadLocation{"HID::0x1::0x1::p", nullptr}, BadLocation{"TNLV3::1::OUT::0::", nullptr},
                      BadLocation{"TNLV3::1::OUT::0", nullptr},
                      BadLocation{"TNLV3::1::OUT", "Tunnel location information is Invalid"},
                      BadLocation{"TNLV3::x::OUT::0::HID::a", "Invalid tunnel port information provided!"},
                      BadLocation{"TNLV3::65536::OUT::0::HID::a", "Invalid tunnel port information provided!"},
                      BadLocation{"TNLV3::1::out::0::HID::a", "Invalid facet information"},
                      BadLocation{"TNLV3::1::IN::-2::HID::a", "Invalid forwarding port information provided!"}));

TEST(ValidateHidLocation, ReturnsThePartsOfAStrictLocation)
{
    // On success the four parts come back unchanged, and the hex ids may be upper- or lower-case;
    // on failure the list is empty, which the table below relies on.
    EXPECT_EQ(validateHidLocation("HID::0x2B5D::0x1032::USB_2B5D_1032_0012ABCD"),
              (QStringList{"HID", "0x2B5D", "0x1032", "USB_2B5D_1032_0012ABCD"}));
    EXPECT_EQ(validateHidLocation("HID::0x2b5d::0x1032::usb_2b5d_1032_0012abcd").size(), 4);
}

class ValidateHidLocationRejects : public ::testing::TestWithParam<BadLocation>
{
};

TEST_P(ValidateHidLocationRejects, WithItsMessage)
{
    expectRejected(GetParam(), [](const QString &l) { return !validateHidLocation(l).isEmpty(); });
}

// A vendor of 0x1 is refused for this detector, a product id without "0x" is refused even though
// parseHidLocation accepts that form, and a /dev path is refused where a path shaped like
// USB_2B5D_1032_0012ABCD passes.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidateHidLocationRejects,
    ::testing::Values(BadLocation{"HID::0x2B5D::0x1032", "HID detector location information is Invalid"},
                      BadLocation{"SRL::0x2B5D::0x1032::USB_2B5D_1032_0012ABCD", "This is not a valid HID detector!"},
                      BadLocation{"HID::0x1::0x1032::USB_2B5D_1032_0012ABCD", "VID is not valid for this detector"},
                      BadLocation{"HID::0x2B5D::1032::USB_2B5D_1032_0012ABCD", "PID is not valid for this detector"},
                      BadLocation{"HID::0x2B5D::0x1032::/dev/hidraw0", "Platform-specific device path is not valid!"}));

TEST(ValidateQyxLocation, ChecksFolderAndSuffix)
{
    // Three parts come back on success. A folder without a drive such as "firmware", or one
    // containing '?', is refused, and the ".QYX" suffix is matched case-sensitively.
    EXPECT_EQ(validateQyxLocation("QYX::c:\\firmware::update.QYX"), (QStringList{"QYX", "c:\\firmware", "update.QYX"}));

    const BadLocation bad[] = {
        {"QYX::c:\\a", "Detector information not valid"},
        {"QYZ::c:\\a::b.QYX", "This is not a valid QYX detector!"},
        {"QYX::firmware::b.QYX", "Dir of QYX file is not valid:"},
        {"QYX::c:\\a?b::b.QYX", "Dir of QYX file is not valid:"},
        {"QYX::c:\\a::b.qyx", "File is not a '.QYX' file:"},
    };
    // A plain loop rather than a parameterised table; expectRejected still checks each entry's log
    // text.
    for (const BadLocation &c : bad)
        expectRejected(c, [](const QString &l) { return !validateQyxLocation(l).isEmpty(); });
}

} // namespace
