#pragma once
// The ports a discovery probes, in probing order.
//
// Windows keeps the classic numbering: port numbers 0-19, "COM%d" up to 9 and the device-path
// form "\\.\COM%d" from 10, the two on-board ports COM1 and COM2 never probed; the ports the
// registry lists (HARDWARE\DEVICEMAP\SERIALCOMM, also above 19) come before them. Linux probes the
// serial devices the system lists, in a stable order by device path, without the on-board ttyS0
// and ttyS1. On both, the ports the user names (the --port options and the key "ports" of
// section "config" in config.ini) come first, and the list holds at most 20 ports in all.
//
// Thread ownership: plain functions; call them on the UI thread (the result is handed to the
// discovery worker by value).
#include <QString>
#include <QStringList>

constexpr int kMaxPortCandidates = 20;

// The Windows name of port number n (0-19).
QString WindowsPortName(int number);
// The Windows ports probed, in port-number order: COM0, COM3 ... COM9, \\.\COM10 ... \\.\COM19.
QStringList WindowsCandidateNames();

// The serial devices the system lists (device paths), without those that have no hardware.
QStringList SystemSerialDevices();

// The user's ports first (in their order), then the system's devices sorted by path (numbers in
// a name compare by value: ttyUSB2 before ttyUSB10) without ttyS0 and ttyS1; a port named twice
// (also through a symbolic link) is probed once; at most kMaxPortCandidates in all.
QStringList MergePortCandidates(const QStringList& userPorts, const QStringList& systemDevices);

// The ports named in config.ini: key "ports" of section "config", comma-separated paths.
QStringList ConfiguredPorts(const QString& configPath);

struct PortCandidateSources {
    QStringList commandLinePorts; // the --port options, first
    QString configPath;           // config.ini; empty: none
    bool systemPorts = true;      // add the ports the system lists (Windows: the COM numbers)
};

// The candidate list of this platform.
QStringList PortCandidates(const PortCandidateSources& sources);
