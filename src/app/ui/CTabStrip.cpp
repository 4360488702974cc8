#include "app/ui/CTabStrip.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {
// Marks the duration of one input event as a user action.
class UserAction {
public:
    explicit UserAction(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~UserAction() { m_flag = m_old; }
    UserAction(const UserAction&) = delete;
    UserAction& operator=(const UserAction&) = delete;

private:
    bool& m_flag;
    bool m_old;
};
} // namespace

CTabStrip::CTabStrip(QWidget* parent) : QTabBar(parent) {
    setObjectName(QStringLiteral("tabStrip"));
    setExpanding(false);
    setDrawBase(true);
    connect(this, &QTabBar::currentChanged, this, &CTabStrip::OnCurrentChanged);
}

void CTabStrip::mousePressEvent(QMouseEvent* event) {
    UserAction user(m_bUserAction);
    QTabBar::mousePressEvent(event);
}

void CTabStrip::keyPressEvent(QKeyEvent* event) {
    UserAction user(m_bUserAction);
    QTabBar::keyPressEvent(event);
}

void CTabStrip::wheelEvent(QWheelEvent* event) {
    UserAction user(m_bUserAction);
    QTabBar::wheelEvent(event);
}

void CTabStrip::tabInserted(int index) {
    QTabBar::tabInserted(index);
    Q_EMIT tabsChanged();
}

void CTabStrip::tabRemoved(int index) {
    QTabBar::tabRemoved(index);
    Q_EMIT tabsChanged();
}

void CTabStrip::OnCurrentChanged(int index) {
    if (m_bUserAction && index >= 0)
        Q_EMIT userSelected(index);
}
