/*
 * Tests the process-wide initialiser list: entries run in the order they were added, each with the
 * configuration the visitor passes on, and an empty visitor or empty entry throws
 * std::bad_function_call. It also checks that a unit reachable only through its static
 * initialisers still registers in this executable. The fixture empties the list before each test
 * and restores it afterwards, so a test neither sees nor leaves entries.
 */
#include "app/application_initialisers.h"
#include "core/global_registry.h"
#include "registration_probe.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Keeps the process's initialiser list as it was before each test.
class ApplicationInitialisersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Copied before clearing, so the entries added by static registration at start-up come
        // back in TearDown.
        saved_ = fwup::applicationInitialisers();
        fwup::applicationInitialisers().clear();
    }
    void TearDown() override { fwup::applicationInitialisers() = saved_; }

    std::vector<fwup::ApplicationInitialiser> saved_;
};

// Hands every initialiser the one configuration, as program start-up does.
void runAll(const fwup::ApplicationConfiguration &configuration)
{
    fwup::runApplicationInitialisers(
        [&configuration](const fwup::ApplicationInitialiser &initialiser) { initialiser(configuration); });
}

TEST_F(ApplicationInitialisersTest, RunInTheOrderTheyWereAddedWithTheConfiguration)
{
    std::vector<int> calls;
    QUrl seenUrl;
    fwup::addApplicationInitialiser([&](const fwup::ApplicationConfiguration &c) {
        calls.push_back(1);
        seenUrl = c.updateServerUrl;
    });
    fwup::addApplicationInitialiser([&](const fwup::ApplicationConfiguration &) { calls.push_back(2); });
    // The registration object's constructor adds to the same list, so this runs third, after the
    // two added above.
    fwup::ApplicationInitialiserRegistration third([&](const fwup::ApplicationConfiguration &) { calls.push_back(3); });

    fwup::ApplicationConfiguration configuration;
    configuration.updateServerUrl = QUrl(QStringLiteral("https://updates.example.invalid"));
    runAll(configuration);

    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(seenUrl, configuration.updateServerUrl);
}

TEST_F(ApplicationInitialisersTest, NoInitialiserRunsNothing)
{
    int visits = 0;
    fwup::runApplicationInitialisers([&](const fwup::ApplicationInitialiser &) { ++visits; });
    EXPECT_EQ(visits, 0);
}

TEST_F(ApplicationInitialisersTest, EmptyVisitorThrowsBadFunctionCall)
{
    fwup::addApplicationInitialiser([](const fwup::ApplicationConfiguration &) {});
    // Throws both with an entry present and with the list empty, so the throw does not depend on
    // there being an entry to visit.
    EXPECT_THROW(fwup::runApplicationInitialisers({}), std::bad_function_call);
    fwup::applicationInitialisers().clear();
    EXPECT_THROW(fwup::runApplicationInitialisers({}), std::bad_function_call);
}

TEST_F(ApplicationInitialisersTest, EmptyInitialiserThrowsBadFunctionCallWhenRun)
{
    std::vector<int> calls;
    fwup::addApplicationInitialiser([&](const fwup::ApplicationConfiguration &) { calls.push_back(1); });
    fwup::addApplicationInitialiser(fwup::ApplicationInitialiser());
    // The first entry has already run when the empty one throws, as the next check confirms.
    EXPECT_THROW(runAll(fwup::ApplicationConfiguration()), std::bad_function_call);
    EXPECT_EQ(calls, (std::vector<int>{1}));
}

TEST(StaticRegistrationTest, SelfRegisteringUnitSurvivesStaticLinking)
{
    // The probe unit is only reachable through its static initialisers.
    const auto probes = fwup::globalRegistry<RegistrationProbe>();
    // Exactly one probe, with an index inside the list, shows that the probe unit's static
    // registration ran.
    ASSERT_EQ(probes.size(), 1);
    const auto &initialisers = fwup::applicationInitialisers();
    ASSERT_FALSE(initialisers.empty());
    ASSERT_LT(probes[0]->initialiserIndex, initialisers.size());

    fwup::ApplicationConfiguration configuration;
    configuration.dataDir = QDir(QStringLiteral("/tmp/probe-data"));
    initialisers[probes[0]->initialiserIndex](configuration);
    EXPECT_TRUE(probes[0]->initialised);
    EXPECT_EQ(probes[0]->dataDir, configuration.dataDir);
}

} // namespace
