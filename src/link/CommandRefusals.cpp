#include "link/CommandRefusals.h"

#include "common/MessageTexts.h"

CommandNeeds NeedsOf(FrameCommand command) {
    switch (command) {
    case FrameCommand::ReadHistory:
    case FrameCommand::DeleteAll:
    case FrameCommand::DeleteSelected:
    case FrameCommand::SetClock:
        return {true, true};
    case FrameCommand::Open:
    case FrameCommand::Link:
        return {false, true};
    case FrameCommand::None:
    case FrameCommand::Save:
    case FrameCommand::Export:
    case FrameCommand::Print:
    case FrameCommand::Exit:
    case FrameCommand::LinkStatus:
    case FrameCommand::Help:
    case FrameCommand::About:
    case FrameCommand::ResultsLibrary: // the window refuses its Show during a download itself
    case FrameCommand::ConnectionCheck:
    case FrameCommand::PassFailLimits:
    case FrameCommand::TeamSync: // in the background, beside anything
    case FrameCommand::TeamServer:
        break;
    }
    return {};
}

Refusal CheckRefusal(FrameCommand command, bool connected, bool readingHistory) {
    const CommandNeeds needs = NeedsOf(command);
    if (needs.needsLink && !connected)
        return Refusal::ConnectFirst;
    if (needs.refusedDuringHistory && readingHistory)
        return Refusal::WaitHistory;
    return Refusal::None;
}

QByteArray RefusalMessage(Refusal refusal, const CMainTexts& texts) {
    switch (refusal) {
    case Refusal::ConnectFirst:
        return texts.m_strConnectFirst;
    case Refusal::WaitHistory:
        return texts.m_strWaitHistory;
    case Refusal::None:
        break;
    }
    return {};
}
