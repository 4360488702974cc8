#pragma once
// What stands between pm3200-cli and the meter, in the program's own words: why no meter was
// found on the candidate ports (each kind of failure with its cause and its fix), and the
// other programs that hold a port, found before anything is sent (the connection check's own
// process scan), so that a shared port is named at once instead of a download waiting out its
// watchdog.
//
// Thread ownership: none (functions; the process scan reads /proc).
#include "doctor/MachineFacts.h"
#include "link/DiscoverMeter.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace cli {

// The failure text after a discovery over `candidates` found no meter; `held`: ports left out
// beforehand because other programs hold them. Lines ended by LF.
struct HeldPort {
    QString port;
    QList<doctor::ProcessRef> holders;
};
QString NotFoundText(const QStringList& candidates, const DiscoveryResult& result,
                     const QList<HeldPort>& held);

// The ports among these that other processes hold (not this one, not the line's other end of
// a pseudo-terminal).
QList<HeldPort> HeldPorts(const QStringList& ports);
// "X is held by cat (pid 12). Close that program, or end it: kill 12" per port; LF-ended.
QString HeldText(const QList<HeldPort>& held);

} // namespace cli
