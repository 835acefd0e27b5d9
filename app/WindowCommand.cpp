/*
 * Builds one QAction with its name, texts, shortcut and picture, and makes it both a child and a
 * listed action of the window.
 */
#include "app/WindowCommand.h"

#include "platform/widgets/ImageList.h"

#include <QAction>
#include <QWidget>

QAction *AddWindowCommand(QWidget *window, const char *name, const QString &caption, const QString &hint,
                          const QKeySequence &shortcut, int imageIndex)
{
    auto *action = new QAction(caption, window);
    action->setObjectName(QLatin1String(name));
    // Without a hint, QAction derives the tool tip from the caption.
    if (!hint.isEmpty())
        action->setToolTip(hint);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    if (const ImageList *images = ImageList::find(QStringLiteral("MainMenu")))
        action->setIcon(images->icon(imageIndex));
    window->addAction(action);
    return action;
}
