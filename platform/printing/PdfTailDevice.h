#pragma once

#include <QByteArray>
#include <QIODevice>

// What Qt's PDF writer makes, passed on to a file as it comes, except the end of the document:
// from holdTail() on (after the last page but one) the bytes are kept until finish() mends the
// ToUnicode maps in them (PdfUnicodeMaps) and writes them. Qt's writer puts the fonts and their
// maps after the pages, so a document of any number of pages is made with the memory of a page and
// its fonts. Write-only.
class PdfTailDevice final : public QIODevice
{
public:
    explicit PdfTailDevice(QIODevice &target);

    void holdTail() { m_holding = true; }
    // Mends and writes what was held; false when writing to the target failed, now or before
    // (errorString() gives the target's reason).
    [[nodiscard]] bool finish();
    [[nodiscard]] bool failed() const { return m_failed; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    QIODevice &m_target;
    bool m_holding = false;
    bool m_failed = false;
    QByteArray m_tail;
};
