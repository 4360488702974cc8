#pragma once
// The test report: the record list printed as a table under a centred title and a rule, across
// as many pages as it needs. It drives one CPrintEngine and holds the engine's font slots.
//
// UI thread only; one report per job.
#include "data/TableSource.h"

#include <QByteArray>
#include <QStringList>

class CPrintEngine;
class QPrinter;
class QWidget;

class CPrintReport {
public:
    explicit CPrintReport(CPrintEngine& engine);

    // The whole report: the print dialog, then page set-up, title (GBK), rule and the list as a
    // table with its header row. -1 when the user cancelled the dialog (nothing is printed),
    // otherwise 0, also when the printer refused the document or a page.
    // `summaryLines`: lines printed after the table (the pass/fail summary, its title first, in
    // bold), after one empty line; null or empty for none, and the report is as without them.
    int Print(const ITableSource& list, const QByteArray& gbkTitle, QWidget* parent,
              const QStringList* summaryLines = nullptr);
    // The same report on a printer chosen elsewhere (the print preview's). -1 when the printer
    // cannot be used.
    int PrintOn(QPrinter& printer, const ITableSource& list, const QByteArray& gbkTitle,
                const QStringList* summaryLines = nullptr);
    // Prints a list as a table: optionally the header row in bold, then every row.
    void PrintListControl(const ITableSource& list, bool bWithHeader);

private:
    void SetUpAndPrint(const ITableSource& list, const QByteArray& gbkTitle,
                       const QStringList* summaryLines);
    void PrintSummary(const QStringList& lines);
    void SetUpPage();

    CPrintEngine& m_engine;
    int m_nSmallFont = -1; // table header and rows
    int m_nLargeFont = -1; // title line and empty lines
};
