#include "library/ui/LibraryWiring.h"

#include "library/LibraryRecorder.h"
#include "library/LibraryTexts.h"
#include "text/GbkCodec.h"

#include <QDebug>
#include <QStatusBar>
#include <vector>

namespace library {

CLibraryWiring::CLibraryWiring(UiLanguage language, QStatusBar& statusBar, QWidget& windowParent,
                               Hooks hooks, QObject* parent)
    : QObject(parent), m_language(language), m_statusBar(statusBar), m_windowParent(windowParent),
      m_hooks(std::move(hooks)) {}

CLibraryWiring::~CLibraryWiring() {
    if (m_window)
        delete m_window.data();
}

Outcome CLibraryWiring::Open(const QString& path) {
    const Outcome opened = m_library.Open(path);
    if (!opened) {
        qWarning().noquote() << "results library:" << opened.Detail();
        ShowStoreFailure(opened);
    }
    return opened;
}

void CLibraryWiring::ShowStoreFailure(const Outcome& outcome) {
    m_statusBar.showMessage(
        LoadLibraryTexts(m_language).storeFailed.arg(FailureReason(m_language, outcome)));
}

void CLibraryWiring::Follow(CLibraryRecorder* recorder) {
    m_recorder = recorder;
    if (!recorder)
        return;
    connect(recorder, &CLibraryRecorder::WriteFailed, this, [this](const Outcome& outcome) {
        qWarning().noquote() << "results library:" << outcome.Detail();
        ShowStoreFailure(outcome);
    });
    connect(recorder, &CLibraryRecorder::WriteRecovered, &m_statusBar, &QStatusBar::clearMessage);
    connect(recorder, &CLibraryRecorder::Written, this, [this] {
        if (m_window)
            m_window->Refresh();
    });
}

QByteArray CLibraryWiring::DeleteRefusalText(const Outcome& refusal) const {
    return gbk::FromUnicode(
        LoadLibraryTexts(m_language).refusedDelete.arg(FailureReason(m_language, refusal)));
}

void CLibraryWiring::ShowWindow() {
    if (!m_window) {
        CLibraryWindow::Hooks hooks;
        hooks.currentProfile = [this] {
            return m_hooks.currentProfile ? m_hooks.currentProfile()
                                          : std::optional<limits::LimitProfile>();
        };
        hooks.showInTextPage = [this](std::span<const qint64> ids) { return ShowRecords(ids); };
        m_window = new CLibraryWindow(m_library, m_language, std::move(hooks), &m_windowParent);
    }
    if (m_recorder)
        (void)m_recorder->Flush(); // the window shows everything seen so far
    m_window->Refresh();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

bool CLibraryWiring::ShowRecords(std::span<const qint64> ids) {
    const LibraryTexts texts = LoadLibraryTexts(m_language);
    const auto box = [this](const QString& text) {
        if (m_hooks.box)
            m_hooks.box(text);
    };
    if (m_hooks.isReadingHistory && m_hooks.isReadingHistory()) {
        box(texts.waitHistory);
        return false;
    }
    std::vector<LibraryRecord> records;
    if (const Outcome read = m_library.ReadRecords(ids, &records); !read) {
        box(texts.readFailed.arg(FailureReason(m_language, read)));
        return false;
    }
    return m_hooks.showAsHistory && m_hooks.showAsHistory(records);
}

} // namespace library
