#pragma once
// The texts of the main window and of the text data page in the four language variants. All
// texts are GBK byte strings; with LANG_UNSET every text is empty.
#include "common/UiLanguage.h"

#include <QByteArray>
#include <array>

struct CMainTexts {
    QByteArray m_strCaption;
    QByteArray m_strAskExit;
    QByteArray m_strConnectFirst;
    QByteArray m_strWaitHistory;
    QByteArray m_strReceivingHistory;
    QByteArray m_strHistoryFinished;
    QByteArray m_strNoData;
    QByteArray m_strAskDeleteAll;
    QByteArray m_strAskDeleteItem;
    QByteArray m_strSelectItem;
    QByteArray m_strNothingToDelete;
    QByteArray m_strDeleted;
    QByteArray m_strPleaseConnect;
    QByteArray m_strConnectFailed;
    QByteArray m_strConnected;
    QByteArray m_strDisconnected;
    QByteArray m_strDisconnectedLong;
    QByteArray m_strTabTextData;
    QByteArray m_strTabRealTime;
    QByteArray m_strTabHistory;
    QByteArray m_strTabSysPara;
    QByteArray m_strTabGraphic;
    QByteArray m_strColNo;
    QByteArray m_strColWavelength;
    QByteArray m_strColLinear;
    QByteArray m_strColLog;
    QByteArray m_strColTestTime;
    QByteArray m_strColDescription;
    QByteArray m_strColWlCal;
    std::array<QByteArray, 8> m_strColRangeCal;
    QByteArray m_strReportTitle;
};

struct CPageTexts {
    QByteArray m_strMsgCaption;
    QByteArray m_strMsgSetOk;
    QByteArray m_strMsgHistoryEnd;
    QByteArray m_strMsgDeleted;
    QByteArray m_strMsgNoData;
};

CMainTexts LoadMainTexts(UiLanguage language);
CPageTexts LoadPageTexts(UiLanguage language);

// The texts of the file commands' own questions and notices (save and export). They follow the
// interface language: Chinese for the Chinese variants, English for the English ones and, so
// that no question is ever blank, also when the language is unset.
struct CFileTexts {
    QByteArray m_strAskReplace;     // "%1" stands for the full path of the existing file
    QByteArray m_strNothingToSave;  // Save with no rows on screen
    QByteArray m_strParamsNotSaved; // Save with system parameters on screen
};

CFileTexts LoadFileTexts(UiLanguage language);
