// The older blocking login wrapper against the simulated accessory.

#include "device/login/corble_device_login_agent.h"
#include "device/login/corble_password_generator.h"
#include "device/identify/identification_test_support.h"

#include "core/global_registry.h"

#include <gtest/gtest.h>

namespace {

using quu::test::AccessoryTest;
using quu::test::LogCapture;
using Accessory = quu::test::SimulatedBrundAccessory;
using quu::test::MessageId;
using Answer = Accessory::Answer;

// Every login in this file names this product type, but the generator installed below ignores the
// type it is given, so the password never depends on it.
constexpr auto kBrund = qysw::corble::ProductTypeId::NORDIC_BLUETOOTH_LE_AUDIO_SINK;

// Hands out the QY26 test password whatever it is asked for: the wrapper asks
// without a model variant.
class Qy26TestPasswordGenerator : public fwup::CorblePasswordGenerator
{
public:
    // Both parameters are unnamed and unused, so the wrapper receives the same password whether or
    // not it passes a model variant.
    std::vector<std::uint8_t> generate(const qysw::corble::ProductTypeId &, std::optional<std::uint8_t>) override
    {
        const QByteArray password = quu::test::testBrundPassword(2);
        return std::vector<std::uint8_t>(password.begin(), password.end());
    }
};

class DeviceLoginWrapperTest : public AccessoryTest
{
protected:
    DeviceLoginWrapperTest()
    {
        // Clearing the registry first leaves this generator as the only one registered, so a
        // password lookup during these tests can only reach it.
        fwup::globalRegistry<fwup::CorblePasswordGenerator>().clear();
        fwup::addToGlobalRegistry<fwup::CorblePasswordGenerator, Qy26TestPasswordGenerator>();
        // The timings are shortened so that several refused attempts, each waiting up to 200 ms,
        // still finish quickly.
        timings.agent = quu::test::kFastLogin;
        timings.attemptTimeoutMs = 200;
        timings.pumpIntervalMs = 1;
    }

    fwup::GlobalRegistrySnapshot<fwup::CorblePasswordGenerator> generators;
    fwup::DeviceLoginTimings timings;
};

TEST_F(DeviceLoginWrapperTest, LogsIn)
{
    LogCapture capture;
    fwup::CorbleDeviceLoginAgent wrapper(timings);
    EXPECT_TRUE(wrapper.login(*connection, kBrund));
    EXPECT_TRUE(wrapper.isComplete());
    EXPECT_TRUE(accessory->operatorLoggedIn());
    // Exactly one transition into COMPLETE is expected; a count of two would mean the wrapper
    // finished its login twice.
    EXPECT_EQ(capture.count(QStringLiteral("Transition \"WAIT_FOR_LOGIN\" -> \"COMPLETE\"")), 1);
}

// A refused attempt is followed by one that proves the same password, so the
// retry can succeed.
TEST_F(DeviceLoginWrapperTest, ARetryAfterARefusedLoginUsesTheSamePassword)
{
    accessory->script(MessageId::USER_LOGIN, Answer::ERROR, 1, 4);
    fwup::CorbleDeviceLoginAgent wrapper(timings);
    EXPECT_TRUE(wrapper.login(*connection, kBrund));
    // Two requests show that one refusal was followed by one successful retry, with nothing after
    // it.
    EXPECT_EQ(accessory->requestCount(MessageId::USER_LOGIN), 2);
    EXPECT_TRUE(accessory->operatorLoggedIn());
}

TEST_F(DeviceLoginWrapperTest, GivesUpAfterFourRefusedAttempts)
{
    // The accessory now holds a password different from the generator's, so every attempt is
    // refused.
    accessory->setPassword(QByteArrayLiteral("TEST-ONLY-WRONGPW"));
    LogCapture capture;
    fwup::CorbleDeviceLoginAgent wrapper(timings);
    EXPECT_FALSE(wrapper.login(*connection, kBrund));
    EXPECT_EQ(wrapper.state(), fwup::CorbleDeviceLoginAgent::ERROR);
    // Four login requests reach the accessory, and the only warning is the final give-up line; the
    // earlier refusals log no warning.
    EXPECT_EQ(accessory->requestCount(MessageId::USER_LOGIN), 4);
    EXPECT_EQ(capture.warnings(), QStringList{QStringLiteral("Login retry exceeded, giving up")});
}

TEST(DeviceLoginWrapperNames, StateNames)
{
    EXPECT_EQ(fwup::CorbleDeviceLoginAgent::stateName(fwup::CorbleDeviceLoginAgent::WAIT_FOR_LOGIN),
              QStringLiteral("WAIT_FOR_LOGIN"));
    // A state value with no name of its own falls back to the invalid-state marker.
    EXPECT_EQ(fwup::CorbleDeviceLoginAgent::stateName(static_cast<fwup::CorbleDeviceLoginAgent::State>(5)),
              QStringLiteral("?INVALID_STATE?"));
}

} // namespace
