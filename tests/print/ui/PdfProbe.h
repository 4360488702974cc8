#pragma once
// Reading back the PDF files the print tests write, with the poppler command-line tools:
// the words with their boxes (pdftotext -bbox), the document information (pdfinfo) and page
// images (pdftoppm).
#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

namespace pdfprobe {

// A word on a page; the box is in PDF points from the top-left corner of the page.
struct Word {
    int page = 0; // from 0
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;
};

struct Document {
    bool ok = false;
    QString error;
    std::vector<Word> words;
    int pageCount = 0;
    double pageWidth = 0, pageHeight = 0; // of the first page, points
};

// True when the tools are installed (pdftotext stands for all of them).
bool ToolsAvailable();

Document ReadWords(const QString& pdfPath);

// A field of pdfinfo, e.g. "Pages" or "Title"; empty when missing.
QString Info(const QString& pdfPath, const QString& field);

// One page (from 0) rendered at dpi dots per inch in grey; a null image on failure.
QImage RenderPage(const QString& pdfPath, int page, int dpi);

// Device units of the report (600 dpi) as PDF points.
inline double DevToPt(double dev) {
    return dev * 72.0 / 600.0;
}

} // namespace pdfprobe
