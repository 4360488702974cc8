#include "common/UsageWords.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// "bogus" -> "--bogus", "x" -> "-x": the option as it is written on a command line.
QString Dashed(const QString& name) {
    if (name.startsWith(QLatin1Char('-')))
        return name;
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

QString Quoted(const QString& text) {
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

QString UsageErrorText(const QCommandLineParser& parser) {
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.size() == 1)
        return QStringLiteral("unknown option %1").arg(Quoted(Dashed(unknown.first())));
    if (unknown.size() > 1) {
        QStringList names;
        for (const QString& name : unknown)
            names.append(Quoted(Dashed(name)));
        return QStringLiteral("unknown options %1").arg(names.join(QStringLiteral(", ")));
    }
    // The parser says the other failures only in words; these are its (untranslated) ones.
    const QString error = parser.errorText();
    static const QRegularExpression missing(QStringLiteral("^Missing value after '(.*)'\\.$"));
    static const QRegularExpression unexpected(
        QStringLiteral("^Unexpected value after '(.*)'\\.$"));
    if (const QRegularExpressionMatch m = missing.match(error); m.hasMatch())
        return QStringLiteral("option %1 needs a value").arg(Quoted(m.captured(1)));
    if (const QRegularExpressionMatch m = unexpected.match(error); m.hasMatch())
        return QStringLiteral("option %1 takes no value").arg(Quoted(m.captured(1)));
    QString text = error;
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

QString UnexpectedArgumentText(const QString& argument) {
    return QStringLiteral("unexpected argument %1").arg(Quoted(argument));
}
