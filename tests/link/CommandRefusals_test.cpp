/*
 * Runs a list of frame commands through the four combinations of connected and reading, and
 * compares each refusal with a fixed table. A second test takes the next step, from a refusal to
 * the text shown for it, which RefusalMessage picks out of CMainTexts. The two tests share no
 * state and can run in any order.
 */
#include "common/MessageTexts.h"
#include "link/CommandRefusals.h"

#include <gtest/gtest.h>

namespace {

using R = Refusal;

// A value left off the end of a row would still compile and be zero-initialised, so give all four
// when adding a command.
struct Case {
    FrameCommand command;
    // Expected refusal for (connected, reading): (no, no), (no, yes), (yes, no), (yes, yes).
    R offIdle, offReading, onIdle, onReading;
};

TEST(CommandRefusals, EveryCommandInEveryLinkState) {
    const Case cases[] = {
        // Commands that need the link: "connect first" wins over "wait for the history".
        {FrameCommand::ReadHistory, R::ConnectFirst, R::ConnectFirst, R::None, R::WaitHistory},
        {FrameCommand::DeleteAll, R::ConnectFirst, R::ConnectFirst, R::None, R::WaitHistory},
        {FrameCommand::DeleteSelected, R::ConnectFirst, R::ConnectFirst, R::None, R::WaitHistory},
        {FrameCommand::SetClock, R::ConnectFirst, R::ConnectFirst, R::None, R::WaitHistory},
        // Refused only during a history download.
        {FrameCommand::Open, R::None, R::WaitHistory, R::None, R::WaitHistory},
        {FrameCommand::Link, R::None, R::WaitHistory, R::None, R::WaitHistory},
        // Never refused.
        {FrameCommand::Save, R::None, R::None, R::None, R::None},
        {FrameCommand::Export, R::None, R::None, R::None, R::None},
        {FrameCommand::Print, R::None, R::None, R::None, R::None},
        {FrameCommand::Exit, R::None, R::None, R::None, R::None},
        {FrameCommand::Help, R::None, R::None, R::None, R::None},
        {FrameCommand::About, R::None, R::None, R::None, R::None},
        {FrameCommand::ConnectionCheck, R::None, R::None, R::None, R::None},
        {FrameCommand::LinkStatus, R::None, R::None, R::None, R::None},
        {FrameCommand::None, R::None, R::None, R::None, R::None},
    };
    for (const Case& c : cases) {
        // Names the row by the command's number when a check fails, since the expectations below
        // read the same for every row.
        SCOPED_TRACE(static_cast<int>(c.command));
        // The two flags are connected, then reading. For ReadHistory, (false, true) must give
        // ConnectFirst and (true, true) WaitHistory.
        EXPECT_EQ(CheckRefusal(c.command, false, false), c.offIdle);
        EXPECT_EQ(CheckRefusal(c.command, false, true), c.offReading);
        EXPECT_EQ(CheckRefusal(c.command, true, false), c.onIdle);
        EXPECT_EQ(CheckRefusal(c.command, true, true), c.onReading);
    }
}

TEST(CommandRefusals, MessageOfEachRefusal) {
    CMainTexts texts;
    // Two different texts, so that mixing up the members would be noticed.
    texts.m_strConnectFirst = "connect";
    texts.m_strWaitHistory = "wait";
    EXPECT_EQ(RefusalMessage(Refusal::ConnectFirst, texts), QByteArray("connect"));
    EXPECT_EQ(RefusalMessage(Refusal::WaitHistory, texts), QByteArray("wait"));
    EXPECT_TRUE(RefusalMessage(Refusal::None, texts).isEmpty());
}

} // namespace
