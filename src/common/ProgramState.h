#pragma once
// The state shared by the whole program, the read modes, the private message numbers and
// the timer ids of the main window.
//
// Thread ownership: every global here is touched only on the UI thread, except g_bConnected,
// which the discovery worker polls (hence atomic).
//
// Who writes the link state: the meter session (src/session) and the parts it owns. Its link
// controller writes g_bConnected and g_bLinkBusy and empties g_strReceived through its reply
// assembler (the only way to empty it); its reply parser counts g_nRecordCount up; the session's
// commands set g_nReadMode and g_nRecordCount. Besides the session only the text data page's
// file commands (Open replaces the list) set g_nReadMode and g_nRecordCount.
#include <QByteArray>
#include <atomic>

// Private messages. A "post" is a queued call handled in order on the UI thread after the
// poster returns; the numbers are kept so that the code reads like the protocol it implements.
enum PrivateMessage : unsigned {
    PM_WM_USER = 0x400,
    WM_SERIAL_BYTE = PM_WM_USER + 7,    // 0x407, to the link controller
    WM_SEND_COMMAND = PM_WM_USER + 101, // 0x465, to the link controller
    WM_STATUS_TEXT = PM_WM_USER + 102,  // 0x466, to the main window
    WM_REPLY_READY = PM_WM_USER + 104,  // 0x468, to the text data page
    WM_SAVE_DATA = PM_WM_USER + 105,    // 0x469, to the text data page
    WM_PLOT_DATA = PM_WM_USER + 105,    // 0x469, to the graphic data page
    WM_OPEN_DATA = PM_WM_USER + 107,    // 0x46B, to the text data page
    WM_CLEAR_CHART = PM_WM_USER + 107,  // 0x46B, to the graphic data page
    WM_EXPORT_DATA = PM_WM_USER + 200,  // 0x4C8, to the text data page
};

// What the next text replies are (g_nReadMode).
enum ReadMode : int {
    READ_REALTIME = 0,
    READ_HISTORY = 1,
    READ_CLOCK = 4,
    READ_IDLE = 99,
};

// Timers of the main window and the view.
constexpr int IDT_WATCHDOG = 2;
constexpr int IDT_LINK_DEBOUNCE = 4;
constexpr int IDT_PAGE_CREATION = 1;
constexpr int kWatchdogPeriodMs = 10000;
constexpr int kWatchdogLimitTicks = 18;
constexpr int kLinkDebounceMs = 1000;
constexpr int kPageCreationDelayMs = 500;

// LinkStatus toolbar images.
constexpr int LINK_IMAGE_UNKNOWN = 15;
constexpr int LINK_IMAGE_CONNECTED = 17;
constexpr int LINK_IMAGE_DISCONNECTED = 18;

extern QByteArray g_strReceived;       // bytes of the reply being assembled (GBK)
extern std::atomic<bool> g_bConnected; // a meter answered the probe
extern bool g_bLinkBusy;               // Link was accepted less than a second ago
extern int g_nReadMode;                // ReadMode
extern int g_nRecordCount;             // record rows in the text data page's list
extern bool g_bParaFileShown;          // the text page shows a system parameter file
extern bool g_bFirstShow;              // the main window has not been shown yet
