// Message boxes of the same kind look the same wherever the program shows them.
#include "ProgramFixture.h"

namespace e2e {
namespace {

class Boxes : public ProgramFixture {};

TEST_F(Boxes, TheSameTextLooksTheSameFromTheWindowAndFromTheLink) {
    ASSERT_TRUE(Connect());
    m_link->SetReadingHistory(true);
    // The main window refuses Open during a download; the link controller refuses Link.
    m_frame->OnOpen();
    m_frame->OnLink();
    m_link->SetReadingHistory(false);
    ASSERT_EQ(m_boxes.size(), 2u);
    const MessageBoxRequest& fromFrame = m_boxes[0];
    const MessageBoxRequest& fromLink = m_boxes[1];
    EXPECT_EQ(fromFrame.text, gbk::ToUnicode(Texts().m_strWaitHistory));
    EXPECT_EQ(fromLink.text, fromFrame.text);
    EXPECT_EQ(fromLink.caption, fromFrame.caption);
    EXPECT_EQ(fromLink.buttons, fromFrame.buttons);
    EXPECT_EQ(fromLink.icon, fromFrame.icon);
    EXPECT_EQ(fromFrame.icon, MsgIcon::None);

    // The window's questions carry no icon either.
    m_boxes.clear();
    m_answers.push_back(MsgAnswer::No);
    m_frame->OnExit();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(m_boxes[0].icon, MsgIcon::None);
}

} // namespace
} // namespace e2e
