#pragma once
// The view's tab strip. It tells selection changes made by the user (mouse, keyboard, wheel)
// apart from those caused by the program inserting, removing or selecting tabs, and reports
// every change of its tabs, so that the view can keep the shown page on the highlighted tab.
// UI thread only.
#include <QTabBar>

class CTabStrip : public QTabBar {
    Q_OBJECT
public:
    explicit CTabStrip(QWidget* parent = nullptr);

Q_SIGNALS:
    // The user selected the tab at `index`.
    void userSelected(int index);
    // A tab was inserted or removed; the current index may have moved without currentChanged.
    void tabsChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    void OnCurrentChanged(int index);

    bool m_bUserAction = false;
};
