#include "app/ui/CFrameToolBar.h"

#include "app/ui/FrameImages.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QToolBar>
#include <QToolTip>
#include <algorithm>

CFrameToolBar::CFrameToolBar(QMainWindow& window,
                             const std::array<ToolbarPosition, kToolbarPositions>& layout,
                             const CommandActionFactory& newAction)
    : QObject(&window) {
    m_imageList = BuildFrameImageList();

    m_wndToolBar = new QToolBar(&window);
    m_wndToolBar->setObjectName(QStringLiteral("toolBar"));
    m_wndToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_wndToolBar->setIconSize(QSize(kToolbarImageSize, kToolbarImageSize));
    m_wndToolBar->setFloatable(false);
    m_wndToolBar->setAllowedAreas(Qt::TopToolBarArea);
    window.addToolBar(Qt::TopToolBarArea, m_wndToolBar);

    for (const ToolbarPosition& p : layout) {
        if (p.separator) {
            m_toolbarActions.append(m_wndToolBar->addSeparator());
            continue;
        }
        QAction* action = newAction(p.id, QString::fromUtf8(p.label));
        if (p.image >= 0 && p.image < m_imageList.size())
            action->setIcon(m_imageList.at(p.image));
        m_wndToolBar->addAction(action);
        m_toolbarActions.append(action);
        if (p.id == ID_LINK_STATUS) {
            m_linkStatusAction = action;
            m_nLinkImage = p.image;
        }
        if (CommandPrompt(p.id).isEmpty()) {
            // No prompt string: no tool tip either (Qt would show the label).
            if (QWidget* button = m_wndToolBar->widgetForAction(action)) {
                button->installEventFilter(this);
                m_buttonsWithoutPrompt.insert(button);
            }
        }
    }
    SizeButtons();
}

void CFrameToolBar::SizeButtons() {
    QWidget* first = m_wndToolBar->widgetForAction(m_toolbarActions.value(0));
    if (!first)
        return;
    const QSize hint = first->sizeHint();
    const QSize size(std::clamp(hint.width(), kToolbarButtonMinWidth, kToolbarButtonMaxWidth),
                     hint.height());
    for (QAction* action : std::as_const(m_toolbarActions)) {
        if (action->isSeparator())
            continue;
        if (QWidget* button = m_wndToolBar->widgetForAction(action))
            button->setFixedSize(size);
    }
}

void CFrameToolBar::SetLinkImage(int image) {
    if (!m_linkStatusAction || image < 0 || image >= m_imageList.size())
        return;
    m_linkStatusAction->setIcon(m_imageList.at(image));
    m_nLinkImage = image;
}

bool CFrameToolBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && m_buttonsWithoutPrompt.contains(watched)) {
        QToolTip::hideText();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
