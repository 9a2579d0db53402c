// Auth-response generators and the generator registry.

#include "support/qyb/qyb_package_builder.h"
#include "support/qyb/test_secrets.h"

#include "qysw/qybv3/auth_generator_registry.h"
#include "qysw/qybv3/fixed_secret_auth_response_generator.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace quu::test::qyb;
using namespace qysw::qybv3;

namespace {

// The generator's response must equal SHA-256 over prefix, challenge and suffix in that order;
// swapping the two secrets must change it, and empty secrets must give the hash of the challenge
// alone.
TEST(FixedSecretAuthResponseGeneratorTest, RespondsWithShaOfPrefixChallengeSuffix)
{
    const QByteArray prefix = testPrefix("BRUNDA01");
    const QByteArray suffix = testSuffix("BRUNDA01");
    const FixedSecretAuthResponseGenerator generator(prefix.toStdString(), suffix.toStdString());
    const FixedSecretAuthResponseGenerator swapped(suffix.toStdString(), prefix.toStdString());
    const FixedSecretAuthResponseGenerator empty("", "");

    // Two 32-byte challenges, so the checks do not hold for one input only.
    for (const QByteArray &challenge : {QByteArray(32, '\0'), patternBytes(32, 0x90)}) {
        EXPECT_EQ(bytesOf(generator.respond(challengeOf(challenge))).toHex(), sha256(prefix + challenge + suffix).toHex());
        EXPECT_NE(bytesOf(swapped.respond(challengeOf(challenge))), bytesOf(generator.respond(challengeOf(challenge))));
        EXPECT_EQ(bytesOf(empty.respond(challengeOf(challenge))), sha256(challenge));
    }
}

// The components these tests register, each with the test secrets.
const char *const kRegisteredIds[] = {"BRUNDA01", "BRUNDN01", "DUSKCB01"};

// Registers the components above once per process; the registry keeps the
// first registration of an id.
void registerTestComponents()
{
    // Called from every SetUp; since the registry keeps the first registration of an id, repeated
    // calls do not change which generator is found.
    for (const char *id : kRegisteredIds)
        registerSecretAuthGenerator(blockIdFromText(id), testAuthSecret);
}

// Iterating the registry must give strictly increasing ids under memcmp over all 8 bytes, that is,
// unsigned byte order.
TEST(AuthGeneratorRegistryTest, OrdersIdsByUnsignedBytes)
{
    registerTestComponents();
    BlockId high = blockIdFromText("ZZZZZZZZ");
    // Under memcmp 0x80 compares above every byte below 0x80, so this id must sort last; a signed
    // char comparison would put it first.
    high[0] = 0x80;  // above every ASCII id as an unsigned byte
    // The factory returns nullptr; only the position of the id is checked.
    registerAuthGenerator(high, [] { return nullptr; });

    const AuthGeneratorRegistry &registry = authGeneratorRegistry();
    std::vector<BlockId> order;
    for (const auto &entry : registry)
        order.push_back(entry.first);
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(std::memcmp(order[i - 1].data(), order[i].data(), 8), 0);
    EXPECT_EQ(order.back(), high);

    // Index of the id in order, or order.size() if it is absent.
    const auto position = [&](const char *id) {
        return std::find(order.begin(), order.end(), blockIdFromText(id)) - order.begin();
    };
    EXPECT_LT(position("BRUNDA01"), position("BRUNDN01"));
    EXPECT_LT(position("BRUNDN01"), position("DUSKCB01"));
}

class RegistryWithTestSecrets : public ::testing::Test
{
protected:
    void SetUp() override { registerTestComponents(); }

    // The response BRUNDA01 must give when it is built from the test secrets.
    static QByteArray expectedResponse(const QByteArray &challenge)
    {
        return sha256(testPrefix("BRUNDA01") + challenge + testSuffix("BRUNDA01"));
    }
};

// Each generator is made anew through the lookup, so a secret changed later is found.
TEST_F(RegistryWithTestSecrets, FactoryAsksTheLookupEachTime)
{
    const auto first = findAuthResponseGenerator(blockIdFromText("BRUNDA01"));
    const auto second = findAuthResponseGenerator(blockIdFromText("BRUNDA01"));
    ASSERT_TRUE(first && second);
    // Two lookups must give two distinct objects, so the factory builds a new generator each time
    // instead of caching one.
    EXPECT_NE(first, second);
    const QByteArray challenge = patternBytes(32, 0x17);
    EXPECT_EQ(bytesOf(first->respond(challengeOf(challenge))), expectedResponse(challenge));
    EXPECT_EQ(bytesOf(second->respond(challengeOf(challenge))), expectedResponse(challenge));

    // The registry outlives the test: the count is shared, not borrowed.
    const auto asked = std::make_shared<int>(0);
    const BlockId counted = blockIdFromText("COUNTED1");
    // The lambda captures the shared_ptr by value, so the counter stays alive in the registry
    // after this test returns.
    registerSecretAuthGenerator(counted, [asked](const BlockId &id, AuthSecretPart part) {
        ++*asked;
        return testAuthSecret(id, part);
    });
    ASSERT_TRUE(findAuthResponseGenerator(counted));
    ASSERT_TRUE(findAuthResponseGenerator(counted));
    // Two generators, each asking for a prefix and a suffix, give 2 × 2 = 4 lookups.
    EXPECT_EQ(*asked, 4) << "a prefix and a suffix for each generator";
}

TEST_F(RegistryWithTestSecrets, FirstRegistrationWinsAndLookupNeedsAnExactId)
{
    auto impostor = std::make_shared<FixedSecretAuthResponseGenerator>("impostor", "impostor");
    // BRUNDA01 is already registered by SetUp, so this registration must be ignored.
    registerAuthGenerator(blockIdFromText("BRUNDA01"), [impostor] { return impostor; });
    const auto generator = findAuthResponseGenerator(blockIdFromText("BRUNDA01"));
    ASSERT_TRUE(generator);
    EXPECT_NE(generator, impostor);
    // A default Challenge must hash like 32 zero bytes.
    EXPECT_EQ(bytesOf(generator->respond(Challenge{})), expectedResponse(QByteArray(32, '\0')));

    // Lookup needs all 8 bytes to match: one changed byte, or a changed letter case, finds
    // nothing.
    EXPECT_EQ(findAuthResponseGenerator(blockIdFromText("BRUNDA0X")), nullptr);
    EXPECT_EQ(findAuthResponseGenerator(blockIdFromText("bRUNDA01")), nullptr);
}

// A missing secret, or no lookup at all, gives no generator; both parts are
// asked for, so the lookup can name each one that is missing.
TEST(AuthGeneratorSecretsTest, MissingSecretGivesNoGenerator)
{
    // Not registered; makeAuthResponseGenerator is called directly with each lookup.
    const BlockId id = blockIdFromText("BRUNDN02");
    for (const AuthSecretPart missing : {AuthSecretPart::PREFIX, AuthSecretPart::SUFFIX}) {
        std::vector<AuthSecretPart> asked;
        const AuthSecretLookup lookup = [&](const BlockId &of, AuthSecretPart part) -> std::optional<std::string> {
            asked.push_back(part);
            if (part == missing)
                return std::nullopt;
            return testAuthSecret(of, part);
        };
        EXPECT_EQ(makeAuthResponseGenerator(id, lookup), nullptr);
        // Both parts are asked for even when the prefix is the one missing.
        EXPECT_EQ(asked, (std::vector<AuthSecretPart>{AuthSecretPart::PREFIX, AuthSecretPart::SUFFIX}));
    }
    // An empty AuthSecretLookup gives no generator instead of throwing.
    EXPECT_EQ(makeAuthResponseGenerator(id, AuthSecretLookup()), nullptr);
    ASSERT_NE(makeAuthResponseGenerator(id, testAuthSecret), nullptr);
}

} // namespace
