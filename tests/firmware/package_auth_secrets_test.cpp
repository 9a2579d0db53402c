// The package library's auth-response secrets, read from the program's settings.

#include "firmware/package_auth_secrets.h"

#include "firmware/package_auth_test_secrets.h"
#include "qysw/qybv3/auth_generator_registry.h"
#include "support/log_capture.h"
#include "support/qyb/qyb_package_builder.h"
#include "support/qyb/test_secrets.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace {

using namespace quu::test::qyb;
using namespace qysw::qybv3;

// Every block id that registerPackageAuthGenerators must register exactly one generator for.
// RegistersEveryComponent checks each one, including the four BRUND ids that the tests below write
// secrets for.
const char *const kRegisteredIds[] = {
    "SERLCBM1", "SERLCBM2", "SERLCBM3", "KSTRCBM1", "KSTRCBM2", "POKCBSW1", "POKPODSW", "VESKCB01",
    "VESKUIM1", "VESKGSYS", "VESKGPRS", "VESKGPRD", "VESKGPRF", "SALVMD01", "GRAPHAS1", "SALVSC01",
    "KST2CPM1", "KST2CPM2", "KST2BMA1", "KST2BMN1", "BLTNCP01", "BLTNBMA1", "BLTNBMN1", "DUSKCB01",
    "WRNDCP01", "WRNDBMA1", "WRNDBMN1", "HOMBCP01", "BRUNDA01", "BRUNDN01", "BRUNDA02", "BRUNDN02",
};

// Warnings of the package library's traces: "W|file:line|message".
int tracedWarnings(const quu::test::LogCapture &log, const QString &message)
{
    // Counts matches rather than just finding one, so a test can require a warning to be traced
    // exactly once. section(…, 2) keeps everything after the second '|', so a message that itself
    // holds '|' is still compared whole.
    int found = 0;
    for (const QString &line : log.lines(QtWarningMsg))
        found += line.section(QLatin1Char('|'), 2) == message ? 1 : 0;
    return found;
}

class PackageAuthSecretsTest : public ::testing::Test
{
protected:
    // Calling this in every SetUp still leaves one generator per id, because the first
    // registration of an id wins.
    void SetUp() override { fwup::registerPackageAuthGenerators(); }
    void TearDown() override
    {
        // Empty texts remove both settings, so secrets written by one test do not reach the next
        // one through the persistent QSettings store.
        installAuthSecrets("BRUNDA01", {}, {});
        installAuthSecrets("BRUNDN02", {}, {});
    }
};

TEST_F(PackageAuthSecretsTest, KeysNameTheComponentAndThePart)
{
    EXPECT_EQ(fwup::authSecretSettingKey(blockIdFromText("BRUNDA01"), AuthSecretPart::PREFIX),
              QStringLiteral("qyb_auth/BRUNDA01/prefix"));
    EXPECT_EQ(fwup::authSecretSettingKey(blockIdFromText("KST2CPM1"), AuthSecretPart::SUFFIX),
              QStringLiteral("qyb_auth/KST2CPM1/suffix"));
}

TEST_F(PackageAuthSecretsTest, RegistersEveryComponent)
{
    const AuthGeneratorRegistry &registry = authGeneratorRegistry();
    for (const char *id : kRegisteredIds)
        EXPECT_EQ(registry.count(blockIdFromText(id)), 1u) << id;
}

TEST_F(PackageAuthSecretsTest, FactoryReadsTheSecretsFromSettings)
{
    installAuthSecrets("BRUNDA01", testPrefix("BRUNDA01"), testSuffix("BRUNDA01"));
    const auto first = findAuthResponseGenerator(blockIdFromText("BRUNDA01"));
    const auto second = findAuthResponseGenerator(blockIdFromText("BRUNDA01"));
    ASSERT_TRUE(first && second);
    // Each lookup makes a new generator, so the pointers differ. Both must still give the same
    // response from the settings just written.
    EXPECT_NE(first, second);
    const QByteArray challenge = patternBytes(32, 0x17);
    // The expected response is SHA-256 over prefix, challenge and suffix, joined in that order.
    const QByteArray expected = sha256(testPrefix("BRUNDA01") + challenge + testSuffix("BRUNDA01"));
    EXPECT_EQ(bytesOf(first->respond(challengeOf(challenge))), expected);
    EXPECT_EQ(bytesOf(second->respond(challengeOf(challenge))), expected);
}

TEST_F(PackageAuthSecretsTest, MissingSecretGivesNoGeneratorAndNamesTheSetting)
{
    // Only the prefix is missing and the suffix stays stored, so the warning has to name the
    // prefix key in particular.
    installAuthSecrets("BRUNDN02", {}, testSuffix("BRUNDN02"));
    quu::test::LogCapture log;
    EXPECT_EQ(findAuthResponseGenerator(blockIdFromText("BRUNDN02")), nullptr);
    EXPECT_EQ(tracedWarnings(log, "Missing auth-response secret setting qyb_auth/BRUNDN02/prefix"), 1)
        << log.joined().toStdString();
    // The suffix is a real stored value at this point, so this checks that the warning path never
    // prints it.
    EXPECT_FALSE(log.contains(QString::fromLatin1(testSuffix("BRUNDN02")))) << "a secret value was logged";
}

TEST_F(PackageAuthSecretsTest, SecretOutsideLatin1GivesNoGeneratorAndNamesTheSetting)
{
    installAuthSecrets("BRUNDN02", testPrefix("BRUNDN02"), testSuffix("BRUNDN02"));
    // Overwrites the Latin-1 suffix that was just installed with a text holding a character beyond
    // Latin-1. QString::fromLatin1 in installAuthSecrets could never write such a text.
    QSettings().setValue(QStringLiteral("qyb_auth/BRUNDN02/suffix"), QStringLiteral("TEST-ONLY-\u20AC"));
    quu::test::LogCapture log;
    EXPECT_EQ(findAuthResponseGenerator(blockIdFromText("BRUNDN02")), nullptr);
    EXPECT_EQ(tracedWarnings(log, "Auth-response secret setting qyb_auth/BRUNDN02/suffix holds characters outside "
                                  "Latin-1"),
              1)
        << log.joined().toStdString();
    // The prefix is valid and stored, so its text must not show up in any captured line either.
    EXPECT_FALSE(log.contains(QString::fromLatin1(testPrefix("BRUNDN02")))) << "a secret value was logged";
}

} // namespace
