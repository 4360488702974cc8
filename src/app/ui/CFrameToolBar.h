#pragma once
// The toolbar of the main window: the buttons of a layout with their labels under their images
// (the image list of FrameImages), all of one size, and the LinkStatus button whose picture
// shows the link state. A button whose command has no prompt shows no tool tip either.
//
// Thread ownership: UI thread only.
#include "app/ui/CommandAction.h"
#include "link/FrameLayout.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QSet>
#include <array>

class QAction;
class QMainWindow;
class QToolBar;

class CFrameToolBar : public QObject {
    Q_OBJECT
public:
    // Builds the toolbar of `layout` at the top of `window` (its parent, and this object's);
    // each button is an action of `newAction`.
    CFrameToolBar(QMainWindow& window, const std::array<ToolbarPosition, kToolbarPositions>& layout,
                  const CommandActionFactory& newAction);

    QToolBar* ToolBar() const { return m_wndToolBar; }
    // The positions in order, separators included.
    const QList<QAction*>& Actions() const { return m_toolbarActions; }
    QAction* LinkStatusAction() const { return m_linkStatusAction; }
    const QList<QIcon>& ImageList() const { return m_imageList; }

    // The picture of the LinkStatus button: an image list index (15 unknown, 17 connected,
    // 18 disconnected). Out-of-range indexes are ignored.
    void SetLinkImage(int image);
    int LinkImage() const { return m_nLinkImage; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Every button takes the size of the first one, its width kept within 65-80 pixels.
    void SizeButtons();

    QToolBar* m_wndToolBar = nullptr;
    QList<QAction*> m_toolbarActions;
    QAction* m_linkStatusAction = nullptr;
    QSet<QObject*> m_buttonsWithoutPrompt;
    QList<QIcon> m_imageList;
    int m_nLinkImage = -1;
};
