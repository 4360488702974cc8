// The Windows port list under Wine (as on Windows): the mapped ports are in the registry.
#include "serial/WindowsPorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

#ifdef _WIN32
// Wine (as Windows) lists the ports it maps in the registry: the meter's port is among them.
TEST(WindowsPorts, TheRegistryListsTheMappedPort) {
    const char* meter = std::getenv("PM_TEST_METER_PORT");
    ASSERT_NE(meter, nullptr) << "PM_TEST_METER_PORT is not set";
    const std::vector<std::string> listed = serial::RegistrySerialPorts();
    EXPECT_NE(std::find(listed.begin(), listed.end(), meter), listed.end())
        << "listed: " << listed.size();
}
#endif

} // namespace
