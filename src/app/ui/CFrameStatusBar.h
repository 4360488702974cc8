#pragma once
// The status bar of the main window. Pane 0 is the bar's own message area (the command
// prompts); panes 1 to 4 follow: the link pane, exactly as wide as the text it shows, and the
// CAPS, NUM and scroll lock indicators, which follow the key events where the platform carries
// the lock states. Left of the link pane, the pass/fail counts, once they are first shown; in the
// message area, the last team server sync once there was one (a command prompt covers it).
//
// Thread ownership: UI thread only.
#include "app/ui/LockKeys.h"

#include <QByteArray>
#include <QStatusBar>

class QLabel;

class CFrameStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CFrameStatusBar(QWidget* parent = nullptr);
    ~CFrameStatusBar() override;

    // The link pane shows the text (GBK) at exactly its width; an empty text gives width 0.
    void ShowLinkText(const QByteArray& gbkText);
    QLabel* LinkPane() const { return m_linkPane; }

    // Panes 1 to 4: the link pane, CAPS, NUM, scroll lock; null for the others.
    QLabel* IndicatorPane(int pane) const;
    void UpdateLockIndicators(const LockKeyStates& states);
    const LockKeyStates& LockStates() const { return m_lockStates; }

    // The pass/fail counts: the pane is created when first shown.
    void ShowLimitsText(const QString& text);
    void HideLimitsText();
    QLabel* LimitsPane() const { return m_limitsPane; }

    // The last team server sync, left in the bar: the pane is created when first shown.
    void ShowTeamText(const QString& text);
    QLabel* TeamPane() const { return m_teamPane; }

protected:
    // Key events anywhere in the program tell the lock key states.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FitLinkPane();

    QLabel* m_linkPane = nullptr;
    QByteArray m_strLinkPaneText; // the text the link pane shows, GBK
    QLabel* m_capsPane = nullptr;
    QLabel* m_numPane = nullptr;
    QLabel* m_scrollPane = nullptr;
    LockKeyStates m_lockStates;
    QLabel* m_limitsPane = nullptr; // created when first needed
    QLabel* m_teamPane = nullptr;   // created by the first sync
};
