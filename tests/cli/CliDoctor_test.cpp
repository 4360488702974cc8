// pm3200-cli doctor and ports on the simulator's port: nothing is written to a port unless a
// probe is asked for; the probe reports the meter's answer or its silence.
#include "CliFixture.h"

#include "cli/ExitCodes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace clitest {
namespace {

// A parse error is recorded as a failure but does not stop the test: the caller gets an empty
// object, whose lookups yield default values.
QJsonObject Parse(const QString& text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    return doc.object();
}

// Keeps the order of the report, which the callers compare too, and skips the problems of other
// devices.
QStringList ProblemKinds(const QJsonObject& report, const QString& device) {
    QStringList kinds;
    for (const QJsonValue& p : report.value("problems").toArray()) {
        if (p.toObject().value("device").toString() == device)
            kinds << p.toObject().value("kind").toString();
    }
    return kinds;
}

// Adds nothing to the fixture, whose default meter answers; it gives these tests a suite name of
// their own.
class Doctor : public CliFixture {};

TEST_F(Doctor, WithoutAProbeNothingIsWrittenToAnyPort) {
    ASSERT_EQ(Run({"doctor", "--port", Port()}), cli::EXIT_OK);
    EXPECT_TRUE(m_console.out.startsWith(QStringLiteral("Connection check\n")));
    EXPECT_TRUE(m_console.out.contains(QStringLiteral("  ") + Port()));
    ASSERT_EQ(Run({"ports", "--port", Port()}), cli::EXIT_OK);
    EXPECT_TRUE(m_console.out.contains(Port() + QStringLiteral("  -  -  may open: yes")))
        << m_console.out.toStdString();
    // Counted by the simulator after both commands, so one check covers doctor and ports.
    EXPECT_EQ(m_sim->BytesReceived(), 0u);
}

TEST_F(Doctor, TheProbeReportsTheMetersAnswer) {
    ASSERT_EQ(Run({"doctor", "--json", "--probe", Port()}), cli::EXIT_OK)
        << m_console.err.toStdString();
    const QJsonObject report = Parse(m_console.out);
    const QJsonObject probe = report.value("probe").toObject();
    EXPECT_EQ(probe.value("port").toString(), Port());
    EXPECT_TRUE(probe.value("opened").toBool());
    EXPECT_TRUE(probe.value("answered").toBool());
    EXPECT_TRUE(ProblemKinds(report, Port()).isEmpty());
    // Checked before the second run below, which probes again: a meter that answers is asked just
    // once.
    EXPECT_EQ(m_sim->Commands(), std::vector<QByteArray>{"?"});

    ASSERT_EQ(Run({"doctor", "--probe", Port()}), cli::EXIT_OK);
    EXPECT_TRUE(
        m_console.out.contains(QStringLiteral("Probe of %1: the meter answered").arg(Port())));
}

class DoctorSilentMeter : public CliFixture {
protected:
    // SetUp calls this, not the constructor, so the override takes effect before the simulator is
    // made.
    metersim::Options SimOptions() const override {
        metersim::Options o;
        o.silent = true;
        return o;
    }
};

TEST_F(DoctorSilentMeter, AProbeWithoutAnswerIsNotFoundWithItsFix) {
    // Replaces the fixture's 300 ms, so that the silence is reported sooner.
    m_env.probeWait = std::chrono::milliseconds(50);
    ASSERT_EQ(Run({"doctor", "--json", "--probe", Port()}), cli::EXIT_NOT_FOUND);
    const QJsonObject report = Parse(m_console.out);
    // The default of true makes a missing key count as answered, so the check passes only if the
    // report really says false.
    EXPECT_FALSE(report.value("probe").toObject().value("answered").toBool(true));
    EXPECT_EQ(ProblemKinds(report, Port()), QStringList{"no-answer"});
    // One run asks three times when nothing comes back, where an answering meter got a single
    // question.
    EXPECT_EQ(m_sim->Commands(), (std::vector<QByteArray>{"?", "?", "?"}));

    // Nothing was created at this path. Two problems are expected in this order, the absent device
    // and then the probe that could not open it, with the same exit code as for a silent meter.
    const QString missing = Path(QStringLiteral("gone"));
    ASSERT_EQ(Run({"doctor", "--json", "--probe", missing}), cli::EXIT_NOT_FOUND);
    EXPECT_EQ(ProblemKinds(Parse(m_console.out), missing),
              (QStringList{"missing", "probe-not-opened"}));
}

} // namespace
} // namespace clitest
