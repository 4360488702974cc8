#pragma once
// The results library as the main window uses it: it opens the library (a library that cannot
// be opened is told in the status bar, and the delete commands then refuse with the reason),
// tells the recorder's write failures in the status bar, runs the library window (one, shown
// again when open) and shows library records in the text data page as a history list.
//
// Thread ownership: UI thread only.
#include "base/Outcome.h"
#include "common/UiLanguage.h"
#include "library/ResultsLibrary.h"
#include "library/ui/CLibraryWindow.h"
#include "limits/LimitProfile.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <span>

class QStatusBar;
class QWidget;

namespace library {

class CLibraryRecorder;

class CLibraryWiring : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // A history download is in progress (records are not shown from the library then).
        std::function<bool()> isReadingHistory;
        // The text data page lists these records as a history list; false when it cannot (it
        // does not exist yet).
        std::function<bool(std::span<const LibraryRecord>)> showAsHistory;
        // The chosen limit profile, for the library window's filter.
        std::function<std::optional<limits::LimitProfile>()> currentProfile;
        // A box of the main window (OK).
        std::function<void(const QString& text)> box;
    };

    // statusBar and windowParent (the library window's parent, the main window) must outlive
    // the wiring.
    CLibraryWiring(UiLanguage language, QStatusBar& statusBar, QWidget& windowParent, Hooks hooks,
                   QObject* parent = nullptr);
    ~CLibraryWiring() override;

    CResultsLibrary& Library() { return m_library; }
    // Opens the library file; a failure is told in the status bar (and returned).
    Outcome Open(const QString& path);
    // The recorder that keeps the text page's records in the library: its write failures and
    // recoveries show in the status bar, and the library window refreshes after its writes.
    void Follow(CLibraryRecorder* recorder);

    // The box text (GBK) of a delete refused because the library could not keep the records.
    QByteArray DeleteRefusalText(const Outcome& refusal) const;

    // File menu, "Results library...": the library window, showing everything seen so far.
    void ShowWindow();
    CLibraryWindow* Window() const { return m_window; }
    // Shows these library records in the text data page as a history download would; false
    // (with the reason shown) when refused: during a download, or when they cannot be read.
    bool ShowRecords(std::span<const qint64> ids);

private:
    void ShowStoreFailure(const Outcome& outcome);

    UiLanguage m_language;
    QStatusBar& m_statusBar;
    QWidget& m_windowParent;
    Hooks m_hooks;
    CResultsLibrary m_library;
    CLibraryRecorder* m_recorder = nullptr;
    QPointer<CLibraryWindow> m_window;
};

} // namespace library
