#include "common/ProgramState.h"

QByteArray g_strReceived;
std::atomic<bool> g_bConnected{false};
bool g_bLinkBusy = false;
int g_nReadMode = READ_IDLE;
int g_nRecordCount = 0;
bool g_bParaFileShown = false;
bool g_bFirstShow = true;
