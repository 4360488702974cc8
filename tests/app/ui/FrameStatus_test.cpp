#include "FrameFixture.h"

#include "app/ui/CFrameStatusBar.h"
#include "app/ui/CFrameToolBar.h"
#include "app/ui/LockKeys.h"
#include "link/FrameLayout.h"
#include "text/GbkCodec.h"

#include <QAction>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QToolTip>

namespace {

using FrameStatus = FrameFixture;

int TextWidth(CMainFrame& frame, const QString& text) {
    return frame.statusBar()->fontMetrics().horizontalAdvance(text);
}

TEST_F(FrameStatus, LinkPaneStartsWithPleaseConnectExactlyAsWide) {
    for (const char* value : {"0", "1"}) {
        SCOPED_TRACE(value);
        CMainFrame& frame = Make(value);
        const QString text = gbk::ToUnicode(frame.Texts().m_strPleaseConnect);
        ASSERT_FALSE(text.isEmpty());
        EXPECT_EQ(frame.FrameStatusBar().LinkPane()->text(), text);
        EXPECT_EQ(frame.FrameStatusBar().LinkPane()->width(), TextWidth(frame, text));
        EXPECT_EQ(frame.FrameStatusBar().LinkPane()->width(),
                  frame.FrameStatusBar().LinkPane()->minimumWidth());
        EXPECT_EQ(frame.FrameStatusBar().LinkPane()->width(),
                  frame.FrameStatusBar().LinkPane()->maximumWidth());
    }
    EXPECT_EQ(Make("1").FrameStatusBar().LinkPane()->text(),
              QStringLiteral("please connect the equipment first"));
}

TEST_F(FrameStatus, LinkPaneTakesTheWidthOfEachText) {
    CMainFrame& frame = Make("0");
    frame.resize(900, 500);
    frame.show();
    const QByteArray texts[] = {gbk::FromUtf8("设备已连接"), "Equipment disconnected",
                                gbk::FromUtf8("设备已断开,请检查仪表是否自动关机后重新连接"), "x"};
    for (const QByteArray& t : texts) {
        frame.OnStatusText(t);
        Settle();
        const QString shown = gbk::ToUnicode(t);
        EXPECT_EQ(frame.FrameStatusBar().LinkPane()->text(), shown);
        EXPECT_EQ(frame.FrameStatusBar().LinkPane()->width(), TextWidth(frame, shown))
            << shown.toStdString();
    }
    frame.OnStatusText(QByteArray());
    Settle();
    EXPECT_EQ(frame.FrameStatusBar().LinkPane()->text(), QString());
    EXPECT_EQ(frame.FrameStatusBar().LinkPane()->width(), 0);
}

TEST_F(FrameStatus, LinkPaneFollowsAChangeOfTheStatusBarFont) {
    CMainFrame& frame = Make("1");
    frame.OnStatusText("Equipment connected");
    QFont big = frame.statusBar()->font();
    big.setPointSize(big.pointSize() * 2 + 4);
    frame.statusBar()->setFont(big);
    const int width = TextWidth(frame, QStringLiteral("Equipment connected"));
    EXPECT_EQ(frame.FrameStatusBar().LinkPane()->width(), width);
    EXPECT_EQ(frame.FrameStatusBar().LinkPane()->fontMetrics().horizontalAdvance(
                  frame.FrameStatusBar().LinkPane()->text()),
              width);
}

TEST_F(FrameStatus, PostedStatusTextsAreShownLaterInOrder) {
    CMainFrame& frame = Make("1");
    frame.PostStatusText("first");
    frame.PostStatusText("second one");
    EXPECT_EQ(frame.FrameStatusBar().LinkPane()->text(),
              QStringLiteral("please connect the equipment first"));
    Settle();
    EXPECT_EQ(frame.FrameStatusBar().LinkPane()->text(), QStringLiteral("second one"));
    EXPECT_EQ(frame.FrameStatusBar().LinkPane()->width(),
              TextWidth(frame, QStringLiteral("second one")));
}

TEST_F(FrameStatus, FivePanesInOrder) {
    CMainFrame& frame = Make("1");
    const QList<QLabel*> panes =
        frame.statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(panes.size(), 4); // panes 1 to 4; pane 0 is the status bar's message area
    EXPECT_EQ(frame.FrameStatusBar().IndicatorPane(1), frame.FrameStatusBar().LinkPane());
    // The indicators show their texts ("CAPS", "NUM", "滚动") unless a key is known to be off.
    EXPECT_EQ(frame.FrameStatusBar().IndicatorPane(2)->text(), QStringLiteral("CAPS"));
    EXPECT_EQ(frame.FrameStatusBar().IndicatorPane(3)->text(), QStringLiteral("NUM"));
    EXPECT_EQ(frame.FrameStatusBar().IndicatorPane(4)->text(), QStringLiteral("滚动"));
    EXPECT_EQ(frame.FrameStatusBar().IndicatorPane(0), nullptr);
    EXPECT_EQ(frame.FrameStatusBar().IndicatorPane(5), nullptr);
    // Geometry: the link pane comes first, left of the three indicators.
    frame.resize(900, 500);
    frame.show();
    Settle();
    EXPECT_LT(frame.FrameStatusBar().IndicatorPane(1)->x(),
              frame.FrameStatusBar().IndicatorPane(2)->x());
    EXPECT_LT(frame.FrameStatusBar().IndicatorPane(2)->x(),
              frame.FrameStatusBar().IndicatorPane(3)->x());
    EXPECT_LT(frame.FrameStatusBar().IndicatorPane(3)->x(),
              frame.FrameStatusBar().IndicatorPane(4)->x());
}

TEST_F(FrameStatus, LockIndicatorsShowKnownAndUnknownStates) {
    CMainFrame& frame = Make("0");
    LockKeyStates s;
    s.caps = true;
    s.num = false; // known off: blank
    frame.FrameStatusBar().UpdateLockIndicators(s);
    EXPECT_EQ(frame.FrameStatusBar().IndicatorPane(2)->text(), QStringLiteral("CAPS"));
    EXPECT_TRUE(frame.FrameStatusBar().IndicatorPane(2)->isEnabled());
    EXPECT_EQ(frame.FrameStatusBar().IndicatorPane(3)->text(), QString());
    EXPECT_TRUE(frame.FrameStatusBar().IndicatorPane(3)->isEnabled());
    // Unknown: the text, dimmed.
    EXPECT_EQ(frame.FrameStatusBar().IndicatorPane(4)->text(), QStringLiteral("滚动"));
    EXPECT_FALSE(frame.FrameStatusBar().IndicatorPane(4)->isEnabled());
    // The panes keep their width whatever they show.
    const int width = frame.FrameStatusBar().IndicatorPane(3)->width();
    s.num = true;
    frame.FrameStatusBar().UpdateLockIndicators(s);
    EXPECT_EQ(frame.FrameStatusBar().IndicatorPane(3)->width(), width);
}

TEST_F(FrameStatus, LockStatesFromX11ModifiersAndMerging) {
    const LockKeyStates none = LockKeysFromX11Modifiers(0);
    EXPECT_EQ(none.caps, false);
    EXPECT_EQ(none.num, false);
    EXPECT_FALSE(none.scroll.has_value()); // X11 carries no Scroll Lock modifier
    const LockKeyStates both = LockKeysFromX11Modifiers(0x02 | 0x10 | 0x01 | 0x04);
    EXPECT_EQ(both.caps, true);
    EXPECT_EQ(both.num, true);
    EXPECT_EQ(LockKeysFromX11Modifiers(0x10).caps, false);

    LockKeyStates current;
    current.scroll = true;
    const LockKeyStates merged = MergeLockKeys(current, both);
    EXPECT_EQ(merged.caps, true);
    EXPECT_EQ(merged.num, true);
    EXPECT_EQ(merged.scroll, true); // unknown news keeps what was known
}

TEST_F(FrameStatus, KeyEventsWithoutLockStateChangeNothing) {
    CMainFrame& frame = Make("1");
    const LockKeyStates before = frame.FrameStatusBar().LockStates();
    // The offscreen platform carries no lock state in its key events.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier, 0, 0, 0x02);
    QApplication::sendEvent(frame.statusBar(), &press);
    EXPECT_EQ(frame.FrameStatusBar().LockStates(), before);
}

TEST_F(FrameStatus, CommandPromptsAsStatusTipsAndToolTips) {
    CMainFrame& frame = Make("1");
    for (QAction* a : frame.findChildren<QAction*>()) {
        const int id = a->data().toInt();
        if (a->isSeparator() || id == 0)
            continue;
        SCOPED_TRACE(id);
        EXPECT_EQ(a->statusTip(), PromptStatusText(id));
        if (!CommandPrompt(id).isEmpty()) {
            EXPECT_EQ(a->toolTip(), PromptToolTip(id));
        }
    }
    // Under the mouse the first part shows in pane 0.
    QAction* save = frame.FrameToolBar()->Actions().at(6);
    ASSERT_EQ(save->data().toInt(), 61448);
    save->showStatusText(frame.FrameToolBar()->ToolBar());
    EXPECT_EQ(frame.statusBar()->currentMessage(), QStringLiteral("Save current data"));
    QAction* exitItem = nullptr;
    for (QAction* a : frame.findChildren<QAction*>())
        if (a->data().toInt() == 57665)
            exitItem = a;
    ASSERT_NE(exitItem, nullptr);
    exitItem->showStatusText(&frame);
    EXPECT_EQ(frame.statusBar()->currentMessage(), QStringLiteral("Exit"));
}

TEST_F(FrameStatus, ButtonsWithoutPromptShowNoToolTip) {
    CMainFrame& frame = Make("0");
    frame.show();
    Settle();
    auto tipOf = [&](int position) {
        QWidget* button = frame.FrameToolBar()->ToolBar()->widgetForAction(
            frame.FrameToolBar()->Actions().at(position));
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(button, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // Buttons without a prompt first: a tip once shown takes a while to go away.
    EXPECT_EQ(tipOf(0), QString());                   // 32803 has no prompt
    EXPECT_EQ(tipOf(kLinkStatusPosition), QString()); // 32795 neither
    EXPECT_EQ(tipOf(1), QStringLiteral("删除单项"));  // 32807 has one
    EXPECT_EQ(tipOf(6), QStringLiteral(" Save"));     // 109
    QToolTip::hideText();
}

} // namespace

namespace {

// LinkStatus never shows the connected image while the link pane says the link is down, in
// either language, whichever way the text arrived.
TEST_F(FrameStatus, ThePaneSayingDisconnectedComesWithTheDisconnectedImage) {
    for (const char* value : {"0", "1"}) {
        SCOPED_TRACE(value);
        CMainFrame& frame = Make(value);
        frame.SetLinkImage(LINK_IMAGE_CONNECTED);
        frame.OnStatusText(frame.Texts().m_strConnected);
        EXPECT_EQ(frame.LinkImage(), LINK_IMAGE_CONNECTED);
        frame.OnStatusText(frame.Texts().m_strDisconnected);
        EXPECT_EQ(frame.LinkImage(), LINK_IMAGE_DISCONNECTED);
        // Other texts leave the image as it is.
        frame.SetLinkImage(LINK_IMAGE_CONNECTED);
        frame.OnStatusText(frame.Texts().m_strHistoryFinished);
        EXPECT_EQ(frame.LinkImage(), LINK_IMAGE_CONNECTED);
    }
}

} // namespace
