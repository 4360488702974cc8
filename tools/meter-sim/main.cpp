// pm3200-meter-sim: plays the meter on a pseudo-terminal until interrupted.
#include "metersim/MeterSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pm3200-meter-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays the optical power meter on a pseudo-terminal. Prints the device path, then runs "
        "until interrupted (SIGINT, SIGTERM). SIGHUP restarts it at the same link path."));
    parser.addHelpOption();
    const QCommandLineOption link(QStringLiteral("link"),
                                  QStringLiteral("Make <path> a symlink to the device."),
                                  QStringLiteral("path"));
    const QCommandLineOption records(QStringLiteral("records"),
                                     QStringLiteral("Stored records (default 3)."),
                                     QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the records (default 1)."),
                                  QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption empty(QStringLiteral("empty-slots"),
                                   QStringLiteral("Record positions that are empty slots."),
                                   QStringLiteral("i,j,..."));
    const QCommandLineOption pace(
        QStringLiteral("byte-delay-us"),
        QStringLiteral("Pause after each byte in microseconds (default 1042, about 9600 baud; "
                       "0 = unpaced)."),
        QStringLiteral("us"), QStringLiteral("1042"));
    const QCommandLineOption probe(QStringLiteral("answer-probe"),
                                   QStringLiteral("Answer only the k-th probe (default: all)."),
                                   QStringLiteral("k"), QStringLiteral("0"));
    const QCommandLineOption delay(QStringLiteral("reply-delay-ms"),
                                   QStringLiteral("Wait before every reply."), QStringLiteral("ms"),
                                   QStringLiteral("0"));
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Never answer."));
    const QCommandLineOption vanish(QStringLiteral("vanish-after"),
                                    QStringLiteral("Close the device after n bytes sent."),
                                    QStringLiteral("n"), QStringLiteral("-1"));
    const QCommandLineOption noise(
        QStringLiteral("noise"),
        QStringLiteral("Put zero bytes and a GBK lead byte before the \"$\" of text replies."));
    const QCommandLineOption dates(QStringLiteral("test-dates"),
                                   QStringLiteral("The days the records were tested, oldest first "
                                                  "(default: any day of 2010 .. 2029)."),
                                   QStringLiteral("YYYY-MM-DD..YYYY-MM-DD"));
    const QCommandLineOption historyOut(
        QStringLiteral("history-out"),
        QStringLiteral("Write the exact bytes \"H\\r\" brings at start to <path>."),
        QStringLiteral("path"));
    const QCommandLineOption stamp(
        QStringLiteral("stamp-drained"),
        QStringLiteral("Print \"drained <bytes> <Unix time in us>\" whenever all queued bytes "
                       "were sent."));
    parser.addOptions({link, records, seed, empty, dates, pace, probe, delay, silent, vanish, noise,
                       historyOut, stamp});
    parser.process(app);

    metersim::Options options;
    bool ok = true;
    auto number = [&](const QCommandLineOption& o) {
        bool good = false;
        const long long v = parser.value(o).toLongLong(&good);
        ok = ok && good;
        return v;
    };
    options.records = static_cast<int>(number(records));
    options.seed = static_cast<std::uint32_t>(number(seed));
    options.byteDelayUs = static_cast<int>(number(pace));
    options.answerProbe = static_cast<int>(number(probe));
    options.replyDelayMs = static_cast<int>(number(delay));
    options.vanishAfterBytes = number(vanish);
    options.silent = parser.isSet(silent);
    options.noise = parser.isSet(noise);
    options.linkPath = parser.value(link);
    options.stampDrained = parser.isSet(stamp);
    if (parser.isSet(empty)) {
        for (const QString& item :
             parser.value(empty).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool good = false;
            options.emptySlots.push_back(item.trimmed().toInt(&good));
            ok = ok && good;
        }
    }
    if (!ok || options.records < 0 || options.byteDelayUs < 0 || options.replyDelayMs < 0) {
        std::fprintf(stderr, "pm3200-meter-sim: invalid number in the options\n");
        return 2;
    }
    if (parser.isSet(dates)) {
        options.testDates = metersim::ParseDateRange(parser.value(dates));
        if (!options.testDates) {
            std::fprintf(stderr,
                         "pm3200-meter-sim: --test-dates takes FIRST..LAST, two dates such as "
                         "2026-09-01..2026-11-30, the first not after the last, years 2000 to "
                         "2099\n");
            return 2;
        }
    }

    // The signals are taken by sigwait below, not by handlers.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    metersim::MeterSimulator simulator(options);
    QString error;
    if (!simulator.Start(&error)) {
        std::fprintf(stderr, "pm3200-meter-sim: %s\n", qPrintable(error));
        return 1;
    }
    if (parser.isSet(historyOut)) {
        QFile file(parser.value(historyOut));
        QByteArray bytes;
        for (const QByteArray& reply : simulator.HistoryReplies())
            bytes += reply;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size() || !file.flush()) {
            std::fprintf(stderr, "pm3200-meter-sim: cannot write %s: %s\n",
                         qPrintable(file.fileName()), qPrintable(file.errorString()));
            return 1;
        }
    }
    std::printf("%s\n", qPrintable(simulator.SlavePath()));
    std::fflush(stdout);

    for (;;) {
        int sig = 0;
        if (sigwait(&signals, &sig) != 0 || sig != SIGHUP)
            break;
        if (!simulator.Restart(&error)) {
            std::fprintf(stderr, "pm3200-meter-sim: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("%s\n", qPrintable(simulator.SlavePath()));
        std::fflush(stdout);
    }
    simulator.Stop();
    return 0;
}
