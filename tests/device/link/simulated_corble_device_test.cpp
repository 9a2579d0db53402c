// The general simulated Corble device through the real HID connection: the
// handlers a family registers and the way a device leaves and comes back are
// what the updater and legacy-device tests build on.

#include "device/identify/identification_test_support.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

using quu::test::AccessoryTest;
using quu::test::DeviceReply;
using quu::test::DeviceRequest;
using quu::test::MessageId;

class SimulatedCorbleDeviceTest : public AccessoryTest
{
protected:
    // Asks the hardware revision over `connection`; empty on failure.
    std::optional<unsigned> askHardwareRevision()
    {
        fwup::HardwareRevisionGetter getter(centre, quu::test::kFastExchange);
        std::optional<unsigned> revision;
        bool failed = false;
        getter.start([&](unsigned char value) { revision = value; }, [&] { failed = true; });
        EXPECT_TRUE(pumpUntil([&] { return revision || failed; }));
        return revision;
    }
};

TEST_F(SimulatedCorbleDeviceTest, AHandlerSetForAnIdAnswersItsRequests)
{
    accessory->setHandler(MessageId::HARDWARE_VERSION, [](const DeviceRequest &request) {
        return DeviceReply::inf(request.id).u8(0x5A);
    });
    EXPECT_EQ(askHardwareRevision(), 0x5Au);
    EXPECT_EQ(accessory->requestIds(), std::vector<MessageId>{MessageId::HARDWARE_VERSION});
}

TEST_F(SimulatedCorbleDeviceTest, AnUnpluggedDeviceComesBackUnderANewPathAndForgetsItsLogin)
{
    accessory->setOperatorLoggedIn(true);
    accessory->unplug();
    EXPECT_FALSE(accessory->operatorLoggedIn());
    EXPECT_EQ(askHardwareRevision(), std::nullopt);

    accessory->plugBack("/dev/hidraw-sim9");
    EXPECT_EQ(accessory->location(), QStringLiteral("HID::0x2b5d::0x1032::/dev/hidraw-sim9"));
    connection->removePortal(centre);
    connection = connectTo(accessory->location());
    ASSERT_TRUE(connection);
    connection->addPortal(centre);
    EXPECT_EQ(askHardwareRevision(), 3u);
}

} // namespace
