#pragma once

#include "platform/printing/PrintReport.h"

#include <QFont>

#include <memory>
#include <optional>

class QTextLayout;

// A report of text entries printed one under another in one font, each wrapped at word
// boundaries (anywhere in a word longer than the page is wide) to the page width, with a thin line
// between entries when they are separated. An entry's line breaks (new line or U+2028) are kept.
// Entries come one at a time from the derived report, so only the entry being printed is held.
class EntryPrintReport : public PrintReport
{
public:
    ~EntryPrintReport() override;

protected:
    EntryPrintReport();

    // Starts over at the first entry.
    virtual void rewind() = 0;
    // The next entry, or nothing after the last.
    [[nodiscard]] virtual std::optional<QString> nextEntry() = 0;
    // The font to print in (a font of the printer, see printFont).
    [[nodiscard]] virtual QFont entryFont() const = 0;
    // The distance between tab stops as a widget on the screen has it (text layout scales it to
    // the printer); 0 for the default.
    [[nodiscard]] virtual double tabStopDistance() const { return 0; }

    void setSeparated(bool separated) { m_separated = separated; }

    void beginPages(QPainter &painter, const QRectF &body) override;
    [[nodiscard]] bool paintPage(QPainter &painter, const QRectF &body) override;
    void endPages() override;

private:
    // Lays out the next entry; false when there is none.
    bool advance();

    bool m_separated = false;
    QFont m_font;
    const QPaintDevice *m_device = nullptr;
    double m_width = 0;
    double m_tabStop = 0;
    std::unique_ptr<QTextLayout> m_layout; // the entry being printed
    int m_line = 0;                        // its next line
    bool m_firstEntry = true;
};
