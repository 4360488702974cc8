/*
 * Runs the poppler command-line tools on a finished PDF and turns their output into values the
 * tests can compare. One helper starts each tool and reports failure as a null byte array, which
 * callers must tell apart from empty output. Word boxes come from parsing the tool's markup,
 * document fields from lines of text, and page images from a temporary PNG. Pages count from 0
 * here.
 */
#include "PdfProbe.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace pdfprobe {
namespace {

// Runs a tool to its end; its standard output, or a null array on failure.
QByteArray Run(const QString& program, const QStringList& args, QString* error = nullptr) {
    QProcess process;
    process.start(program, args);
    // Any of these counts as failure: a tool that does not start within 30 seconds or finish
    // within two minutes, a crash, or a nonzero exit code.
    if (!process.waitForStarted(30000) || !process.waitForFinished(120000) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = program + ": " + process.errorString() + " " +
                     QString::fromLocal8Bit(process.readAllStandardError());
        return QByteArray();
    }
    QByteArray out = process.readAllStandardOutput();
    // Null means failure, so a successful run that printed nothing must return an empty but
    // non-null array. RenderPage() depends on this, since its tool writes to a file.
    if (out.isNull())
        out = QByteArray("");
    return out;
}

double Attr(const QXmlStreamReader& xml, const char* name) {
    // A missing or malformed attribute reads as 0.
    return xml.attributes().value(QLatin1String(name)).toDouble();
}

} // namespace

bool ToolsAvailable() {
    return !QStandardPaths::findExecutable("pdftotext").isEmpty();
}

Document ReadWords(const QString& pdfPath) {
    Document doc;
    const QByteArray html = Run("pdftotext", {"-bbox", "-enc", "UTF-8", pdfPath, "-"}, &doc.error);
    if (html.isNull())
        return doc;
    QXmlStreamReader xml(html);
    // Starts at -1 so that the first page element makes it 0; the page count is then the last
    // index plus one.
    int page = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
            if (page == 0) {
                doc.pageWidth = Attr(xml, "width");
                doc.pageHeight = Attr(xml, "height");
            }
        } else if (xml.name() == QLatin1String("word")) {
            Word w;
            w.page = page;
            w.xMin = Attr(xml, "xMin");
            w.yMin = Attr(xml, "yMin");
            w.xMax = Attr(xml, "xMax");
            w.yMax = Attr(xml, "yMax");
            // Reading the text moves the reader on to the end tag, so the box attributes must be
            // fetched first.
            w.text = xml.readElementText();
            doc.words.push_back(w);
        }
    }
    // Words parsed before the error stay in the list, but `ok` remains false.
    if (xml.hasError()) {
        doc.error = "pdftotext output: " + xml.errorString();
        return doc;
    }
    doc.pageCount = page + 1;
    doc.ok = true;
    return doc;
}

QString Info(const QString& pdfPath, const QString& field) {
    const QString out = QString::fromUtf8(Run("pdfinfo", {"-enc", "UTF-8", pdfPath}));
    for (const QString& line : out.split('\n')) {
        // The colon is part of the match, so "Page" does not pick up the "Pages:" line.
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed();
    }
    return QString();
}

QImage RenderPage(const QString& pdfPath, int page, int dpi) {
    QTemporaryDir dir;
    if (!dir.isValid())
        return QImage();
    const QString prefix = dir.filePath("page");
    // The tool numbers pages from 1.
    const QString number = QString::number(page + 1);
    if (Run("pdftoppm", {"-gray", "-png", "-singlefile", "-r", QString::number(dpi), "-f", number,
                         "-l", number, pdfPath, prefix})
            .isNull())
        return QImage();
    // With -singlefile the name has no page number. The image is loaded before the temporary
    // directory is removed on return.
    return QImage(prefix + ".png");
}

} // namespace pdfprobe
