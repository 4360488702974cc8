#pragma once
// The Windows port candidates: the ports the registry lists (HARDWARE\DEVICEMAP\SERIALCOMM),
// then the classic numbers 0-19, "COM%d" up to 9 and the device-path form "\\.\COM%d" from 10,
// each once, never COM1 and COM2 (the on-board ports). The user's ports come before these (the
// link's candidate list).
//
// Thread ownership: plain functions.
#include <string>
#include <vector>

namespace serial {

// The values of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM ("COM5", ...), sorted by port number; empty
// when the key is missing. Built only for Windows (WindowsPortsWin32.cpp).
std::vector<std::string> RegistrySerialPorts();

// The system's candidates from the registry's names, in probing order: the registry's COM ports
// first (by number; numbers below 20 in their classic form), then the classic numbers not yet
// named; COM1, COM2 and names that are no "COMn" left out.
std::vector<std::string> WindowsPortCandidates(const std::vector<std::string>& registryPorts);

// The port number of "COMn" or "\\.\COMn" (any case); -1 for any other name.
int WindowsPortNumber(const std::string& name);

} // namespace serial
