#pragma once
// The line as a serial port sets it (raw, no flow control, receiver on, RTS on).
//
// Thread ownership: none (a value type).

struct LineSettings {
    int baud = 9600;
    char parity = 'N'; // 'N', 'E', 'O', 'M' or 'S'
    int dataBits = 8;
    int stopBits = 1;
};
