// The Windows port candidates: the registry's ports, then the classic numbers.
#include "serial/WindowsPorts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Names = std::vector<std::string>;

TEST(WindowsPorts, TheRegistrysPortsComeFirstThenTheClassicNumbersWithoutComOneAndTwo) {
    const Names classic = {"COM0",         "COM3",         "COM4",         "COM5",
                           "COM6",         "COM7",         "COM8",         "COM9",
                           "\\\\.\\COM10", "\\\\.\\COM11", "\\\\.\\COM12", "\\\\.\\COM13",
                           "\\\\.\\COM14", "\\\\.\\COM15", "\\\\.\\COM16", "\\\\.\\COM17",
                           "\\\\.\\COM18", "\\\\.\\COM19"};
    struct Case {
        const char* name;
        Names registry;
        Names first; // the candidates before the classic ones not yet named
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"an adapter and the on-board ports", {"COM1", "COM7", "COM2"}, {"COM7"}},
        {"sorted by number, classic forms below 20",
         {"COM23", "com12", "COM4", "\\\\.\\COM31"},
         {"COM4", "\\\\.\\COM12", "\\\\.\\COM23", "\\\\.\\COM31"}},
        {"names that are no COM port, and doubles",
         {"LPT1", "COM", "COMX", "COM05", "COM6", "COM6", "", "\\\\.\\COM6"},
         {"COM6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Names expected = c.first;
        for (const std::string& name : classic) {
            if (std::find(expected.begin(), expected.end(), name) == expected.end())
                expected.push_back(name);
        }
        EXPECT_EQ(serial::WindowsPortCandidates(c.registry), expected);
    }
}

TEST(WindowsPorts, PortNumbers) {
    EXPECT_EQ(serial::WindowsPortNumber("COM0"), 0);
    EXPECT_EQ(serial::WindowsPortNumber("com19"), 19);
    EXPECT_EQ(serial::WindowsPortNumber("\\\\.\\COM256"), 256);
    for (const char* name :
         {"", "COM", "COM1a", "COM01", "LPT1", "\\\\.\\", "COM12345", "/dev/ttyS0"})
        EXPECT_EQ(serial::WindowsPortNumber(name), -1) << name;
}

} // namespace
