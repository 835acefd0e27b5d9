#pragma once

class PrintReport;
class QPrinter;
class QWidget;

// The modal print preview of a report (PrintPreviewDialog), from which the user prints through the
// standard print dialog.
class PrintPreview
{
public:
    // Shows the preview of the report, titled with the report's title (its caption when it has
    // none), until the user closes it; returns the dialog's result. Pages are painted as they
    // are looked at.
    static int exec(PrintReport &report, QWidget *parent);
    // Prints the report on the printer. When the printer fails, says why in a message box over
    // parent and returns false; nothing else changes.
    static bool print(PrintReport &report, QPrinter &printer, QWidget *parent);
};
