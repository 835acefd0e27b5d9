/*
 * Tries the candidates in order of preference and passes over the transient ones.
 */
#include "platform/widgets/DialogParent.h"

#include <QApplication>
#include <QWidget>

namespace {

bool IsTransient(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    return type == Qt::Tool || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen;
}

} // namespace

QWidget *DialogParent()
{
    for (QWidget *candidate : {QApplication::activeModalWidget(), QApplication::activeWindow()})
        if (candidate && !IsTransient(candidate))
            return candidate;
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Stricter than the first two choices: only plain Qt::Window types qualify, so a Qt::Dialog is
    // not taken here.
    for (QWidget *window : windows)
        if (window->isVisible() && !IsTransient(window) && window->windowType() == Qt::Window)
            return window;
    return nullptr;
}
