#pragma once
// The pass/fail limits as the main window applies them: the text data page is judged by the
// profile the store has chosen (or not at all), and its counts show in the status bar's limits
// pane while its rows are judged.
//
// Thread ownership: UI thread only.
#include "common/UiLanguage.h"
#include "limits/LimitProfile.h"

#include <QObject>
#include <QPointer>
#include <optional>

class CFrameStatusBar;
class CPage1;
namespace limits {
class IProfileStore;
}

class CFrameLimits : public QObject {
    Q_OBJECT
public:
    // statusBar must outlive this object.
    CFrameLimits(UiLanguage language, CFrameStatusBar& statusBar, QObject* parent = nullptr);

    // The store keeps the user profiles and the chosen one (not owned; null: only the built-in
    // profiles, none chosen). Setting it applies its chosen profile.
    void SetStore(limits::IProfileStore* store);
    limits::IProfileStore* Store() const { return m_pProfileStore; }
    // The chosen profile, built-in ones included; nothing when none is chosen.
    std::optional<limits::LimitProfile> Chosen() const;

    // The text data page from now on: judged by the chosen profile, its counts in the pane.
    void Attach(CPage1& page);
    // Judges the page by the store's chosen profile, or not at all.
    void Apply();

private:
    void UpdatePane();

    UiLanguage m_language;
    CFrameStatusBar& m_statusBar;
    QPointer<CPage1> m_pTextPage;
    limits::IProfileStore* m_pProfileStore = nullptr;
};
