// Auth-response generators and the generator registry.

#include "trace_capture.h"
#include "support/qyb/qyb_package_builder.h"
#include "support/qyb/test_secrets.h"

#include "qysw/qybv3/auth_generator_registry.h"
#include "qysw/qybv3/fixed_secret_auth_response_generator.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace quu::test::qyb;
using namespace qysw::qybv3;

namespace {

Challenge challengeOf(const QByteArray &bytes)
{
    Challenge challenge{};
    std::memcpy(challenge.data(), bytes.constData(), challenge.size());
    return challenge;
}

QByteArray bytesOf(const Response &response)
{
    return QByteArray(reinterpret_cast<const char *>(response.data()), int(response.size()));
}

TEST(FixedSecretAuthResponseGeneratorTest, RespondsWithShaOfPrefixChallengeSuffix)
{
    const QByteArray prefix = testPrefix("BRUNDA01");
    const QByteArray suffix = testSuffix("BRUNDA01");
    const FixedSecretAuthResponseGenerator generator(prefix.toStdString(), suffix.toStdString());
    const FixedSecretAuthResponseGenerator swapped(suffix.toStdString(), prefix.toStdString());
    const FixedSecretAuthResponseGenerator empty("", "");

    for (const QByteArray &challenge : {QByteArray(32, '\0'), patternBytes(32, 0x90)}) {
        EXPECT_EQ(bytesOf(generator.respond(challengeOf(challenge))).toHex(), sha256(prefix + challenge + suffix).toHex());
        EXPECT_NE(bytesOf(swapped.respond(challengeOf(challenge))), bytesOf(generator.respond(challengeOf(challenge))));
        EXPECT_EQ(bytesOf(empty.respond(challengeOf(challenge))), sha256(challenge));
    }
}

const char *const kRegisteredIds[] = {
    "SERLCBM1", "SERLCBM2", "SERLCBM3", "KSTRCBM1", "KSTRCBM2", "POKCBSW1", "POKPODSW", "VESKCB01",
    "VESKUIM1", "VESKGSYS", "VESKGPRS", "VESKGPRD", "VESKGPRF", "SALVMD01", "GRAPHAS1", "SALVSC01",
    "KST2CPM1", "KST2CPM2", "KST2BMA1", "KST2BMN1", "BLTNCP01", "BLTNBMA1", "BLTNBMN1", "DUSKCB01",
    "WRNDCP01", "WRNDBMA1", "WRNDBMN1", "HOMBCP01", "BRUNDA01", "BRUNDN01", "BRUNDA02", "BRUNDN02",
};

// Static initialisation filled the registry before main ran, although
// nothing in this test program names the registering code.
TEST(AuthGeneratorRegistryTest, IsFilledBeforeMain)
{
    const AuthGeneratorRegistry &registry = authGeneratorRegistry();
    for (const char *id : kRegisteredIds)
        EXPECT_EQ(registry.count(blockIdFromText(id)), 1u) << id;
}

TEST(AuthGeneratorRegistryTest, OrdersIdsByUnsignedBytes)
{
    BlockId high = blockIdFromText("ZZZZZZZZ");
    high[0] = 0x80;  // above every ASCII id as an unsigned byte
    registerAuthGenerator(high, [] { return nullptr; });

    const AuthGeneratorRegistry &registry = authGeneratorRegistry();
    std::vector<BlockId> order;
    for (const auto &entry : registry)
        order.push_back(entry.first);
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(std::memcmp(order[i - 1].data(), order[i].data(), 8), 0);
    EXPECT_EQ(order.back(), high);

    const auto position = [&](const char *id) {
        return std::find(order.begin(), order.end(), blockIdFromText(id)) - order.begin();
    };
    EXPECT_LT(position("BRUNDA01"), position("BRUNDN01"));
    EXPECT_LT(position("BRUNDN01"), position("DUSKCB01"));
}

class RegistryWithTestSecrets : public ::testing::Test
{
protected:
    void SetUp() override { installTestAuthSecrets("BRUNDA01"); }
    void TearDown() override { installAuthSecrets("BRUNDA01", {}, {}); }

    static QByteArray expectedResponse(const QByteArray &challenge)
    {
        return sha256(testPrefix("BRUNDA01") + challenge + testSuffix("BRUNDA01"));
    }
};

TEST_F(RegistryWithTestSecrets, FactoryReadsTheSecretsFromSettings)
{
    const auto first = findAuthResponseGenerator(blockIdFromText("BRUNDA01"));
    const auto second = findAuthResponseGenerator(blockIdFromText("BRUNDA01"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    const QByteArray challenge = patternBytes(32, 0x17);
    EXPECT_EQ(bytesOf(first->respond(challengeOf(challenge))), expectedResponse(challenge));
    EXPECT_EQ(bytesOf(second->respond(challengeOf(challenge))), expectedResponse(challenge));
}

TEST_F(RegistryWithTestSecrets, FirstRegistrationWinsAndLookupNeedsAnExactId)
{
    auto impostor = std::make_shared<FixedSecretAuthResponseGenerator>("impostor", "impostor");
    registerAuthGenerator(blockIdFromText("BRUNDA01"), [impostor] { return impostor; });
    const auto generator = findAuthResponseGenerator(blockIdFromText("BRUNDA01"));
    ASSERT_TRUE(generator);
    EXPECT_NE(generator, impostor);
    EXPECT_EQ(bytesOf(generator->respond(Challenge{})), expectedResponse(QByteArray(32, '\0')));

    EXPECT_EQ(findAuthResponseGenerator(blockIdFromText("BRUNDA0X")), nullptr);
    EXPECT_EQ(findAuthResponseGenerator(blockIdFromText("bRUNDA01")), nullptr);
}

TEST(AuthGeneratorSecretsTest, MissingSecretGivesNoGeneratorAndNamesTheSetting)
{
    installAuthSecrets("BRUNDN02", {}, testSuffix("BRUNDN02"));
    TraceCapture traces;
    EXPECT_EQ(findAuthResponseGenerator(blockIdFromText("BRUNDN02")), nullptr);
    EXPECT_EQ(traces.count("Missing auth-response secret setting qyb_auth/BRUNDN02/prefix"), 1)
        << traces.captured().join('\n').toStdString();
    for (const QString &line : traces.captured())
        EXPECT_FALSE(line.contains(QString::fromLatin1(testSuffix("BRUNDN02")))) << "a secret value was logged";
    installAuthSecrets("BRUNDN02", {}, {});
}

} // namespace
