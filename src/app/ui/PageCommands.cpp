#include "app/ui/PageCommands.h"

#include "data/ui/CPage1.h"
#include "limits/LimitTexts.h"
#include "print/ui/PrintCommand.h"

#include <optional>

void SendPageMessage(CPage1& page, PrivateMessage message) {
    switch (message) {
    case WM_OPEN_DATA:
        page.OnOpenData();
        break;
    case WM_SAVE_DATA:
        page.OnSaveData();
        break;
    case WM_EXPORT_DATA:
        page.OnExportData();
        break;
    default:
        break;
    }
}

void PrintPage(CPage1& page, const QByteArray& gbkReportTitle, UiLanguage language,
               QWidget* parent) {
    if (const std::optional<limits::LimitSummary> summary = page.LimitSummary()) {
        const QStringList lines = limits::SummaryLines(limits::LoadLimitTexts(language), *summary);
        RunPrintCommand(page.Store(), gbkReportTitle, parent, &lines);
        return;
    }
    RunPrintCommand(page.Store(), gbkReportTitle, parent);
}
