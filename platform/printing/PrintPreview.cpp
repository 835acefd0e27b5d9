#include "platform/printing/PrintPreview.h"

#include "platform/Exception.h"
#include "platform/log/Logger.h"
#include "platform/printing/PrintReport.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/PrintEngineLook.h"

#include <QApplication>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>

int PrintPreview::exec(PrintReport &report, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(PrintReport::pageLayout());
    printer.setDocName(report.reportCaption());
    printer.setCreator(report.creator());
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    PrintEngineLook::instance().applyTo(&dialog);
    QString title = report.title();
    if (title.isEmpty())
        title = report.reportCaption();
    if (title.isEmpty())
        title = QStringLiteral("Print Preview");
    dialog.setWindowTitle(title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&report, &dialog](QPrinter *target) { print(report, *target, &dialog); });
    return dialog.exec();
}

bool PrintPreview::print(PrintReport &report, QPrinter &printer, QWidget *parent)
{
    try {
        report.print(printer);
        return true;
    } catch (const Exception &e) {
        Log().exception(QStringLiteral("Printing"), e);
        QMessageBox::critical(parent, Application::Title(), e.message(), QMessageBox::Ok);
        return false;
    }
}
