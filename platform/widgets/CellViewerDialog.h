#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QTimer>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// One cell's whole value, however long: a text in a read-only text view (a line of more than
// kLineChars characters in pieces), bytes as a hex dump with offsets and their printable
// characters. A dump of a large value shows its first kDumpBytes (a line of the dump takes about
// five characters per byte) and says so. Copy puts the whole value on the clipboard (a text as it
// is; bytes as "0x" and hex digits, as the grid copies them, with the bytes themselves as
// application/octet-stream); Save As writes it to a file the user picks (a text as UTF-8, bytes as
// they are). Enter and Esc close it.
class CellViewerDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr qsizetype kDumpBytes = 256 * 1024;
    // Longer lines of a text show in pieces of this length (the value itself is not changed).
    static constexpr qsizetype kLineChars = 1'000;
    // The view takes a long text in parts of about this many characters, one per pass of the
    // event loop, so that the dialog shows at once and the window stays responsive.
    static constexpr qsizetype kLoadChars = 256 * 1024;

    // A text value; a null text shows as a null value.
    CellViewerDialog(const QString &title, const QString &text, QWidget *parent = nullptr);
    // A BLOB value.
    CellViewerDialog(const QString &title, const QByteArray &bytes, QWidget *parent = nullptr);

    [[nodiscard]] bool isBinary() const { return m_binary; }
    [[nodiscard]] QPlainTextEdit *view() const { return m_view; }
    // Whether the view has yet to receive the rest of a long text.
    [[nodiscard]] bool isLoading() const { return m_loadTimer.isActive(); }
    // What the dialog says about the value: its size, that only part is shown, or why saving failed.
    [[nodiscard]] QString note() const;

    // Puts the value on the clipboard.
    void copyValue() const;
    // Writes the value to the file at path, replacing it; on failure returns false and shows why.
    bool saveTo(const QString &path);

    // "00000010  89 50 4E 47 0D 0A 1A 0A  00 00 00 0D 49 48 44 52  .PNG........IHDR" for each 16
    // bytes of at most limit bytes of data.
    [[nodiscard]] static QString hexDump(const QByteArray &data, qsizetype limit);

private:
    void build(const QString &title);
    void saveAs();
    // Puts text into the view: the first part now, the rest from the event loop.
    void showText(const QString &text);
    void loadMore();

    bool m_binary = false;
    QString m_text;
    QByteArray m_bytes;
    QPlainTextEdit *m_view = nullptr;
    QLabel *m_note = nullptr;
    QString m_pending; // what the view is yet to receive, from m_loaded
    qsizetype m_loaded = 0;
    QTimer m_loadTimer;
};
