#pragma once
// The meter of a demo run (--demo): the project's meter simulator serving a pseudo-terminal
// inside the program, with a few dozen stored records of mixed wavelengths and powers and one
// empty slot, tested in the months before the demo's day. Its device is the first one port
// discovery tries, so Link finds it as it finds a real meter, and download, delete and clock work
// against it.
//
// Thread ownership: created, started and destroyed on the UI thread; the simulator serves the
// pseudo-terminal from its own thread (see MeterSim.h).
#include "base/Outcome.h"
#include "common/UiLanguage.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>

namespace metersim {
class MeterSimulator;
struct Options;
} // namespace metersim

class CDemoMeter {
public:
    // today: the demo's day; the records were tested before it (tests fix it).
    explicit CDemoMeter(const QDate& today = QDate::currentDate());
    ~CDemoMeter(); // stops the simulator: the port on its device hangs up
    CDemoMeter(const CDemoMeter&) = delete;
    CDemoMeter& operator=(const CDemoMeter&) = delete;

    // The stored records and pacing of the demo meter: the records were tested on the
    // kTestedDays days before today, oldest first.
    static metersim::Options DemoOptions(const QDate& today);
    static constexpr int kTestedDays = 120;

    // Opens the pseudo-terminal and starts serving it.
    Outcome Start();
    // The device a program opens; empty before Start.
    QString PortPath() const;
    const metersim::MeterSimulator& Simulator() const { return *m_sim; }

private:
    std::unique_ptr<metersim::MeterSimulator> m_sim;
};

// The devices port discovery tries first: the demo meter's, then those the user named.
QStringList DemoFirst(const QString& demoPort, const QStringList& namedPorts);

// The main window's caption of a demo run: the caption with a note that the meter is simulated,
// in the interface language (English without a language).
QString DemoCaption(const QString& caption, UiLanguage language);
