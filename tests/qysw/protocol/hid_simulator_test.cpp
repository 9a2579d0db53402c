// The test build of hidapi itself: enumeration follows plug-in and unplug the
// way hidapi does, so locator tests can rely on it.

#include "support/hidapi_sim/hid_simulator.h"

#include <hidapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace quu::test;

std::vector<std::string> enumeratedPaths(unsigned short vendorId, unsigned short productId)
{
    std::vector<std::string> paths;
    // hid_enumerate returns a linked list, and the loop also handles the case where nothing
    // matches. The list must be released with hid_free_enumeration once the paths are copied out.
    hid_device_info *devices = hid_enumerate(vendorId, productId);
    for (const hid_device_info *info = devices; info; info = info->next)
        paths.emplace_back(info->path);
    hid_free_enumeration(devices);
    return paths;
}

TEST(HidSimulatorTest, EnumerationFollowsPlugInUnplugAndReturn)
{
    HidSimulator &sim = HidSimulator::instance();
    // The simulator is a process-wide singleton, so the test resets it on entry and on exit to
    // keep devices from other tests out.
    sim.reset();
    auto accessory = sim.plugIn({"/dev/hidraw-a", 0x2B5D, 0x1032});
    sim.plugIn({"/dev/hidraw-b", 0x046D, 0xC52B});

    EXPECT_EQ(enumeratedPaths(0x2B5D, 0x1032), (std::vector<std::string>{"/dev/hidraw-a"}));
    EXPECT_EQ(enumeratedPaths(0, 0), (std::vector<std::string>{"/dev/hidraw-a", "/dev/hidraw-b"}))
        << "0 matches any id, as in hidapi";

    hid_device *handle = hid_open_path("/dev/hidraw-a");
    ASSERT_NE(handle, nullptr);
    sim.unplug(*accessory);
    EXPECT_TRUE(enumeratedPaths(0x2B5D, 0x1032).empty());
    // hidapi expects a report ID byte before a 64-byte report, which gives 65 bytes for the write.
    unsigned char report[65] = {};
    EXPECT_EQ(hid_write(handle, report, sizeof report), -1);
    EXPECT_EQ(hid_read(handle, report, 64), -1);
    EXPECT_EQ(hid_open_path("/dev/hidraw-a"), nullptr);

    // The same accessory object is plugged back in under a new path, and enumeration then shows
    // only that new path.
    sim.plugIn(accessory, "/dev/hidraw-c");
    EXPECT_EQ(enumeratedPaths(0x2B5D, 0x1032), (std::vector<std::string>{"/dev/hidraw-c"}));
    EXPECT_EQ(hid_write(handle, report, sizeof report), -1) << "a handle from before stays dead";
    hid_close(handle);
    // hid_close releases the dead handle, after which the simulator counts no open handles.
    EXPECT_EQ(sim.openHandles(), 0);
    sim.reset();
}

} // namespace
