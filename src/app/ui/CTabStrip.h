#pragma once
// The view's tab strip. It tells selection changes made by the user (mouse, keyboard, wheel)
// apart from those caused by the program inserting, removing or selecting tabs: only the
// former switch the pages. UI thread only.
#include <QTabBar>

class CTabStrip : public QTabBar {
    Q_OBJECT
public:
    explicit CTabStrip(QWidget* parent = nullptr);

Q_SIGNALS:
    // The user selected the tab at `index`.
    void userSelected(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void OnCurrentChanged(int index);

    bool m_bUserAction = false;
};
