#pragma once

#include <QKeySequence>
#include <QString>

class QAction;
class QWidget;

// A command of the main window: an action owned by and added to the window, so that its shortcut
// works whenever the window is active whether or not a button shows it, with its picture from the
// shared image list "MainMenu" (when that list exists). An empty hint leaves the tool tip alone.
QAction *AddWindowCommand(QWidget *window, const char *name, const QString &caption, const QString &hint,
                          const QKeySequence &shortcut, int imageIndex);
