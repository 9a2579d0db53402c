/*
 * Checks the per-interface registries. globalRegistry<T>() returns a list of shared pointers for
 * T, and addToGlobalRegistry<Interface, Impl>(args...) constructs an Impl, appends it and returns
 * it. GlobalRegistrySnapshot saves a registry when it is constructed and restores it when it is
 * destroyed. The fixture's snapshot members are built before SetUp clears the lists, so each test
 * starts empty and the program's own entries come back afterwards.
 */
#include "core/global_registry.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct Greeter
{
    virtual ~Greeter() = default;
    virtual int id() const = 0;
};

struct NumberedGreeter : Greeter
{
    explicit NumberedGreeter(int number) : number(number) {}
    int id() const override { return number; }
    int number;
};

struct OtherInterface
{
    virtual ~OtherInterface() = default;
};

struct OtherComponent : OtherInterface
{
};

// The constructor throws for a negative number, so a test can see how a failing construction
// affects the registry.
struct RejectingGreeter : Greeter
{
    explicit RejectingGreeter(int number)
    {
        if (number < 0)
            throw std::invalid_argument("negative");
    }
    int id() const override { return 0; }
};

class GlobalRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The snapshot members are already constructed at this point, so clearing here loses
        // nothing once the test ends.
        fwup::globalRegistry<Greeter>().clear();
        fwup::globalRegistry<OtherInterface>().clear();
    }

    fwup::GlobalRegistrySnapshot<Greeter> greeters_;
    fwup::GlobalRegistrySnapshot<OtherInterface> others_;
};

TEST_F(GlobalRegistryTest, KeepsRegistrationOrderAndReturnsTheNewComponent)
{
    auto first = fwup::addToGlobalRegistry<Greeter, NumberedGreeter>(1);
    auto second = fwup::addToGlobalRegistry<Greeter, NumberedGreeter>(2);
    auto third = fwup::addToGlobalRegistry<Greeter, NumberedGreeter>(3);

    const auto registry = fwup::globalRegistry<Greeter>();
    ASSERT_EQ(registry.size(), 3);
    // Shared pointers compare by address, so the registry holds the very objects the calls
    // returned.
    EXPECT_EQ(registry[0], first);
    EXPECT_EQ(registry[1], second);
    EXPECT_EQ(registry[2], third);
    EXPECT_EQ(second->number, 2);
}

TEST_F(GlobalRegistryTest, RegistriesOfDifferentInterfacesAreIndependent)
{
    fwup::addToGlobalRegistry<Greeter, NumberedGreeter>(1);
    fwup::addToGlobalRegistry<OtherInterface, OtherComponent>();
    fwup::addToGlobalRegistry<OtherInterface, OtherComponent>();

    EXPECT_EQ(fwup::globalRegistry<Greeter>().size(), 1);
    EXPECT_EQ(fwup::globalRegistry<OtherInterface>().size(), 2);
}

TEST_F(GlobalRegistryTest, ConstructorFailurePassesOnAndLeavesTheRegistryAlone)
{
    fwup::addToGlobalRegistry<Greeter, NumberedGreeter>(1);
    // The extra parentheses keep the comma in the template arguments from splitting the macro's
    // arguments.
    EXPECT_THROW((fwup::addToGlobalRegistry<Greeter, RejectingGreeter>(-1)), std::invalid_argument);
    EXPECT_EQ(fwup::globalRegistry<Greeter>().size(), 1);
}

TEST_F(GlobalRegistryTest, ReadersCopyTheListWithoutSeeingLaterChanges)
{
    fwup::addToGlobalRegistry<Greeter, NumberedGreeter>(1);
    // Declaring with auto takes a copy of the list, not a reference to it.
    const auto copy = fwup::globalRegistry<Greeter>();
    fwup::addToGlobalRegistry<Greeter, NumberedGreeter>(2);
    EXPECT_EQ(copy.size(), 1);
    EXPECT_EQ(fwup::globalRegistry<Greeter>().size(), 2);
}

TEST(GlobalRegistrySnapshotTest, PutsTheSavedListBack)
{
    auto &registry = fwup::globalRegistry<Greeter>();
    // No fixture runs here, so the test clears the registry by hand at the start and again at the
    // end.
    registry.clear();
    auto kept = fwup::addToGlobalRegistry<Greeter, NumberedGreeter>(7);
    {
        fwup::GlobalRegistrySnapshot<Greeter> snapshot;
        registry.clear();
        fwup::addToGlobalRegistry<Greeter, NumberedGreeter>(8);
        fwup::addToGlobalRegistry<Greeter, NumberedGreeter>(9);
        // saved() still holds the one entry numbered 7, while the live registry holds 8 and 9.
        EXPECT_EQ(snapshot.saved().size(), 1);
    }
    ASSERT_EQ(registry.size(), 1);
    // The restored entry is the same object as before, not a rebuilt one.
    EXPECT_EQ(registry.first(), kept);
    registry.clear();
}

} // namespace
