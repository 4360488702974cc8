#include "app/ui/CFrameStatusBar.h"

#include "link/FrameLayout.h"
#include "text/GbkCodec.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

CFrameStatusBar::CFrameStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("statusBar"));

    // Pane 0 is the status bar's own message area (command prompts); panes 1 to 4 follow.
    auto newPane = [this](int id) {
        auto* pane = new QLabel(IndicatorText(id), this);
        pane->setObjectName(QStringLiteral("pane%1").arg(id));
        pane->setTextFormat(Qt::PlainText);
        pane->setAlignment(Qt::AlignCenter);
        addPermanentWidget(pane);
        return pane;
    };
    m_linkPane = newPane(ID_INDICATOR_LINK);
    m_linkPane->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_capsPane = newPane(ID_INDICATOR_CAPS);
    m_numPane = newPane(ID_INDICATOR_NUM);
    m_scrollPane = newPane(ID_INDICATOR_SCRL);
    const QFontMetrics metrics = fontMetrics();
    for (QLabel* pane : {m_capsPane, m_numPane, m_scrollPane})
        pane->setFixedWidth(metrics.horizontalAdvance(pane->text()) + 8);
    m_lockStates = QueryLockKeys();
    UpdateLockIndicators(m_lockStates);

    qApp->installEventFilter(this);
}

CFrameStatusBar::~CFrameStatusBar() = default;

void CFrameStatusBar::ShowLinkText(const QByteArray& gbkText) {
    m_strLinkPaneText = gbkText;
    FitLinkPane();
}

void CFrameStatusBar::FitLinkPane() {
    const QString text = gbk::ToUnicode(m_strLinkPaneText);
    m_linkPane->setFixedWidth(fontMetrics().horizontalAdvance(text));
    m_linkPane->setText(text);
}

QLabel* CFrameStatusBar::IndicatorPane(int pane) const {
    switch (pane) {
    case 1:
        return m_linkPane;
    case 2:
        return m_capsPane;
    case 3:
        return m_numPane;
    case 4:
        return m_scrollPane;
    default:
        return nullptr;
    }
}

void CFrameStatusBar::UpdateLockIndicators(const LockKeyStates& states) {
    m_lockStates = states;
    auto show = [](QLabel* pane, int id, const std::optional<bool>& on) {
        // Known on: the text; known off: blank; unknown: the text dimmed.
        const bool known = on.has_value();
        pane->setEnabled(known);
        pane->setText(known && !*on ? QString() : IndicatorText(id));
    };
    show(m_capsPane, ID_INDICATOR_CAPS, states.caps);
    show(m_numPane, ID_INDICATOR_NUM, states.num);
    show(m_scrollPane, ID_INDICATOR_SCRL, states.scroll);
}

void CFrameStatusBar::ShowLimitsText(const QString& text) {
    if (!m_limitsPane) {
        m_limitsPane = new QLabel(this);
        m_limitsPane->setObjectName(QStringLiteral("limitsPane"));
        m_limitsPane->setTextFormat(Qt::PlainText);
        insertPermanentWidget(0, m_limitsPane);
    }
    m_limitsPane->setText(text);
    m_limitsPane->show();
}

void CFrameStatusBar::HideLimitsText() {
    if (m_limitsPane)
        m_limitsPane->hide();
}

void CFrameStatusBar::ShowTeamText(const QString& text) {
    if (!m_teamPane) {
        m_teamPane = new QLabel(this);
        m_teamPane->setObjectName(QStringLiteral("teamPane"));
        m_teamPane->setTextFormat(Qt::PlainText);
        addWidget(m_teamPane);
    }
    m_teamPane->setText(text);
}

bool CFrameStatusBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const LockKeyStates news = LockKeysFromKeyEvent(*static_cast<QKeyEvent*>(event));
        const LockKeyStates merged = MergeLockKeys(m_lockStates, news);
        if (!(merged == m_lockStates))
            UpdateLockIndicators(merged);
    }
    return QStatusBar::eventFilter(watched, event);
}

void CFrameStatusBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange && m_linkPane)
        FitLinkPane(); // the pane stays exactly as wide as its text
    QStatusBar::changeEvent(event);
}
