// The login agent and its operator front end: wire form of its requests on a
// bare control centre, and whole logins against the simulated accessory.

#include "core/program_settings.h"
#include "device/login/corble_password_generator.h"
#include "device/identify/identification_test_support.h"
#include "device/login/operator_user_login_agent.h"
#include "device/login/user_login_agent.h"

#include "qysw/protocol/buffer.h"
#include "support/bytes.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using quu::test::AccessoryTest;
using quu::test::BrundPasswordsInstalled;
using quu::test::kFastLogin;
using quu::test::LogCapture;
using quu::test::processEventsUntil;
using Accessory = quu::test::SimulatedBrundAccessory;
using quu::test::MessageId;
using Answer = Accessory::Answer;
using quu::test::Bytes;
using quu::test::hex;

// The product type passed to every login here; the Brund generator answers only for this type, as
// the generator test near the end checks.
constexpr auto kBrund = qysw::corble::ProductTypeId::NORDIC_BLUETOOTH_LE_AUDIO_SINK;

// The agent on a control centre without a device: the test reads what it
// queues and answers by hand.
class LoginWireTest : public ::testing::Test
{
protected:
    // The next queued message, waiting for the agent's step timer.
    Bytes nextMessage()
    {
        Bytes message;
        // Events keep being processed until the centre yields a frame. If no frame ever comes,
        // message stays empty, so the comparison in the test fails instead of matching by chance.
        processEventsUntil([&] {
            qysw::corble::StdVectorBuffer out;
            quu::test::IgnoringNotifier notifier;
            // nextFrame needs somewhere to put the frame type, but only the payload bytes are
            // compared.
            std::uint8_t frameType = 0;
            if (!centre.nextFrame(notifier, frameType, out))
                return false;
            message.assign(out.data(), out.data() + out.size());
            return true;
        }, 1000);
        return message;
    }

    void answer(const char *text)
    {
        // hex() turns the text into bytes; the spaces in the callers' strings only group fields
        // for the reader. receive() then feeds the bytes to the centre as if the device had sent
        // them.
        const Bytes message = hex(text);
        centre.receive(message.data(), message.size());
    }

    // No device is attached, so the fixture stands at both ends of the link: it takes requests
    // from the centre and hands in answers.
    qysw::corble::ControlCentre centre;
};

TEST_F(LoginWireTest, ALoginSendsStatusSessionAndProofOverSessionThenPassword)
{
    fwup::UserLoginAgent agent(&centre, kFastLogin);
    std::vector<bool> results;
    agent.setPassword(Bytes{'T', 'E', 'S', 'T', '-', 'O', 'N', 'L', 'Y', '-', 'Q', 'Y', '2', '6', 'P', 'W'});
    // A completion has to be set before begin(); the rejected-begin test below shows that begin()
    // throws without one.
    agent.setCompletion([&](bool ok) { results.push_back(ok); });
    agent.begin(fwup::UserLoginAgent::ISSUE_GET_USER_STATUS);

    // Each request leaves the agent only after the previous answer has been given, so the three
    // nextMessage() calls read the status, session and login requests in that order.
    EXPECT_EQ(nextMessage(), hex("020052"));
    answer("82005201 0000");
    EXPECT_EQ(nextMessage(), hex("02005101"));
    answer("820051 01 07 10 000102030405060708090a0b0c0d0e0f");
    // SHA-256 of the session bytes followed by the password (computed with
    // Python's hashlib).
    EXPECT_EQ(nextMessage(), hex("42005007 01 20"
                                      "d484e03f94ab2f3cc3f5e5619f65103910f4bf8e4474f854da0b9fcfcb056732"));
    // The first login reply is for another session; it must be skipped, otherwise results would
    // hold false or hold two entries.
    answer("820050 06 01 00"); // another session: not ours
    answer("820050 07 01 00");
    ASSERT_TRUE(processEventsUntil([&] { return !results.empty(); }));
    // A single true proves that only the reply for the agent's own session ended the login.
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_TRUE(agent.isComplete());
}

TEST_F(LoginWireTest, TheProofOfAnEmptySessionAndPasswordIsTheHashOfNothing)
{
    fwup::UserLoginAgent agent(&centre, kFastLogin);
    // A no-op completion is still required, because begin() throws without one.
    agent.setCompletion([](bool) {});
    // No password is set and the session reply carries no session bytes, so the proof in the third
    // request is computed over empty input.
    agent.begin(fwup::UserLoginAgent::ISSUE_GET_USER_STATUS);
    EXPECT_EQ(nextMessage(), hex("020052"));
    answer("820052 01 00 00");
    EXPECT_EQ(nextMessage(), hex("02005101"));
    answer("820051 01 03 00");
    EXPECT_EQ(nextMessage(), hex("42005003 01 20"
                                      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

TEST_F(LoginWireTest, ALogoutOfTheRoleLeftAtAnonymousNamesBitZero)
{
    fwup::UserLoginAgent agent(&centre, kFastLogin);
    std::vector<bool> results;
    agent.setCompletion([&](bool ok) { results.push_back(ok); });
    // Starting at the logout step sends only the logout request; one matching reply completes the
    // agent with true.
    agent.begin(fwup::UserLoginAgent::ISSUE_SET_USER_LOGOUT);
    EXPECT_EQ(nextMessage(), hex("42005301"));
    answer("820053 01 00");
    ASSERT_TRUE(processEventsUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<bool>{true});
}

TEST_F(LoginWireTest, BeginWithoutACompletionIsRejectedUpFront)
{
    fwup::UserLoginAgent agent(&centre, kFastLogin);
    // begin() throws before doing anything: the agent is not left busy, and even after 20 ms of
    // events no frame has been queued on the centre.
    EXPECT_THROW(agent.begin(fwup::UserLoginAgent::ISSUE_GET_USER_STATUS), std::invalid_argument);
    EXPECT_FALSE(agent.isBusy());
    processEventsUntil([] { return false; }, 20);
    qysw::corble::StdVectorBuffer out;
    quu::test::IgnoringNotifier notifier;
    std::uint8_t frameType = 0;
    EXPECT_FALSE(centre.nextFrame(notifier, frameType, out));
}

TEST_F(LoginWireTest, ADestroyedAgentLeavesNoHandlersOnTheCentre)
{
    quu::test::RecordingObserver observer;
    centre.setObserver(&observer);
    {
        // The agent is built and destroyed at once, before any reply arrives.
        fwup::UserLoginAgent agent(&centre, kFastLogin);
    }
    for (const char *reply : {"820052 01 00 00", "820051 01 01 00", "820050 01 01 00", "820053 02 00"})
        answer(reply);
    // The observer counts all four replies as unhandled, so the destroyed agent left no handler
    // behind for ids 0x52, 0x51, 0x50 or 0x53.
    EXPECT_EQ(observer.unhandled, (std::vector<std::uint16_t>{0x52, 0x51, 0x50, 0x53}));
    // The observer is a local object, so the centre's pointer to it is cleared before the observer
    // goes out of scope.
    centre.setObserver(nullptr);
}

TEST(UserLoginAgentNames, StateAndRoleNames)
{
    EXPECT_EQ(fwup::UserLoginAgent::stateName(fwup::UserLoginAgent::AWAIT_LOGIN_RESULT),
              QStringLiteral("AWAIT_LOGIN_RESULT"));
    // Unlike the wrapper, which returns a marker text, the agent returns an empty string for a
    // state value it does not name; an unknown role still gets the invalid-user marker.
    EXPECT_EQ(fwup::UserLoginAgent::stateName(static_cast<fwup::UserLoginAgent::StateId>(11)), QString());
    EXPECT_EQ(fwup::userRoleName(1), QStringLiteral("OPERATOR"));
    EXPECT_EQ(fwup::userRoleName(8), QStringLiteral("?INVALID_USER?"));
}

// Whole logins against the simulated accessory with the test passwords.
class OperatorLoginTest : public AccessoryTest
{
protected:
    void SetUp() override
    {
        AccessoryTest::SetUp();
        // Each test gets a new agent built on the fixture's centre.
        agent = std::make_unique<fwup::OperatorUserLoginAgent>(centre.get(), kFastLogin);
    }

    void TearDown() override
    {
        // The agent is destroyed before the base fixture's teardown runs, so it never outlives the
        // centre it was given.
        agent.reset();
        AccessoryTest::TearDown();
    }

    // Runs one operator login of the given variant; the handlers' calls.
    std::pair<int, int> login(std::optional<std::uint8_t> variant)
    {
        int successes = 0;
        int failures = 0;
        const auto onSuccess = [&] { ++successes; };
        const auto onFailure = [&] { ++failures; };
        // Without a variant the overload that takes no model runs; the no-password cases use it to
        // check a login that has no model at all.
        if (variant)
            agent->start(kBrund, *variant, onSuccess, onFailure);
        else
            agent->start(kBrund, onSuccess, onFailure);
        // Waits up to the 10000 limit until one of the handlers has run; the extra 20 ms then let
        // a late second call show up, so a result such as (1, 1) would expose a double report.
        pumpUntil([&] { return successes + failures > 0; }, 10000);
        pumpFor(20);
        return {successes, failures};
    }

    // Installs the Brund test passwords for the whole test; the parameterised cases below change
    // the model 2 setting on top of them.
    BrundPasswordsInstalled passwords;
    std::unique_ptr<fwup::OperatorUserLoginAgent> agent;
};

TEST_F(OperatorLoginTest, LogsInWithTheModelsPassword)
{
    EXPECT_EQ(login(2), std::make_pair(1, 0));
    EXPECT_TRUE(accessory->operatorLoggedIn());
    // A fresh login takes exactly three requests in this order, each sent once.
    EXPECT_EQ(accessory->requestIds(),
              (std::vector<MessageId>{MessageId::USER_LOGIN_STATUS, MessageId::USER_LOGIN_SESSION,
                                          MessageId::USER_LOGIN}));
}

TEST_F(OperatorLoginTest, AnOperatorAlreadyLoggedInNeedsOneRoundTrip)
{
    // With the operator already logged in, the status reply is enough and the agent reports
    // success without asking for a session.
    accessory->setOperatorLoggedIn(true);
    EXPECT_EQ(login(2), std::make_pair(1, 0));
    EXPECT_EQ(accessory->requestIds(), std::vector<MessageId>{MessageId::USER_LOGIN_STATUS});
}

TEST_F(OperatorLoginTest, TheOtherModelsPasswordIsRefused)
{
    // The accessory now expects the other model's password. The model 2 password is refused after
    // a single login request, with no retry, unlike the older wrapper.
    accessory->setModel(1);
    EXPECT_EQ(login(2), std::make_pair(0, 1));
    EXPECT_FALSE(accessory->operatorLoggedIn());
    EXPECT_EQ(accessory->requestCount(MessageId::USER_LOGIN), 1);
}

TEST_F(OperatorLoginTest, AnotherHashAlgorithmEndsTheLoginAfterTheStatus)
{
    // A hash algorithm other than the one the agent computes ends the login right after the status
    // reply, before any session is asked for.
    accessory->setHashAlgorithm(2);
    EXPECT_EQ(login(2), std::make_pair(0, 1));
    EXPECT_EQ(accessory->requestIds(), std::vector<MessageId>{MessageId::USER_LOGIN_STATUS});
}

TEST_F(OperatorLoginTest, AnErrorToTheSessionEndsTheLogin)
{
    // An error reply to the session request fails the login after a single session request; the
    // error is not retried the way silence is.
    accessory->script(MessageId::USER_LOGIN_SESSION, Answer::ERROR, 1, 4);
    EXPECT_EQ(login(2), std::make_pair(0, 1));
    EXPECT_EQ(accessory->requestCount(MessageId::USER_LOGIN_SESSION), 1);
}

// Ten silent waits for the same reply end the login with a warning.
TEST_F(OperatorLoginTest, ASilentDeviceGetsTenRequestsThenTheLoginFails)
{
    accessory->script(MessageId::USER_LOGIN_SESSION, Answer::MISSING);
    LogCapture capture;
    EXPECT_EQ(login(2), std::make_pair(0, 1));
    // The same session request is sent ten times before the agent gives up, and only one warning
    // is logged.
    EXPECT_EQ(accessory->requestCount(MessageId::USER_LOGIN_SESSION), 10);
    EXPECT_EQ(capture.warnings(), QStringList{QStringLiteral("Command retry exceeded, giving up")});
}

// Replies carrying another session number never end the login; the login
// request is repeated with the same proof until the tries run out.
TEST_F(OperatorLoginTest, LoginRepliesForAnotherSessionAreIgnoredUntilTheTriesRunOut)
{
    accessory->setWrongLoginSessionId(true);
    EXPECT_EQ(login(2), std::make_pair(0, 1));
    EXPECT_EQ(accessory->requestCount(MessageId::USER_LOGIN), 10);
    std::vector<Bytes> proofs;
    for (const auto &request : accessory->requests()) {
        if (request.id == MessageId::USER_LOGIN)
            proofs.push_back(request.body);
    }
    // All ten login requests carry a body equal to the first one, so the proof is not recomputed
    // between tries.
    EXPECT_EQ(std::count(proofs.begin(), proofs.end(), proofs.front()), 10);
}

TEST_F(OperatorLoginTest, TheStatusTriesStartAgainAfterAReply)
{
    // Worked count: three silent status requests followed by an answered one make four. The
    // session tries then start from zero, so nine silent session requests plus one answered make
    // ten, within the limit; had the four status tries carried over, the session tries would have
    // run out first.
    accessory->script(MessageId::USER_LOGIN_STATUS, Answer::MISSING, 3);
    accessory->script(MessageId::USER_LOGIN_SESSION, Answer::MISSING, 9);
    EXPECT_EQ(login(2), std::make_pair(1, 0));
    EXPECT_EQ(accessory->requestCount(MessageId::USER_LOGIN_STATUS), 4);
    EXPECT_EQ(accessory->requestCount(MessageId::USER_LOGIN_SESSION), 10);
}

struct NoPasswordCase
{
    const char *name;
    std::optional<std::uint8_t> variant;
    const char *setting; // the model 2 setting; null leaves the test password
    // How many warnings the failed login must log: none when no password is looked for, one when
    // the setting is missing or malformed.
    int warnings;
};

// Lets gtest print a case under its name instead of as raw bytes.
void PrintTo(const NoPasswordCase &c, std::ostream *os)
{
    *os << c.name;
}

class OperatorLoginWithoutPasswordTest : public OperatorLoginTest,
                                         public ::testing::WithParamInterface<NoPasswordCase>
{
};

// Without a password the login fails at once and sends nothing; a missing or
// malformed setting says which model and setting, never a value.
TEST_P(OperatorLoginWithoutPasswordTest, FailsAtOnceWithoutSending)
{
    const NoPasswordCase &c = GetParam();
    const QString key = fwup::BrundCorblePasswordGenerator::passwordSettingKey(2);
    // A null setting leaves the installed test password alone, an empty one removes the key, and
    // any other text replaces the stored value.
    if (c.setting) {
        if (*c.setting)
            QSettings().setValue(key, QString::fromLatin1(c.setting));
        else
            QSettings().remove(key);
    }
    LogCapture capture;
    EXPECT_EQ(login(c.variant), std::make_pair(0, 1));
    // The login fails before anything is sent, so the accessory has seen no request at all.
    EXPECT_TRUE(accessory->requests().empty());
    ASSERT_EQ(capture.warnings().size(), c.warnings);
    if (c.warnings > 0) {
        EXPECT_TRUE(capture.warnings().front().contains(QStringLiteral("Brund model 2")));
        EXPECT_TRUE(capture.warnings().front().contains(key));
        // The warning must not echo the start of the configured text; both malformed settings
        // begin with these digits.
        EXPECT_FALSE(capture.warnings().front().contains(QStringLiteral("544553")));
    }
}

// NoVariant and UnknownVariant fail quietly with no warning. ShortSetting gives 28 hex digits,
// which is 14 bytes where a model 2 password has 16, and NotHex ends in characters that are not
// hex digits.
INSTANTIATE_TEST_SUITE_P(
    Passwords, OperatorLoginWithoutPasswordTest,
    ::testing::Values(NoPasswordCase{"NoVariant", std::nullopt, nullptr, 0},
                      NoPasswordCase{"UnknownVariant", 3, nullptr, 0},
                      NoPasswordCase{"MissingSetting", 2, "", 1},
                      NoPasswordCase{"ShortSetting", 2, "544cc5e75ef87f023f3ecc8b8fe0", 1},
                      NoPasswordCase{"NotHex", 2, "545007953x0j6p6x191l0173985489jv", 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(OperatorLoginTest, EmptyHandlersAreRefused)
{
    const char *text = "Handler functors can not be null";
    // Both start overloads refuse an empty handler with the same message, and they do so before
    // any request is sent.
    quu::test::expectInvalidArgument([&] { agent->start(kBrund, 2, {}, [] {}); }, text);
    quu::test::expectInvalidArgument([&] { agent->start(kBrund, [] {}, {}); }, text);
    pumpFor(20);
    EXPECT_TRUE(accessory->requests().empty());
}

// A generator without a password for the device hands the question on.
class FixedPasswordGenerator : public fwup::CorblePasswordGenerator
{
public:
    // Returns the same bytes whatever it is asked; empty bytes mean it has no password, so the
    // lookup moves on to the next generator.
    explicit FixedPasswordGenerator(Bytes password)
        : password_(std::move(password))
    {
    }
    Bytes generate(const qysw::corble::ProductTypeId &, std::optional<std::uint8_t>) override { return password_; }

private:
    Bytes password_;
};

TEST(DevicePasswordLookup, TheFirstNonEmptyAnswerWins)
{
    fwup::GlobalRegistrySnapshot<fwup::CorblePasswordGenerator> snapshot;
    auto &registry = fwup::globalRegistry<fwup::CorblePasswordGenerator>();
    registry.clear();
    Bytes out{9};
    // With an empty registry the lookup fails and clears out, which started with one byte.
    EXPECT_FALSE(fwup::getDevicePassword(kBrund, out, 2));
    EXPECT_TRUE(out.empty());

    fwup::addToGlobalRegistry<fwup::CorblePasswordGenerator, FixedPasswordGenerator>(Bytes{});
    fwup::addToGlobalRegistry<fwup::CorblePasswordGenerator, FixedPasswordGenerator>(Bytes{1, 2});
    fwup::addToGlobalRegistry<fwup::CorblePasswordGenerator, FixedPasswordGenerator>(Bytes{3});
    // The first generator's empty answer is passed over, the second's {1, 2} is taken, and the
    // third is never used; the missing variant does not matter to these generators.
    EXPECT_TRUE(fwup::getDevicePassword(kBrund, out, std::nullopt));
    EXPECT_EQ(out, (Bytes{1, 2}));
}

TEST(BrundPasswordGenerator, KnowsOnlyTheAccessoryAndItsTwoModels)
{
    BrundPasswordsInstalled passwords;
    fwup::BrundCorblePasswordGenerator generator;
    const QByteArray qy21 = quu::test::testBrundPassword(1);
    // Model 1 gets its own test password and model 2 a 16-byte one. Another product type, a
    // missing variant or variant 0 each get an empty answer, meaning no password.
    EXPECT_EQ(generator.generate(kBrund, 1), Bytes(qy21.begin(), qy21.end()));
    EXPECT_EQ(generator.generate(kBrund, 2).size(), 16u);
    EXPECT_TRUE(generator.generate(qysw::corble::ProductTypeId::NORDIC_BLUETOOTH_LE_GATEWAY, 2).empty());
    EXPECT_TRUE(generator.generate(kBrund, std::nullopt).empty());
    EXPECT_TRUE(generator.generate(kBrund, 0).empty());
}

} // namespace

// The password is read from the file start-up names as the program's settings,
// not from a file chosen by the application object's name.
TEST(BrundPasswordSettingsTest, ReadsThePasswordFromTheProgramsSettingsFile)
{
    const QString organisation = QStringLiteral("Quenlar");
    const QString application = QStringLiteral("password-settings-test");
    const QString key = fwup::BrundCorblePasswordGenerator::passwordSettingKey(2);
    // The settings names are set before the file is written, so that the generator and this test
    // use the same INI file in user scope.
    fwup::setProgramSettingsKeys(organisation, application);
    QSettings programFile(QSettings::IniFormat, QSettings::UserScope, organisation, application);
    programFile.setValue(key, QStringLiteral("00112233445566778899aabbccddeeff")); // TEST-ONLY password
    // sync() puts the value on disk before the generator opens its own settings object.
    programFile.sync();

    fwup::BrundCorblePasswordGenerator generator;
    const std::vector<std::uint8_t> password =
        generator.generate(static_cast<qysw::corble::ProductTypeId>(fwup::BrundCorblePasswordGenerator::kProductType), 2);

    const std::vector<std::uint8_t> expected{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                             0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    EXPECT_EQ(password, expected);
    // Clears the file and resets the names afterwards so that later tests do not read this
    // password; the checks above are non-fatal, so this cleanup always runs.
    programFile.clear();
    fwup::setProgramSettingsKeys({}, {});
}
