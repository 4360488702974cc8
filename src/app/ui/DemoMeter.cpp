#include "app/ui/DemoMeter.h"

#include "metersim/MeterSim.h"

CDemoMeter::CDemoMeter(const QDate& today)
    : m_sim(std::make_unique<metersim::MeterSimulator>(DemoOptions(today))) {}

CDemoMeter::~CDemoMeter() {
    m_sim->Stop();
}

metersim::Options CDemoMeter::DemoOptions(const QDate& today) {
    metersim::Options o;
    o.records = 36;
    o.seed = 3200;
    o.emptySlots = {11};
    // Readings as on a real PON: most 1490 nm rows pass class B+, a few fail.
    o.spread = metersim::PowerSpread::Pon;
    // Records tested in the future, or years ago, would look wrong to someone trying the program.
    o.testDates = metersim::DateRange{today.addDays(-kTestedDays), today.addDays(-1)};
    // About half the time a byte takes at 9600 baud: the rows arrive visibly, the download of
    // all of them takes a second or two.
    o.byteDelayUs = 500;
    return o;
}

Outcome CDemoMeter::Start() {
    QString error;
    if (!m_sim->Start(&error))
        return Outcome::Failure(FailureKind::Io, error);
    return Outcome::Success();
}

QString CDemoMeter::PortPath() const {
    return m_sim->IsRunning() ? m_sim->PortPath() : QString();
}

QStringList DemoFirst(const QString& demoPort, const QStringList& namedPorts) {
    QStringList ports{demoPort};
    for (const QString& port : namedPorts)
        if (port != demoPort)
            ports.append(port);
    return ports;
}

QString DemoCaption(const QString& caption, UiLanguage language) {
    return caption + (IsChinese(language) ? QStringLiteral(" - 演示（内置模拟表）")
                                          : QStringLiteral(" - Demo (built-in simulated meter)"));
}
