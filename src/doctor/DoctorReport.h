#pragma once
// The connection check's report: the machine's facts, and each problem found with its exact fix
// (a command or a udev rule). Built from MachineFacts by a pure function and written as text
// (the terminal and the window's dialog) or JSON (scripts). The words follow the language the
// report is built in (DoctorTexts.h); the commands and rules are the same in every language.
//
// Thread ownership: none (pure functions on value types).
#include "common/UiLanguage.h"
#include "doctor/MachineFacts.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace doctor {

enum class ProblemKind {
    NoDevices,      // the system lists no serial device
    Missing,        // a named device does not exist
    NotSerial,      // a named path is no character device
    NotInGroup,     // no permission; the user is not in the device's group
    NewLoginNeeded, // no permission; the user joined the group but this login predates it
    GroupCannotUse, // no permission; the device's group may not read and write it
    Held,           // another process has the device open
    ModemManager,   // ModemManager runs and may probe USB serial adapters
    Brltty,         // brltty runs and may claim USB serial adapters
    NoAnswer,       // the probe was sent and nothing answered
    ProbeNotOpened, // the probe could not open the port
    NoCandidates,   // the port search has nothing to try (only on-board ports are listed)
};

// The stable name of a kind in the JSON report ("not-in-group", ...).
QString ProblemKindName(ProblemKind kind);

struct Problem {
    ProblemKind kind;
    QString device;  // the device it concerns ("" for the machine)
    QString message; // what is wrong, one sentence
    QString fix;     // what to do: commands and rules, one per line
};

struct DoctorReport {
    MachineFacts facts;
    QList<Problem> problems;
    UiLanguage language = LANG_EN_GENERIC; // of the problems' texts and of the formatted text
};

// The checklist at the top of the report: one line per check.
enum class CheckKind { Devices, Access, Holders, Services, Meter };
enum class CheckStatus { Ok, Problem, NotRun };
struct CheckLine {
    CheckKind kind;
    CheckStatus status;
    int problems = 0;
};
// The check a problem belongs to.
CheckKind CheckOf(ProblemKind kind);
// "devices", "access", "holders", "services", "meter"; "ok", "problem", "not-run".
QString CheckKindName(CheckKind kind);
QString CheckStatusName(CheckStatus status);
QList<CheckLine> Checklist(const DoctorReport& report);

// The command-line program's report is English; the window's follows the interface language.
DoctorReport BuildDoctorReport(const MachineFacts& facts, UiLanguage language = LANG_EN_GENERIC);

// The report as the terminal and the dialog show it (in the report's language, lines ended by
// LF).
QString FormatReportText(const DoctorReport& report);
// The report as one JSON object (UTF-8, indented); the keys are the same in every language.
QByteArray FormatReportJson(const DoctorReport& report);

// "10c4:ea60", the USB ids as udev and lsusb write them.
QString UsbIdText(const DeviceFacts& device);
// "crw-rw----" style text of a device's mode.
QString ModeText(const DeviceFacts& device);

} // namespace doctor

namespace doctor {

// The serial devices as pm3200-cli ports lists them: one line each with the description, the
// USB ids and whether this user may open it; JSON: {"ports": [...]}.
QString FormatPortsText(const MachineFacts& facts);
QByteArray FormatPortsJson(const MachineFacts& facts);

} // namespace doctor
