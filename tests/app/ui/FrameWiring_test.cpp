// The main window's own wiring, without the tabbed view and the pages: its link controller, the
// link effects it shows, and the real hooks when no page exists yet (the pages come half a
// second after the window).
#include "FrameFixture.h"

#include "app/ui/CFrameStatusBar.h"
#include "link/CLinkController.h"
#include "session/CMeterSession.h"
#include "text/GbkCodec.h"

#include <QLabel>
#include <QSignalSpy>

namespace {

class FrameWiring : public FrameFixture {
protected:
    // A window with its real hooks (FrameFixture::Make replaces them by recorders).
    CMainFrame& MakeWired(const char* language) {
        CMainFrame& frame = Make(language);
        frame.SetHooks(frame.DefaultHooks());
        return frame;
    }
};

TEST_F(FrameWiring, TheWindowOwnsItsSessionAndStartsWithTheRealHooks) {
    auto frame = std::make_unique<CMainFrame>(nullptr, Recorders());
    CLinkController* link = frame->LinkController();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link, &frame->Session().Link());
    EXPECT_EQ(link->parent(), &frame->Session());
    EXPECT_EQ(frame->Session().parent(), frame.get());
    const CMainFrame::Hooks& h = frame->GetHooks();
    EXPECT_TRUE(h.readHistory && h.deleteAll && h.deleteSelected && h.link && h.isReadingHistory &&
                h.print && h.pageMessage);
    EXPECT_FALSE(h.isReadingHistory());
    link->SetReadingHistory(true);
    EXPECT_TRUE(frame->GetHooks().isReadingHistory());
    link->SetReadingHistory(false);
    QPointer<CLinkController> watched(link);
    frame.reset();
    EXPECT_TRUE(watched.isNull());
}

TEST_F(FrameWiring, LinkEffectsReachTheToolbarAndTheStatusPane) {
    CMainFrame& frame = MakeWired("1");
    ILinkView& view = frame.Session();
    QSignalSpy shown(&frame, &CMainFrame::StatusTextShown);
    view.SetLinkImage(LINK_IMAGE_CONNECTED);
    EXPECT_EQ(frame.LinkImage(), LINK_IMAGE_CONNECTED);
    view.ShowStatusText(frame.Texts().m_strConnected);
    EXPECT_EQ(frame.FrameStatusBar().LinkPane()->text(), QStringLiteral("Equipment connected"));
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).toByteArray(), frame.Texts().m_strConnected);
    EXPECT_EQ(view.MessageBoxOwner(), &frame);
}

TEST_F(FrameWiring, WithoutPagesRepliesAreDroppedAndCommandsTouchOnlyTheLinkState) {
    CMainFrame& frame = MakeWired("1");
    // Replies before the text data page exists go nowhere.
    ILinkView& view = frame.Session();
    view.HandOverReply("stray$");
    view.ReplyReady();
    EXPECT_EQ(frame.Session().Parser().Pending(), 0u);

    g_bConnected = true;
    frame.OnReadHistory();
    EXPECT_TRUE(frame.LinkController()->ReadingHistory());
    EXPECT_EQ(g_nReadMode, READ_HISTORY);
    EXPECT_EQ(g_nRecordCount, 0);
    frame.LinkController()->SetReadingHistory(false);

    // An empty list: nothing to delete, whichever delete.
    frame.OnDeleteAll();
    frame.OnDeleteSelected();
    ASSERT_EQ(m_boxes.size(), 2u);
    for (const MessageBoxRequest& box : m_boxes)
        EXPECT_EQ(box.text, gbk::ToUnicode(frame.Texts().m_strNothingToDelete));
    EXPECT_EQ(g_nReadMode, READ_IDLE);

    // A record count without a list (no current row): the user is asked to select one.
    g_nRecordCount = 3;
    frame.OnDeleteSelected();
    EXPECT_EQ(m_boxes.back().text, gbk::ToUnicode(frame.Texts().m_strSelectItem));
    g_nRecordCount = 0;

    frame.OnPrint();
    frame.OnSave();
    Settle();
    EXPECT_TRUE(m_dialogs.empty());
}

TEST_F(FrameWiring, TheClockResultEndsTheCommandOnSuccessAndOpensTheDialogAgainOtherwise) {
    CMainFrame& frame = MakeWired("1");
    g_bConnected = true;
    g_nReadMode = READ_CLOCK;
    frame.OnClockResult(gbk::FromUtf8("设置失败$"));
    EXPECT_EQ(m_dialogs, std::vector<std::string>{"CDialogSetTime"});
    EXPECT_EQ(g_nReadMode, READ_CLOCK);
    frame.OnClockResult("E"); // the deletion confirmation holds no success either
    EXPECT_EQ(m_dialogs.size(), 2u);
    frame.OnClockResult(gbk::FromUtf8("设置成功$"));
    EXPECT_EQ(m_dialogs.size(), 2u);
    EXPECT_EQ(g_nReadMode, READ_IDLE);

    // Refused when the link is gone: no dialog, the refusal's box.
    g_bConnected = false;
    g_nReadMode = READ_CLOCK;
    frame.OnClockResult(gbk::FromUtf8("设置失败$"));
    EXPECT_EQ(m_dialogs.size(), 2u);
    EXPECT_EQ(m_boxes.back().text, QStringLiteral("Please connect first"));
}

} // namespace
