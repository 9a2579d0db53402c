// The Brund identifier end to end: location string, HID connection through the
// registered mechanism factory, product type, inquiry with operator login,
// mapping to a system type, and the index file.

#include "device/identify/brund_identifier.h"
#include "device/records/brund_index_file.h"
#include "device/identify/identification_test_support.h"

#include "core/global_registry.h"
#include "device/link/connection_mechanism_factory.h"
#include "device/link/hid_connection_mechanism_factory.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using quu::test::BrundPasswordsInstalled;
using quu::test::HidSimulator;
using quu::test::LogCapture;
using Accessory = quu::test::SimulatedBrundAccessory;
using quu::test::MessageId;
using Answer = Accessory::Answer;

// The serial number the simulated accessory reports unless a test changes it; identities and index
// records are checked against it.
constexpr const char *kSerialText = "0123456789abcdef1032547698badcfe";


class BrundIdentifierTest : public ::testing::Test
{
protected:
    // The simulator is reset so no device or script from an earlier test remains. The registry is
    // cleared and given only the HID factory, so a location can only be opened through HID. The
    // factories member is constructed before SetUp runs, so it is built before this clearing.
    void SetUp() override
    {
        HidSimulator::instance().reset();
        fwup::globalRegistry<fwup::ConnectionMechanismFactory>().clear();
        fwup::addToGlobalRegistry<fwup::ConnectionMechanismFactory, fwup::HidConnectionMechanismFactory>();
        ASSERT_TRUE(folder.isValid());
        // The index file sits in a fresh temporary folder, so each test starts without one.
        indexPath = folder.filePath(QString::fromLatin1(fwup::kBrundIndexFileName));
        accessory = Accessory::plugIn("/dev/hidraw-sim1");
    }

    // Resets again so the plugged-in accessory does not outlive the test.
    void TearDown() override { HidSimulator::instance().reset(); }

    // Each call builds a new identifier with the fast identification timings and runs it against
    // the accessory's location; the default asks for BRUND_MODEL_2.
    std::unique_ptr<fwup::ISystemIdentity> identify(fwup::DetectorType type = fwup::BRUND_MODEL_2)
    {
        fwup::BrundIdentifier identifier(type, indexPath, quu::test::fastIdentificationTimings());
        return identifier.identify(accessory->location());
    }

    fwup::GlobalRegistrySnapshot<fwup::ConnectionMechanismFactory> factories;
    BrundPasswordsInstalled passwords;
    QTemporaryDir folder;
    QString indexPath;
    std::shared_ptr<Accessory> accessory;
};

TEST_F(BrundIdentifierTest, AQy26IdentifiesWithAllItsDetailsAndIsRecorded)
{
    // The software version, hardware revision and validity masks set here must all come back in
    // the identity, and the software version also appears as the accessory application component.
    accessory->setSoftwareVersion(1, 9, 12);
    accessory->setHardwareRevision(7);
    accessory->setValidity(0b0110, 0b0010);

    const auto identity = identify();
    ASSERT_TRUE(identity);
    const auto *brund = dynamic_cast<const fwup::BrundSystemIdentity *>(identity.get());
    ASSERT_NE(brund, nullptr);
    EXPECT_EQ(brund->detectorType(), fwup::BRUND_MODEL_2);
    EXPECT_EQ(brund->softwareVersion(), fwup::Version(1, 9, 12));
    EXPECT_EQ(brund->hardwareRevision(), 7);
    EXPECT_EQ(brund->serialNumber(), QString::fromLatin1(kSerialText));
    EXPECT_EQ(brund->upgradeableComponentsValid(), std::optional<bool>(true));
    EXPECT_EQ(brund->components().value(fwup::ComponentKey::kAccessoryApplication), fwup::Version(1, 9, 12));

    // The record is written as an indented JSON array with keys in alphabetical order, and
    // BRUND_MODEL_2 is stored as 'qy_26'.
    EXPECT_EQ(quu::test::readWholeFile(indexPath), QByteArray("[\n"
                                              "    {\n"
                                              "        \"detectorType\": \"qy_26\",\n"
                                              "        \"serialNumber\": \"0123456789abcdef1032547698badcfe\",\n"
                                              "        \"userVerificationCode\": \"372958\"\n"
                                              "    }\n"
                                              "]\n"));
}

TEST_F(BrundIdentifierTest, AQy21IsRecordedButNotReportedByTheQy26Identifier)
{
    // Model 1 maps to BRUND_MODEL_1, so the BRUND_MODEL_2 identifier returns nothing yet still
    // writes the 'qy_21' record. An identifier for BRUND_MODEL_1 then accepts the same accessory.
    accessory->setModel(1);
    EXPECT_FALSE(identify());
    EXPECT_EQ(fwup::findDetectorTypeKeyForSerial(indexPath, QString::fromLatin1(kSerialText)),
              QStringLiteral("qy_21"));

    const auto identity = identify(fwup::BRUND_MODEL_1);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->detectorType(), fwup::BRUND_MODEL_1);
}

TEST_F(BrundIdentifierTest, AnOperatorAlreadyLoggedInSkipsSessionAndProof)
{
    // When the accessory already reports an operator logged in, only the login status is asked,
    // and only once.
    accessory->setOperatorLoggedIn(true);
    ASSERT_TRUE(identify());
    EXPECT_EQ(accessory->requestCount(MessageId::USER_LOGIN_STATUS), 1);
    EXPECT_EQ(accessory->requestCount(MessageId::USER_LOGIN_SESSION), 0);
    EXPECT_EQ(accessory->requestCount(MessageId::USER_LOGIN), 0);
}

TEST_F(BrundIdentifierTest, ValidityJudgedOnlyFromACompleteCheck)
{
    // The same masks that componentsValid rejects further down give false here.
    accessory->setValidity(0b0100, 0b0010);
    auto identity = identify();
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->upgradeableComponentsValid(), std::optional<bool>(false));

    accessory->setValidity(0b1111, 0b0011);
    // The accessory answers 45 polls as incomplete. The identifier sends 46 validity requests in
    // all and leaves validity unknown rather than judging the masks.
    accessory->setValidityIncompletePolls(45);
    identity = identify();
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->upgradeableComponentsValid(), std::nullopt);
    EXPECT_EQ(accessory->requestCount(MessageId::COMPONENT_VALIDITY), 1 + 45);
}

struct FailureCase
{
    const char *name;
    // Changes the accessory so that one step of identification fails.
    std::function<void(Accessory &)> setUp;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

// Reuses the fixture's setup, so each failure runs against a freshly plugged-in accessory and an
// empty folder.
class BrundIdentifierFailureTest : public BrundIdentifierTest, public ::testing::WithParamInterface<FailureCase>
{
};

// Every failure gives no identity and records nothing.
TEST_P(BrundIdentifierFailureTest, GivesNoIdentityAndNoRecord)
{
    GetParam().setUp(*accessory);
    EXPECT_FALSE(identify());
    // The folder starts empty, so a file here could only come from the failed identification.
    EXPECT_FALSE(QFile::exists(indexPath));
}

std::function<void(Accessory &)> refuse(MessageId id)
{
    // Builds a setup that makes the accessory answer the given message with an error.
    return [id](Accessory &a) { a.script(id, Answer::ERROR, -1, 8); };
}

// Each case breaks one step: the product type, an inquiry reply, the login exchange, the validity
// check, the model poll or the serial number's form. Product type 161 is not the Brund product
// 162, model 3 has no system type, and a model still not ready after 5 polls fails.
INSTANTIATE_TEST_SUITE_P(
    Failures, BrundIdentifierFailureTest,
    ::testing::Values(
        FailureCase{"NoAnswerToTheProductType",
                    [](Accessory &a) { a.script(MessageId::PRODUCT_TYPE, Answer::MISSING); }},
        FailureCase{"AnotherProductType", [](Accessory &a) { a.setProductType(quu::test::ProductType{161}); }},
        FailureCase{"ErrorToProductType", refuse(MessageId::PRODUCT_TYPE)},
        FailureCase{"ErrorToSoftwareVersion", refuse(MessageId::SOFTWARE_VERSION)},
        FailureCase{"ErrorToHardwareRevision", refuse(MessageId::HARDWARE_VERSION)},
        FailureCase{"ErrorToSerialNumber", refuse(MessageId::SERIAL_NUMBER)},
        FailureCase{"ErrorToProductModel", refuse(MessageId::PRODUCT_MODEL)},
        FailureCase{"ErrorToLoginStatus", refuse(MessageId::USER_LOGIN_STATUS)},
        FailureCase{"ErrorToSession", refuse(MessageId::USER_LOGIN_SESSION)},
        FailureCase{"ErrorToLogin", refuse(MessageId::USER_LOGIN)},
        FailureCase{"ErrorToValidity", refuse(MessageId::COMPONENT_VALIDITY)},
        FailureCase{"WrongProof", [](Accessory &a) { a.setPassword(QByteArrayLiteral("TEST-ONLY-WRONGPW")); }},
        FailureCase{"WrongSessionIdInTheLoginReply", [](Accessory &a) { a.setWrongLoginSessionId(true); }},
        FailureCase{"ModelNotReadyOnEveryPoll", [](Accessory &a) { a.setModelNotReadyPolls(5); }},
        FailureCase{"UnknownModel", [](Accessory &a) { a.setModel(3); }},
        FailureCase{"MalformedSerialNumber",
                    [](Accessory &a) { a.script(MessageId::SERIAL_NUMBER, Answer::MALFORMED); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(BrundIdentifierTest, AnotherProductTypeEndsAfterTheFirstAnswer)
{
    accessory->setProductType(quu::test::ProductType{161});
    EXPECT_FALSE(identify());
    // A foreign product type ends identification before any other request is sent.
    EXPECT_EQ(accessory->requestIds(), std::vector<MessageId>{MessageId::PRODUCT_TYPE});
}

TEST_F(BrundIdentifierTest, ALocationWithoutAConnectionGivesNothing)
{
    fwup::BrundIdentifier identifier(fwup::BRUND_MODEL_2, indexPath, quu::test::fastIdentificationTimings());
    // Only the HID factory is registered, so a TCP location opens nothing and the accessory
    // receives no request.
    EXPECT_FALSE(identifier.identify(QStringLiteral("TCP_CLIENT::127.0.0.1::1")));
    EXPECT_TRUE(accessory->requests().empty());
}

TEST_F(BrundIdentifierTest, ASecondIdentificationUpdatesItsRecordInPlace)
{
    // The middle record already has this serial with another type and code. Identifying twice must
    // rewrite that record where it stands, with 'qy_26' and the recorded code, add no duplicate
    // and leave its neighbours untouched.
    quu::test::writeWholeFile(indexPath, "[{\"serialNumber\":\"aa\",\"detectorType\":\"qy_26\",\"userVerificationCode\":\"372958\"},"
                         "{\"serialNumber\":\"0123456789abcdef1032547698badcfe\",\"detectorType\":\"qy_21\","
                         "\"userVerificationCode\":\"000000\"},"
                         "{\"serialNumber\":\"bb\",\"detectorType\":\"qy_21\",\"userVerificationCode\":\"372958\"}]");
    ASSERT_TRUE(identify());
    ASSERT_TRUE(identify());
    EXPECT_EQ(quu::test::readWholeFile(indexPath), QByteArray("[\n"
                                              "    {\n"
                                              "        \"detectorType\": \"qy_26\",\n"
                                              "        \"serialNumber\": \"aa\",\n"
                                              "        \"userVerificationCode\": \"372958\"\n"
                                              "    },\n"
                                              "    {\n"
                                              "        \"detectorType\": \"qy_26\",\n"
                                              "        \"serialNumber\": \"0123456789abcdef1032547698badcfe\",\n"
                                              "        \"userVerificationCode\": \"372958\"\n"
                                              "    },\n"
                                              "    {\n"
                                              "        \"detectorType\": \"qy_21\",\n"
                                              "        \"serialNumber\": \"bb\",\n"
                                              "        \"userVerificationCode\": \"372958\"\n"
                                              "    }\n"
                                              "]\n"));
}

TEST_F(BrundIdentifierTest, AnIndexFileThatIsNoArrayIsReplacedByTheNewRecord)
{
    // A JSON object instead of an array is dropped and replaced by an array holding only the new
    // record.
    quu::test::writeWholeFile(indexPath, "{\"not\": \"an array\"}");
    ASSERT_TRUE(identify());
    const QJsonArray records = fwup::readJsonArrayFile(indexPath);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.at(0).toObject().value(QStringLiteral("serialNumber")).toString(),
              QString::fromLatin1(kSerialText));
}

// An index file that cannot be written costs the record, not the identity,
// and says so in the log.
TEST_F(BrundIdentifierTest, AnUnwritableIndexFileIsReportedAndTheIdentityStillReturned)
{
    // The folder named in this path is never created, so writing the index fails.
    indexPath = folder.filePath(QStringLiteral("missing-folder/brund_index.json"));
    // The capture starts after the path change and just before identifying, so only warnings from
    // this identification are counted.
    LogCapture capture;
    EXPECT_TRUE(identify());
    ASSERT_EQ(capture.warnings().size(), 1);
    EXPECT_TRUE(capture.warnings().front().contains(indexPath));
}

// Waiting for a silent device runs the event loop between pumps instead of
// polling the device in a tight loop.
TEST_F(BrundIdentifierTest, WaitingForASilentDeviceDoesNotSpin)
{
    accessory->script(MessageId::PRODUCT_TYPE, Answer::MISSING);
    fwup::IdentificationTimings timings = quu::test::fastIdentificationTimings();
    timings.pumpIntervalMs = 5;
    timings.productType = fwup::ExchangeSettings{2, 100, 100}; // 200 ms of silence
    fwup::BrundIdentifier identifier(fwup::BRUND_MODEL_2, indexPath, timings);
    EXPECT_FALSE(identifier.identify(accessory->location()));
    // About 40 pumps of a few reads each; a busy loop would read thousands of times.
    EXPECT_LT(accessory->readCalls(), 400);
    // The lower bound shows the wait still reads the device between pauses.
    EXPECT_GT(accessory->readCalls(), 10);
}

TEST(BrundIdentifierConstruction, AcceptsOnlyTheTwoBrundSystemTypes)
{
    // NONE and two other types that are not Brund must be refused with this message.
    for (const fwup::DetectorType type : {fwup::NONE, fwup::VORANTE16, fwup::DUSKMERE_SAVER})
        quu::test::expectInvalidArgument([type] { fwup::BrundIdentifier(type, QStringLiteral("x")); },
                                         "type is not of brund type");
    EXPECT_NO_THROW(fwup::BrundIdentifier(fwup::BRUND_MODEL_1, QStringLiteral("x")));
    EXPECT_NO_THROW(fwup::BrundIdentifier(fwup::BRUND_MODEL_2, QStringLiteral("x")));
}

TEST(BrundIdentifierCustomisations, MapsModelsNamesAndValidity)
{
    // One shared instance maps product 162 and a model number to a system type, maps model names
    // to types and back, and judges validity masks.
    const auto &c = fwup::BrundIdentifierCustomisations::instance();
    const auto brund = qysw::corble::ProductTypeId::NORDIC_BLUETOOTH_LE_AUDIO_SINK;
    EXPECT_EQ(c.detectorTypeFor(brund, 1), std::optional<fwup::DetectorType>(fwup::BRUND_MODEL_1));
    EXPECT_EQ(c.detectorTypeFor(brund, 2), std::optional<fwup::DetectorType>(fwup::BRUND_MODEL_2));
    EXPECT_EQ(c.detectorTypeFor(brund, 3), std::nullopt);
    EXPECT_EQ(c.detectorTypeFor(qysw::corble::ProductTypeId::NORDIC_BLUETOOTH_LE_GATEWAY, 2), std::nullopt);
    // Model names match case-sensitively: 'qy_21' is found and 'QY_26' is not.
    EXPECT_EQ(c.detectorTypeForModelName(QStringLiteral("qy_21")),
              std::optional<fwup::DetectorType>(fwup::BRUND_MODEL_1));
    EXPECT_EQ(c.detectorTypeForModelName(QStringLiteral("QY_26")), std::nullopt);
    EXPECT_EQ(c.modelNameFor(fwup::BRUND_MODEL_2), std::optional<QString>(QStringLiteral("qy_26")));
    // A type that is not Brund has no model name.
    EXPECT_EQ(c.modelNameFor(fwup::VESK), std::nullopt);
    EXPECT_TRUE(c.componentsValid(0b0110, 0b0010));
    EXPECT_FALSE(c.componentsValid(0b0100, 0b0010));
    // Two zero masks count as valid.
    EXPECT_TRUE(c.componentsValid(0, 0));
}

TEST(IndexFileLookup, FindsTheFirstRecordOfASerialExactly)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("index.json"));
    // A missing file gives an empty string.
    EXPECT_EQ(fwup::findDetectorTypeKeyForSerial(path, QStringLiteral("aa")), QString());
    quu::test::writeWholeFile(path, "[7, {\"serialNumber\":\"AA\",\"detectorType\":\"qy_21\"},"
                    "{\"serialNumber\":\"aa\",\"detectorType\":\"qy_26\"},"
                    "{\"serialNumber\":\"aa\",\"detectorType\":\"qy_21\"}]");
    // Entries that are not objects are skipped, and the first record for a serial wins over later
    // ones. The match is exact: case counts, and a prefix does not match.
    EXPECT_EQ(fwup::findDetectorTypeKeyForSerial(path, QStringLiteral("aa")), QStringLiteral("qy_26"));
    EXPECT_EQ(fwup::findDetectorTypeKeyForSerial(path, QStringLiteral("AA")), QStringLiteral("qy_21"));
    EXPECT_EQ(fwup::findDetectorTypeKeyForSerial(path, QStringLiteral("a")), QString());
}

} // namespace
