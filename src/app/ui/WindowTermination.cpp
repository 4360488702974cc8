#include "app/ui/WindowTermination.h"

#include "app/ui/CMainFrame.h"
#include "common/TerminationSignals.h"
#include "library/LibraryRecorder.h"

#include <QDebug>

CWindowTermination::CWindowTermination(CMainFrame& frame, std::function<void(int)> exit,
                                       QObject* parent)
    : QObject(parent), m_frame(frame), m_exit(std::move(exit)),
      m_signals(new CTerminationSignals(this)) {
    connect(m_signals, &CTerminationSignals::Terminate, this, &CWindowTermination::OnTerminate);
}

CWindowTermination::~CWindowTermination() = default;

void CWindowTermination::OnTerminate(int signal) {
    if (m_bEnding)
        return; // the first one is being handled
    m_bEnding = true;
    if (library::CLibraryRecorder* recorder = m_frame.Recorder()) {
        if (const Outcome kept = recorder->FlushAll(); !kept)
            qWarning().noquote() << "ending on a signal; records not kept in the results library:"
                                 << recorder->PendingRecords() << kept.Detail();
    }
    if (m_exit)
        m_exit(CTerminationSignals::ExitStatus(signal));
}
