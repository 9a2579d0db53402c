#pragma once

// Fixture and helpers of the identification tests: a simulated Brund accessory
// on the test hidapi, a real HID connection to it, and waits that pump the
// connection without spinning.

#include "core/global_registry.h"
#include "device/login/brund_corble_password_generator.h"
#include "device/link/connection_mechanism_factory.h"
#include "device/link/corble_connection.h"
#include "device/session/device_info_getters.h"
#include "device/link/direct_corble_connection.h"
#include "device/link/hid_connection_mechanism_factory.h"
#include "support/log_capture.h"
#include "device/identify/brund_identifier.h"
#include "device/identify/toskar_corble_application_inquirer.h"
#include "device/login/user_login_agent.h"
#include "qysw/protocol/control_centre.h"
#include "support/brund_accessory/simulated_brund_accessory.h"
#include "support/hidapi_sim/hid_simulator.h"
#include "support/notifiers.h"
#include "support/process_events_until.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace quu::test {

// Short exchange timings: every timeout path ends within a second, yet an
// answer of the simulated accessory is never late even on a loaded machine.
inline constexpr fwup::ExchangeSettings kFastExchange{3, 100, 100};

// Logins that step every millisecond and give up after ten silent 100 ms waits.
inline constexpr fwup::LoginTimings kFastLogin{1, 100, 10};

// Inquiries with the short timings above and polls 1 ms apart.
inline fwup::InquiryTimings fastInquiryTimings()
{
    fwup::InquiryTimings timings;
    timings.exchange = kFastExchange;
    timings.modelPollIntervalMs = 1;
    timings.validityPollIntervalMs = 1;
    timings.login = kFastLogin;
    return timings;
}

// Identifications with fast inquiries that pump every millisecond.
inline fwup::IdentificationTimings fastIdentificationTimings()
{
    fwup::IdentificationTimings timings;
    timings.productType = kFastExchange;
    timings.inquiry = fastInquiryTimings();
    timings.pumpIntervalMs = 1;
    return timings;
}

// Writes the TEST-ONLY passwords of both Brund models into the settings the
// password generator reads (hex), the same ones the simulated accessory checks.
inline void installTestBrundPasswords()
{
    QSettings settings;
    for (const std::uint8_t model : {1, 2})
        settings.setValue(fwup::BrundCorblePasswordGenerator::passwordSettingKey(model),
                          QString::fromLatin1(testBrundPassword(model).toHex()));
    settings.sync();
}

inline void removeBrundPasswords()
{
    QSettings settings;
    for (const std::uint8_t model : {1, 2})
        settings.remove(fwup::BrundCorblePasswordGenerator::passwordSettingKey(model));
}

// Registers the Brund password generator, with the test passwords installed,
// for the life of the object; the registry is put back afterwards.
class BrundPasswordsInstalled
{
public:
    BrundPasswordsInstalled()
    {
        fwup::globalRegistry<fwup::CorblePasswordGenerator>().clear();
        fwup::addToGlobalRegistry<fwup::CorblePasswordGenerator, fwup::BrundCorblePasswordGenerator>();
        installTestBrundPasswords();
    }
    ~BrundPasswordsInstalled() { removeBrundPasswords(); }

private:
    fwup::GlobalRegistrySnapshot<fwup::CorblePasswordGenerator> snapshot_;
};

// Expects `call` to throw std::invalid_argument with exactly `text`.
template <class Call>
void expectInvalidArgument(Call call, const char *text)
{
    try {
        call();
        ADD_FAILURE() << "no std::invalid_argument, expected \"" << text << '"';
    } catch (const std::invalid_argument &error) {
        EXPECT_STREQ(error.what(), text);
    }
}

// One simulated accessory and a HID connection with a control centre to it.
class AccessoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HidSimulator::instance().reset();
        accessory = SimulatedBrundAccessory::plugIn("/dev/hidraw-sim0");
        connection = connectTo(accessory->location());
        ASSERT_TRUE(connection);
        centre = std::make_shared<qysw::corble::ControlCentre>();
        connection->addPortal(centre);
    }

    void TearDown() override
    {
        if (connection && centre)
            connection->removePortal(centre);
        HidSimulator::instance().reset();
    }

    static std::shared_ptr<fwup::CorbleConnection> connectTo(const QString &location)
    {
        fwup::HidConnectionMechanismFactory factory;
        auto mechanism = factory.create(location);
        if (!mechanism)
            return nullptr;
        return std::make_shared<fwup::QuenlarDeviceCorbleConnection>(std::move(mechanism));
    }

    // Pumps the connection and runs the event loop in 1 ms slices until
    // `condition` holds or timeoutMs passed; returns the condition.
    template <class Condition>
    bool pumpUntil(Condition condition, int timeoutMs = 5000)
    {
        return processEventsUntil(
            [&] {
                connection->pump();
                return condition();
            },
            timeoutMs);
    }

    // Pumps for a while whatever happens, to show that nothing more comes.
    void pumpFor(int durationMs)
    {
        pumpUntil([] { return false; }, durationMs);
    }

    std::shared_ptr<SimulatedBrundAccessory> accessory;
    std::shared_ptr<fwup::CorbleConnection> connection;
    std::shared_ptr<qysw::corble::ControlCentre> centre;
};

} // namespace quu::test
