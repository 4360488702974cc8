#pragma once
// Which commands of the main window are refused, and why. A command that needs the link is
// refused while no meter is connected; some commands are refused while a history download
// runs. The first refusal that applies wins, in that order.
#include "link/FrameLayout.h"

#include <QByteArray>

struct CMainTexts;

enum class Refusal {
    None,
    ConnectFirst, // the command needs the link and no meter is connected
    WaitHistory,  // a history download is in progress
};

struct CommandNeeds {
    bool needsLink = false;
    bool refusedDuringHistory = false;
};

CommandNeeds NeedsOf(FrameCommand command);

Refusal CheckRefusal(FrameCommand command, bool connected, bool readingHistory);

// The message of a refusal (m_strConnectFirst, m_strWaitHistory); empty for Refusal::None.
QByteArray RefusalMessage(Refusal refusal, const CMainTexts& texts);
