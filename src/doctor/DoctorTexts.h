#pragma once
// The words of the connection check's report in the interface languages: its headings, the
// facts' lines, and each problem's message and fix. The commands and udev rules inside the fixes
// are the same in every language; only the words around them change. "%1", "%2", ... stand for
// the values filled in (QString::arg numbering, so a language may order them as it needs).
//
// Thread ownership: none (constant data).
#include "common/UiLanguage.h"

namespace doctor {

// UTF-8 texts.
struct DoctorTexts {
    // The dialog.
    const char* title;      // also the report's first line
    const char* checkAgain; // the dialog's button

    // The facts.
    const char* userLine;          // %1 user, %2 uid, %3 the groups of this login
    const char* devicesHeading;    // %1 how many
    const char* none;              // no device, no holder
    const char* driver;            // %1 the kernel driver
    const char* listSeparator;     // between the items of a list
    const char* doesNotExist;      // a named device that is not there
    const char* ownerLine;         // %1 owner, %2 group, %3 mode
    const char* mayOpen;           // this user may open the device
    const char* mayNotOpenMode;    // %1 group: in the group, the mode lets it not read and write
    const char* mayNotOpenLogin;   // %1 group: joined it, a new login is needed
    const char* mayNotOpenGroup;   // %1 group: not in it
    const char* heldBy;            // %1 the processes
    const char* uninspected;       // %1 how many processes could not be seen
    const char* serviceNotRunning; // %1 name
    const char* serviceRunning;    // %1 name, %2 the processes
    const char* probeLine;         // %1 port, %2 one of the three below
    const char* probeCouldNotOpen; // %1 the error
    const char* probeAnswered;
    const char* probeNoAnswer;
    const char* process; // %1 name, %2 pid

    // The checklist at the top: one line per check, its status first.
    const char* statusOk;
    const char* statusProblem;
    const char* statusNotRun;
    const char* checkDevices;  // %1 devices listed, %2 of them tried by the port search
    const char* checkAccess;   // may this user open them
    const char* checkHolders;  // do other programs hold them
    const char* checkServices; // ModemManager, brltty
    const char* checkMeter;    // the probe or scan
    const char* checkDetail;   // between a check's label and its detail
    const char* oneProblem;    // after a check's label
    const char* manyProblems;  // %1 how many (2 or more)
    const char* meterFoundOn;  // %1 port
    const char* meterNotProbed;
    const char* uninspectedOne; // one process could not be seen (the singular of uninspected)

    // The port search's view of a device.
    const char* skippedOnBoard;     // an on-board port the search never tries
    const char* skippedBeyondLimit; // after the first 20 candidates
    const char* peersLine;          // %1 the processes holding the line's other end
    const char* linkTo;             // %1 the real device of a symbolic link
    const char* scanHeading;        // %1 how many ports were probed
    const char* scanNothing;        // the search had no port to probe
    const char* scanHeld;           // %1 the processes: not probed

    // The problems' list.
    const char* noProblems;
    const char* problemsHeading; // %1 how many
    const char* fixLabel;        // before a fix's first line
    const char* fixIndent;       // before its other lines, as wide as fixLabel on a terminal

    // The problems: a message (one sentence) and its fix (lines; commands kept whole).
    const char* noDevices;
    const char* noDevicesFix;
    const char* missing; // %1 path
    const char* missingFix;
    const char* notSerial; // %1 path
    const char* notSerialFix;
    const char* noGroupMayUse;         // %1 path, %2 owner, %3 group, %4 mode
    const char* noGroupMayUseJoin;     // %1 the serial group: the line after the rule's install
    const char* newLoginNeeded;        // %1 path, %2 group
    const char* newLoginNeededFix;     // %1 group
    const char* notInGroup;            // %1 path, %2 group
    const char* notInGroupFix;         // %1 group
    const char* modeLetsGroupNot;      // %1 path, %2 group, %3 mode
    const char* modeLetsGroupNotFix;   // %1 path: the quick fix before the rule's install
    const char* ruleReplug;            // the last line of a rule's install
    const char* held;                  // %1 path, %2 the processes
    const char* heldByModemManagerFix; // the line before the rule's install
    const char* heldFix;               // %1 the pids
    const char* modemManager;          // %1 the processes
    const char* modemManagerFix;       // when no USB adapter is listed
    const char* modemManagerRulesFix;  // the line before the rules' install
    const char* modemManagerRulesOr;   // the line after it
    const char* brltty;                // %1 the processes
    const char* brlttyFix;
    const char* probeNotOpened;    // %1 port, %2 the error
    const char* probeNotOpenedFix; // %1 port
    const char* noAnswer;          // %1 port
    const char* noAnswerFix;
    const char* noCandidates;    // %1 the skipped devices
    const char* noCandidatesFix; // %1 one of them
    const char* mayNotOpenOwner; // %1 owner, %2 mode: only the owner may open it
};

// Chinese for the Chinese interface variants, English for the English ones and when the language
// is unset.
const DoctorTexts& LoadDoctorTexts(UiLanguage language);

} // namespace doctor
