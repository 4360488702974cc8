#pragma once
// What the link controller needs of the windows: the LinkStatus toolbar image, the link pane of
// the status bar, the text data page that parses the replies, and the owner of its boxes.
//
// Thread ownership: every call comes on the UI thread. ShowStatusText and ReplyReady arrive as
// posts: queued by the controller and made after the handler that posted them has returned, in
// posting order. SetLinkImage and HandOverReply are direct calls.
#include <QByteArray>

class QObject;

class ILinkView {
public:
    virtual ~ILinkView() = default;

    // The image of the LinkStatus toolbar button (LINK_IMAGE_CONNECTED, LINK_IMAGE_DISCONNECTED).
    virtual void SetLinkImage(int image) = 0;
    // WM_STATUS_TEXT: show this GBK text in the link pane (an empty text gives the pane width 0).
    virtual void ShowStatusText(const QByteArray& gbkText) = 0;
    // A copy of one completed reply for the text data page; every reply once, in arrival order.
    // The page keeps it until the matching ReplyReady; it must not spin an event loop here.
    virtual void HandOverReply(const QByteArray& reply) = 0;
    // WM_REPLY_READY, one per reply handed over: the page parses the oldest reply it holds.
    virtual void ReplyReady() = 0;
    // The window that owns the link's message boxes (the main window); may be null.
    virtual QObject* MessageBoxOwner() = 0;
};
