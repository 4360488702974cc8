#include "app/ui/StartupFile.h"

#include "app/ui/CMainFrame.h"
#include "app/ui/CPM3200_ProjectView.h"
#include "data/ui/CPage1.h"
#include "link/FrameLayout.h"

#include <QFileInfo>
#include <QTimer>

void OpenAtStart(CMainFrame& frame, const QString& path) {
    if (path.isEmpty())
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const auto open = [&frame, absolute] {
        if (g_pPage1 == nullptr)
            return;
        // At start nothing is connected or downloading, so the command is never refused and
        // the page takes the path on its next Open.
        g_pPage1->Files().SetPathForNextOpen(absolute);
        frame.OnCommand(ID_FILE_OPEN);
    };
    // The view makes its pages on its page creation timer, shortly after the first show; the
    // file is opened right after (this connection comes after the view's own).
    if (g_pPage1 == nullptr && g_pView != nullptr && g_pView->PageTimer().isActive()) {
        QObject::connect(&g_pView->PageTimer(), &QTimer::timeout, &frame, open,
                         Qt::SingleShotConnection);
        return;
    }
    open();
}
