#include "app/ui/CFrameLimits.h"

#include "app/ui/CFrameStatusBar.h"
#include "data/ui/CPage1.h"
#include "limits/LimitTexts.h"
#include "limits/ProfileChoice.h"

CFrameLimits::CFrameLimits(UiLanguage language, CFrameStatusBar& statusBar, QObject* parent)
    : QObject(parent), m_language(language), m_statusBar(statusBar) {}

void CFrameLimits::SetStore(limits::IProfileStore* store) {
    m_pProfileStore = store;
    Apply();
}

std::optional<limits::LimitProfile> CFrameLimits::Chosen() const {
    return limits::ChosenProfile(m_pProfileStore);
}

void CFrameLimits::Attach(CPage1& page) {
    m_pTextPage = &page;
    connect(&page.Verdicts(), &CRowVerdicts::Changed, this, &CFrameLimits::UpdatePane);
    page.SetLimitProfile(limits::ChosenProfile(m_pProfileStore));
}

void CFrameLimits::Apply() {
    if (CPage1* page = m_pTextPage)
        page->SetLimitProfile(limits::ChosenProfile(m_pProfileStore));
    UpdatePane();
}

void CFrameLimits::UpdatePane() {
    const CRowVerdicts* verdicts = m_pTextPage ? &m_pTextPage->Verdicts() : nullptr;
    if (!verdicts || !verdicts->Active()) {
        m_statusBar.HideLimitsText();
        return;
    }
    m_statusBar.ShowLimitsText(limits::StatusText(limits::LoadLimitTexts(m_language),
                                                  verdicts->Profile()->name, verdicts->Counts()));
}
