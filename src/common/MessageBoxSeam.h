#pragma once
// The one seam through which every modal message box of the program is shown. The program
// installs a handler that shows a real box; tests install one that records the request and
// answers from a script. UI thread only: worker threads hand their boxes to the UI thread.
#include <QString>
#include <functional>

class QObject;

enum class MsgButtons { Ok, YesNo };
enum class MsgIcon { None, Information, Question, Warning, Stop };
enum class MsgAnswer { Ok, Yes, No };

struct MessageBoxRequest {
    QString text;
    QString caption;
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
    QObject* owner = nullptr; // the window that owns the box; null for an application box
};

using MessageBoxHandler = std::function<MsgAnswer(const MessageBoxRequest&)>;

// Installs a handler and returns the previous one. Without a handler a box is answered with
// Ok (or No for a question) and written to the debug log.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

MsgAnswer ShowMessageBox(const MessageBoxRequest& request);
