// The tests' registry guard covers every global registry the program reads.

#include "support/registry_guard.h"

#include <gtest/gtest.h>

namespace {

// Each of the twelve registries, as a list of types.
template <typename... Interfaces>
struct RegistryList
{
    // Puts one (empty) entry into every registry.
    static void addOneEach() { (fwup::globalRegistry<Interfaces>().append(QSharedPointer<Interfaces>()), ...); }
    // The size of every registry, in list order.
    static std::vector<qsizetype> sizes() { return {fwup::globalRegistry<Interfaces>().size()...}; }
};

using AllRegistries =
    RegistryList<fwup::DetectorLocator, fwup::DetectorIdentifier, fwup::ConnectionMechanismFactory,
                 fwup::CorblePasswordGenerator, fwup::DetectorReadinessChecker, fwup::RemoteFirmwareLocator,
                 fwup::FirmwareVersionChecker, fwup::DetectorVersionChecker, fwup::ICatalogManager,
                 fwup::FirmwareFileParser, fwup::FirmwareImageExtractor, fwup::DetectorUpdater>;

TEST(RegistryGuardTest, EmptiesEveryRegistryAndPutsItBack)
{
    quu::test::RegistryGuard outer;
    AllRegistries::addOneEach();
    const std::vector<qsizetype> one(12, 1);
    ASSERT_EQ(AllRegistries::sizes(), one);
    {
        quu::test::RegistryGuard guard;
        EXPECT_EQ(AllRegistries::sizes(), std::vector<qsizetype>(12, 0));
        AllRegistries::addOneEach();
        AllRegistries::addOneEach();
    }
    EXPECT_EQ(AllRegistries::sizes(), one);
}

} // namespace
