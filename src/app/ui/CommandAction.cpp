#include "app/ui/CommandAction.h"

#include "link/FrameLayout.h"

#include <QAction>

QAction* NewCommandAction(int id, const QString& text, QObject* parent, CommandRunner run) {
    auto* action = new QAction(text, parent);
    action->setData(id);
    // The command prompt: the first part in the status bar, the second as tool tip.
    const QString prompt = CommandPrompt(id);
    if (!prompt.isEmpty()) {
        action->setStatusTip(PromptStatusText(id));
        action->setToolTip(PromptToolTip(id));
    }
    QObject::connect(action, &QAction::triggered, parent, [run = std::move(run), id] { run(id); });
    return action;
}
