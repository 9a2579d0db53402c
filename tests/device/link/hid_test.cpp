/*
 * Tests HID discovery and the HID connection mechanism factory against the hidapi simulator.
 * Locator tests plug in simulated hidraw nodes and check which location strings locate() returns,
 * in what order, and how an access-check callback filters them. One test checks the default access
 * check on real temporary files. Factory tests check codec choice by product id through a
 * parameter table, refusal of other vendors and other location kinds, sharing of one mechanism per
 * exact location string, and the behaviour after a failed open. The fixture resets the simulator
 * before and after each test.
 */
#include "device/link/connection_builder.h"
#include "device/link/hid_connection_mechanism_factory.h"
#include "device/locate/hid_detector_locator.h"
#include "device/locate/location.h"

#include "core/global_registry.h"
#include "support/log_capture.h"
#include "support/notifiers.h"
#include "support/qt_printers.h"
#include "qysw/protocol/ccobs1_codec.h"
#include "qysw/protocol/dle16_escaped_codec.h"
#include "qysw/protocol/seven_e_demarcated_codec.h"
#include "support/hidapi_sim/hid_simulator.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <hidapi.h>

#include <cstring>
#include <set>

#include <unistd.h>

namespace {

using namespace fwup;
using quu::test::HidSimulator;
using quu::test::LogCapture;

constexpr std::uint16_t kVendor = 0x2B5D;
constexpr std::uint16_t kProduct = 0x1032;

class HidTest : public ::testing::Test
{
protected:
    HidTest() { hid().reset(); }
    ~HidTest() override { hid().reset(); }

    static HidSimulator &hid() { return HidSimulator::instance(); }
};

// ---- locator ----

TEST_F(HidTest, LocatorListsMatchingDevicesInEnumerationOrder)
{
    // Only hidraw4 and hidraw0 match both ids. They are expected in plug-in order, not path order.
    hid().plugIn({"/dev/hidraw4", kVendor, kProduct});
    hid().plugIn({"/dev/hidraw1", kVendor, 0x1033});
    hid().plugIn({"/dev/hidraw2", 0x1234, kProduct});
    hid().plugIn({"/dev/hidraw0", kVendor, kProduct});

    HidDetectorLocator locator(kVendor, kProduct, {});
    EXPECT_EQ(locator.locate(),
              (QStringList{"HID::0x2b5d::0x1032::/dev/hidraw4", "HID::0x2b5d::0x1032::/dev/hidraw0"}));

    HidLocation back;
    // The first location parses back into the same ids and path.
    ASSERT_TRUE(parseHidLocation(locator.locate().first(), back));
    EXPECT_EQ(back.vendorId, kVendor);
    EXPECT_EQ(back.productId, kProduct);
    EXPECT_EQ(back.path, "/dev/hidraw4");
}

// hid_open finds a device only by its exact ids, as hidapi does: 0 is no
// wildcard there.
TEST_F(HidTest, OpenByIdsNeedsBothExactIds)
{
    hid().plugIn({"/dev/hidraw4", kVendor, kProduct});
    const struct
    {
        std::uint16_t vendor;
        std::uint16_t product;
        bool found;
    } cases[] = {{0, 0, false}, {kVendor, 0, false}, {0, kProduct, false}, {kVendor, 0x1033, false},
                 {kVendor, kProduct, true}};
    // Only the exact vendor and product pair opens the device. A zero in either place matches
    // nothing.
    for (const auto &c : cases) {
        hid_device *device = hid_open(c.vendor, c.product, nullptr);
        EXPECT_EQ(device != nullptr, c.found) << std::hex << c.vendor << ":" << c.product;
        // Only a handle that was actually opened is closed.
        if (device)
            hid_close(device);
    }
}

TEST_F(HidTest, LocatorWithNothingPluggedReturnsEmpty)
{
    EXPECT_TRUE(HidDetectorLocator(kVendor, kProduct, {}).locate().isEmpty());
}

TEST_F(HidTest, LocatorLeavesOutPathsThisProcessMayNotOpenUntilAccessArrives)
{
    hid().plugIn({"/dev/hidraw5", kVendor, kProduct});
    hid().plugIn({"/dev/hidraw6", kVendor, kProduct});
    std::set<QByteArray> granted{"/dev/hidraw6"};
    std::vector<QByteArray> asked;
    // Records every path it is asked about and grants only paths in the set.
    HidDetectorLocator locator(kVendor, kProduct, [&](const QByteArray &path) {
        asked.push_back(path);
        return granted.count(path) > 0;
    });

    const QStringList before = locator.locate();
    EXPECT_EQ(before, QStringList{"HID::0x2b5d::0x1032::/dev/hidraw6"});
    // Both matching paths are checked, in enumeration order, even though only one passes.
    EXPECT_EQ(asked, (std::vector<QByteArray>{"/dev/hidraw5", "/dev/hidraw6"}));

    // The permission of hidraw5 arrives late: the list changes.
    granted.insert("/dev/hidraw5");
    // The same locator asks again on each locate(), so an access right granted later shows up.
    const QStringList after = locator.locate();
    EXPECT_NE(after, before);
    EXPECT_EQ(after, (QStringList{"HID::0x2b5d::0x1032::/dev/hidraw5", "HID::0x2b5d::0x1032::/dev/hidraw6"}));
}

TEST_F(HidTest, DefaultAccessCheckLooksAtTheDeviceNode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString node = dir.filePath("hidraw9");
    QFile file(node);
    // Creates an empty file so the node exists and is readable and writable by its owner.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    EXPECT_TRUE(HidDetectorLocator::canOpenForReadWrite(QFile::encodeName(node)));
    EXPECT_FALSE(HidDetectorLocator::canOpenForReadWrite(QFile::encodeName(dir.filePath("missing"))));
    if (::geteuid() != 0) { // root may open any node
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner));
        EXPECT_FALSE(HidDetectorLocator::canOpenForReadWrite(QFile::encodeName(node)));
        // Restores write permission so the node passes the check again in the locate() below.
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    hid().plugIn({node.toStdString(), kVendor, kProduct});
    hid().plugIn({dir.filePath("missing").toStdString(), kVendor, kProduct});
    // The two-argument constructor uses the default check, so the missing node is left out.
    EXPECT_EQ(HidDetectorLocator(kVendor, kProduct).locate(), QStringList{"HID::0x2b5d::0x1032::" + node});
}

// ---- factory ----

enum class CodecKind { NONE, CCOBS1, SEVEN_E, DLE16 };

// Tries each known codec class in turn. A null codec, or any other class, gives NONE.
CodecKind kindOf(const qysw::corble::Codec *codec)
{
    if (dynamic_cast<const qysw::corble::Ccobs1Codec *>(codec))
        return CodecKind::CCOBS1;
    if (dynamic_cast<const qysw::corble::SevenEDemarcatedCodec *>(codec))
        return CodecKind::SEVEN_E;
    if (dynamic_cast<const qysw::corble::Dle16EscapedCodec *>(codec))
        return CodecKind::DLE16;
    return CodecKind::NONE;
}

struct CodecCase
{
    std::uint16_t productId;
    CodecKind codec;
};

// Names each parameter case by its product id in hex in gtest output.
void PrintTo(const CodecCase &c, std::ostream *os)
{
    *os << std::hex << std::uppercase << "0x" << c.productId << std::dec;
}

class HidFactoryCodec : public HidTest, public ::testing::WithParamInterface<CodecCase>
{
};

TEST_P(HidFactoryCodec, IsChosenByTheProductId)
{
    const CodecCase c = GetParam();
    hid().plugIn({"/dev/hidraw1", kVendor, c.productId});
    HidConnectionMechanismFactory factory;
    LogCapture log;
    // The product id goes through formatLocationId, so the location matches the form the locator
    // produces.
    const auto mechanism =
        factory.create(QStringLiteral("HID::0x2b5d::%1::/dev/hidraw1").arg(formatLocationId(c.productId)));
    if (c.codec == CodecKind::NONE) {
        EXPECT_EQ(mechanism, nullptr);
        // The PID in the message is decimal: 0x10A2 is logged as 4258.
        EXPECT_TRUE(log.contains(QStringLiteral("No codec set for device with PID: %1").arg(c.productId)))
            << log.joined().toStdString();
        // An unknown product id is refused before any device is opened.
        EXPECT_EQ(hid().openPathCalls(), 0);
        return;
    }
    ASSERT_NE(mechanism, nullptr);
    ASSERT_NE(mechanism->endpoint, nullptr);
    EXPECT_EQ(kindOf(mechanism->codec.get()), c.codec);
    // One mechanism means one open handle on the simulated device.
    EXPECT_EQ(hid().openHandles(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HidFactoryCodec,
    ::testing::Values(CodecCase{0x1032, CodecKind::CCOBS1}, CodecCase{0x10A7, CodecKind::CCOBS1},
                      CodecCase{0x10A8, CodecKind::CCOBS1}, CodecCase{0x1110, CodecKind::CCOBS1},
                      CodecCase{0x1111, CodecKind::CCOBS1}, CodecCase{0x1311, CodecKind::CCOBS1},
                      CodecCase{0x1320, CodecKind::CCOBS1}, CodecCase{0x1321, CodecKind::CCOBS1},
                      CodecCase{0x10A0, CodecKind::SEVEN_E}, CodecCase{0x10A1, CodecKind::SEVEN_E},
                      CodecCase{0x10F0, CodecKind::SEVEN_E}, CodecCase{0x10F1, CodecKind::SEVEN_E},
                      CodecCase{0x10D1, CodecKind::DLE16}, CodecCase{0x10D2, CodecKind::DLE16},
                      CodecCase{0x10D8, CodecKind::DLE16}, CodecCase{0x1120, CodecKind::DLE16},
                      CodecCase{0x1121, CodecKind::DLE16}, CodecCase{0x10A2, CodecKind::NONE},
                      CodecCase{0x0000, CodecKind::NONE}));

TEST_F(HidTest, FactoryRefusesOtherVendorsAndOtherKinds)
{
    hid().plugIn({"/dev/hidraw1", 0x1234, kProduct});
    HidConnectionMechanismFactory factory;
    {
        LogCapture log;
        EXPECT_EQ(factory.create("HID::0x1234::0x1032::/dev/hidraw1"), nullptr);
        // The vendor is logged in decimal: 0x1234 appears as 4660.
        EXPECT_TRUE(log.contains(QStringLiteral("Unexpected VID: %1").arg(0x1234))) << log.joined().toStdString();
    }
    {
        LogCapture log;
        // A serial location and a HID location without a path are refused quietly, with no
        // warning.
        EXPECT_EQ(factory.create("SRL::0x2b5d::0x1310::ttyACM0::/dev/ttyACM0"), nullptr);
        EXPECT_EQ(factory.create("HID::0x2b5d::0x1032"), nullptr);
        EXPECT_FALSE(log.contains("Unexpected VID"));
        EXPECT_TRUE(log.warnings().isEmpty());
    }
    // None of the three refusals opened a device.
    EXPECT_EQ(hid().openPathCalls(), 0);
}

TEST_F(HidTest, FactorySharesALiveMechanismAndMakesANewOneAfterRelease)
{
    hid().plugIn({"/dev/hidraw1", kVendor, kProduct});
    HidConnectionMechanismFactory factory;
    const QString location = "HID::0x2b5d::0x1032::/dev/hidraw1";

    auto first = factory.create(location);
    auto second = factory.create(location);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // The second create returns the cached mechanism without opening again.
    EXPECT_EQ(hid().openPathCalls(), 1);

    // Another spelling is another cache key.
    auto other = factory.create("HID::0x2B5D::0x1032::/dev/hidraw1");
    EXPECT_NE(other, first);
    other.reset();

    first.reset();
    // The device stays open while any caller holds the mechanism.
    EXPECT_EQ(hid().openHandles(), 1) << "the second caller still holds it";
    second.reset();
    EXPECT_EQ(hid().openHandles(), 0) << "the last release closes the device";

    auto third = factory.create(location);
    ASSERT_NE(third, nullptr);
    // Three opens: the first, the upper-case spelling, and this one after the last release.
    EXPECT_EQ(hid().openPathCalls(), 3);
    EXPECT_EQ(hid().openHandles(), 1);
}

TEST_F(HidTest, FailedOpenStillGivesAMechanismAndLogsOneWarningWithThePath)
{
    HidConnectionMechanismFactory factory;
    LogCapture log;
    // Nothing is plugged in at this path, so the open fails.
    const auto mechanism = factory.create("HID::0x2b5d::0x1032::/dev/hidraw-denied");
    ASSERT_NE(mechanism, nullptr);
    ASSERT_EQ(log.warnings().size(), 1) << log.joined().toStdString();
    EXPECT_TRUE(log.warnings().first().contains("/dev/hidraw-denied"));

    // The closed endpoint drops what it is given.
    qysw::corble::StdVectorBuffer tx;
    quu::test::IgnoringNotifier quiet;
    // Puts three bytes in the buffer through prepare and commit.
    std::memcpy(tx.prepare(quiet, 3), "abc", 3);
    tx.commit(quiet, 3);
    mechanism->endpoint->write(quiet, tx);
    // The write consumes the bytes even though the endpoint is closed.
    EXPECT_EQ(tx.size(), 0u);
}

TEST_F(HidTest, ConnectionsToOneLocationShareTheDeviceWhileTheyLive)
{
    // Restores the registry after this test replaces it.
    GlobalRegistrySnapshot<ConnectionMechanismFactory> keep;
    globalRegistry<ConnectionMechanismFactory>() = {QSharedPointer<HidConnectionMechanismFactory>::create()};
    hid().plugIn({"/dev/hidraw1", kVendor, kProduct});
    const QString location = "HID::0x2b5d::0x1032::/dev/hidraw1";

    auto a = makeDeviceConnectionChain(location);
    auto b = makeDeviceConnectionChain(location);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b) << "each call makes its own connection";
    // Both connections use one mechanism, so the device was opened once.
    EXPECT_EQ(hid().openPathCalls(), 1);
    a.reset();
    b.reset();
    EXPECT_EQ(hid().openHandles(), 0);
    EXPECT_NE(makeDeviceConnectionChain(location), nullptr);
    // After both connections are released, a new chain opens the device again.
    EXPECT_EQ(hid().openPathCalls(), 2);
}

} // namespace
