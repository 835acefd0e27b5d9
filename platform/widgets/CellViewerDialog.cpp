/*
 * Shows one cell value in a read-only view and lets the user copy or save it. Each constructor
 * keeps the value untouched in m_text or m_bytes, calls build() before using any widget, then
 * prepares a display form and passes it to showText(). That form goes into the view in parts, the
 * first at once and the others from a zero-interval timer that stops itself. Copying and saving
 * read the kept value and never the view, so they are unaffected by split lines, a shortened dump
 * or loading still under way.
 */
#include "platform/widgets/CellViewerDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

CellViewerDialog::CellViewerDialog(const QString &title, const QString &text, QWidget *parent)
    : QDialog(parent)
    , m_text(text)
{
    build(title);
    const QLocale locale;
    // Null is told apart from empty: an empty text goes on and is reported as 0 characters, 1
    // line.
    if (text.isNull()) {
        m_note->setText(QStringLiteral("The value is null."));
        return;
    }
    const qlonglong lines = text.count(QLatin1Char('\n')) + 1;
    QString note = QStringLiteral("%1 characters, %2 %3")
                       .arg(locale.toString(static_cast<qlonglong>(text.size())), locale.toString(lines),
                            lines == 1 ? QStringLiteral("line") : QStringLiteral("lines"));
    // The view lays out a whole line before it shows any of it: a line of megabytes would keep
    // the window waiting. Such lines are shown in pieces.
    QString shown;
    qsizetype start = 0;
    bool broken = false;
    // The bound is inclusive so that the empty line after a final line break gets its pass too;
    // start then becomes size + 1 and the loop ends.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        // Nothing is copied until the first overlong line turns up; then all the text before it is
        // taken over as it stands. Without such a line, shown stays empty and the original text is
        // displayed.
        if (end - start > kLineChars && !broken) {
            broken = true;
            shown.reserve(text.size() + text.size() / kLineChars + 1);
            shown += QStringView(text).first(start);
        }
        if (broken) {
            // A line of 2,500 characters gives pieces of 1,000, 1,000 and 500 with two added
            // breaks. One of exactly 2,000 gets a single break, since none is added after the last
            // piece.
            for (qsizetype piece = start; piece < end; piece += kLineChars) {
                shown += QStringView(text).sliced(piece, std::min(kLineChars, end - piece));
                if (piece + kLineChars < end)
                    shown += QLatin1Char('\n');
            }
            // Puts back the text's own line break, which end points at; the last line has none.
            if (end < text.size())
                shown += QLatin1Char('\n');
        }
        start = end + 1;
    }
    if (broken)
        note += QStringLiteral(
                    "; lines longer than %1 characters are shown in pieces, Copy and Save As keep them whole")
                    .arg(locale.toString(static_cast<qlonglong>(kLineChars)));
    m_note->setText(note + QLatin1Char('.'));
    showText(broken ? shown : text);
}

CellViewerDialog::CellViewerDialog(const QString &title, const QByteArray &bytes, QWidget *parent)
    : QDialog(parent)
    , m_binary(true)
    , m_bytes(bytes)
{
    build(title);
    // The columns of the dump line up only in a fixed-pitch font.
    m_view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QLocale locale;
    QString note =
        QStringLiteral("BLOB of %1 bytes").arg(locale.toString(static_cast<qlonglong>(bytes.size())));
    if (bytes.size() > kDumpBytes)
        note += QStringLiteral("; the dump shows the first %1 bytes, Copy and Save As take all of them")
                    .arg(locale.toString(static_cast<qlonglong>(kDumpBytes)));
    m_note->setText(note + QLatin1Char('.'));
    showText(hexDump(bytes, kDumpBytes));
}

void CellViewerDialog::build(const QString &title)
{
    setObjectName(QStringLiteral("CellViewerDialog"));
    setWindowTitle(title);
    m_view = new QPlainTextEdit(this);
    m_view->setObjectName(QStringLiteral("CellViewerText"));
    m_view->setReadOnly(true);
    // Read-only, yet the caret moves and the text can be selected from the keyboard.
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_view->setUndoRedoEnabled(false);
    // With an interval of zero the timer fires once the pending events are handled, so input and
    // painting get their turn between parts.
    m_loadTimer.setInterval(0);
    connect(&m_loadTimer, &QTimer::timeout, this, &CellViewerDialog::loadMore);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("CellViewerNote"));
    m_note->setWordWrap(true);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *copy = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("CellViewerCopy"));
    QPushButton *save = buttons->addButton(QStringLiteral("&Save As..."), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("CellViewerSave"));
    QPushButton *close = buttons->addButton(QDialogButtonBox::Close);
    close->setDefault(true);
    // A focused auto-default button would take over Enter from Close.
    for (QPushButton *button : {copy, save})
        button->setAutoDefault(false);
    connect(copy, &QPushButton::clicked, this, [this] { copyValue(); });
    connect(save, &QPushButton::clicked, this, [this] { saveAs(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_note);
    layout->addWidget(buttons);
    resize(720, 480);
    m_view->setFocus();
}

void CellViewerDialog::showText(const QString &text)
{
    m_pending = text;
    m_loaded = 0;
    loadMore();
    // When everything fitted into the first part, loadMore() has already cleared m_pending and
    // zeroed m_loaded, so this compares 0 with 0 and the timer stays off.
    if (m_loaded < m_pending.size())
        m_loadTimer.start();
}

void CellViewerDialog::loadMore()
{
    // Whole lines at a time, so that the view lays out each line once.
    qsizetype end = std::min(m_pending.size(), m_loaded + kLoadChars);
    // Moves the cut back to just after the last line break in this part. If the part has no break,
    // the cut stays at the size limit, so each call still advances.
    if (end < m_pending.size())
        if (const qsizetype lineEnd = m_pending.lastIndexOf(QLatin1Char('\n'), end - 1); lineEnd >= m_loaded)
            end = lineEnd + 1;
    const QString part = m_pending.sliced(m_loaded, end - m_loaded);
    if (m_loaded == 0) {
        m_view->setPlainText(part);
    } else {
        // A cursor of its own is used because inserting through the view's cursor would replace
        // whatever the user has selected.
        QTextCursor cursor(m_view->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(part);
    }
    m_loaded = end;
    // Resetting both members releases the display copy and leaves the state ready for another
    // showText(), whose first part must find m_loaded at 0.
    if (m_loaded >= m_pending.size()) {
        m_loadTimer.stop();
        m_pending.clear();
        m_loaded = 0;
    }
}

QString CellViewerDialog::note() const
{
    return m_note->text();
}

void CellViewerDialog::copyValue() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    if (!m_binary) {
        clipboard->setText(m_text);
        return;
    }
    auto *mime = new QMimeData;
    mime->setText(QStringLiteral("0x") + QString::fromLatin1(m_bytes.toHex()));
    mime->setData(QStringLiteral("application/octet-stream"), m_bytes);
    // The clipboard takes ownership of mime, so it is not deleted here.
    clipboard->setMimeData(mime);
}

bool CellViewerDialog::saveTo(const QString &path)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // open or write leaves an existing file as it was.
    QSaveFile file(path);
    const QByteArray data = m_binary ? m_bytes : m_text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        m_note->setText(QStringLiteral("Could not save to %1: %2").arg(path, file.errorString()));
        return false;
    }
    m_note->setText(QStringLiteral("Saved to %1.").arg(path));
    return true;
}

void CellViewerDialog::saveAs()
{
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save Value As"), QString(),
        m_binary ? QStringLiteral("All files (*)") : QStringLiteral("Text files (*.txt);;All files (*)"));
    // The path is empty when the user cancels.
    if (!path.isEmpty())
        saveTo(path);
}

QString CellViewerDialog::hexDump(const QByteArray &data, qsizetype limit)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const qsizetype size = std::min(data.size(), limit);
    QString dump;
    // A full line takes 77 characters: 10 for the offset and its gap, 48 for the bytes, 1 for the
    // middle gap, 1 before the text, 16 of text and the line break.
    dump.reserve((size / 16 + 1) * 78);
    for (qsizetype offset = 0; offset < size; offset += 16) {
        const qsizetype count = std::min<qsizetype>(16, size - offset);
        dump += QStringLiteral("%1  ").arg(offset, 8, 16, QLatin1Char('0')).toUpper();
        for (qsizetype i = 0; i < 16; ++i) {
            if (i == 8)
                dump += QLatin1Char(' ');
            if (i < count) {
                // Plain char may be signed; without the cast, a byte such as 0x89 could be
                // negative and index outside kDigits.
                const auto byte = static_cast<unsigned char>(data[offset + i]);
                dump += QLatin1Char(kDigits[byte >> 4]);
                dump += QLatin1Char(kDigits[byte & 0xF]);
                dump += QLatin1Char(' ');
            } else {
                // Padding keeps the text column aligned on a short last line: 20 bytes leave 4 on
                // the second line and 12 blanks here.
                dump += QStringLiteral("   ");
            }
        }
        dump += QLatin1Char(' ');
        for (qsizetype i = 0; i < count; ++i) {
            const auto byte = static_cast<unsigned char>(data[offset + i]);
            dump += byte >= 0x20 && byte < 0x7F ? QLatin1Char(static_cast<char>(byte)) : QLatin1Char('.');
        }
        dump += QLatin1Char('\n');
    }
    // Drops the final line break, which would show as an empty last line; empty data gives an
    // empty dump.
    if (!dump.isEmpty())
        dump.chop(1);
    return dump;
}
