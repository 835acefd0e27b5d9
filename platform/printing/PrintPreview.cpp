/*
 * Runs the preview dialog under the first title of the report that is not empty, and prints a
 * report while turning an Exception into a log entry and a message box.
 */
#include "platform/printing/PrintPreview.h"

#include "platform/Exception.h"
#include "platform/log/Logger.h"
#include "platform/printing/PrintPreviewDialog.h"
#include "platform/printing/PrintReport.h"
#include "platform/widgets/Application.h"

#include <QApplication>
#include <QMessageBox>
#include <QPrinter>

int PrintPreview::exec(PrintReport &report, QWidget *parent)
{
    PrintPreviewDialog dialog(report, parent);
    QString title = report.title();
    if (title.isEmpty())
        title = report.reportCaption();
    if (title.isEmpty())
        title = QStringLiteral("Print Preview");
    dialog.setWindowTitle(title);
    return dialog.exec();
}

bool PrintPreview::print(PrintReport &report, QPrinter &printer, QWidget *parent)
{
    try {
        report.print(printer);
        return true;
    } catch (const Exception &e) {
        // Only Exception and types derived from it end here; others pass on to the caller.
        Log().exception(QStringLiteral("Printing"), e);
        QMessageBox::critical(parent, Application::Title(), e.message(), QMessageBox::Ok);
        return false;
    }
}
