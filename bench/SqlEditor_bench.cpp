// The SQL editor on large texts, side by side with Qt's QPlainTextEdit (the plain text box it
// replaced): opening a 50 MB SQL file (read as File Open reads it, put into the editor, shown and
// painted), and typing into a text whose one line is 5 MB long (each key sent as the window system
// sends it, and the editor painted before the next).

#include "app/SqlTextFile.h"
#include "platform/data/SqlCompletion.h"
#include "platform/widgets/SqlEditor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The figures carry no unit of their own: the same three fields hold seconds for opening and
// milliseconds for typing, and PrintLine() is told which.
struct Figures
{
    double best = 0;
    double median = 0;
    double worst = 0;
};

// Takes its own copy, so sorting leaves the caller's list in the order of measurement. The list
// must not be empty. With an even count the median is the upper of the two middle values: 20 times
// give the element at index 10, the eleventh smallest; 3 times give index 1.
Figures Summary(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2], times.back()};
}

// A file of INSERT statements, one a line, of about the size asked for.
QString WriteScript(const QString &folder, qint64 bytes)
{
    const QString path = folder + QStringLiteral("/editor-bench-%1.sql").arg(bytes);
    // A file left by an earlier run is used again when it is large enough. A missing file has size
    // 0 here and so gets written.
    if (QFileInfo(path).size() >= bytes)
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray chunk;
    qint64 written = 0;
    // The count of written bytes grows only when a chunk of just over 1 MiB goes out, so the file
    // ends up larger than asked for by at most about one chunk.
    for (qint64 row = 0; written < bytes; ++row) {
        // Row 1000, for example, gives (1000, 'customer 3', 'a note of some length for row 1000',
        // 0.25): 1000 % 997 is 3, and 1000 % 1000 is the 0 in front of ".25".
        chunk += "INSERT INTO orders (id, customer, note, amount) VALUES (" + QByteArray::number(row) +
                 ", 'customer " + QByteArray::number(row % 997) + "', 'a note of some length for row " +
                 QByteArray::number(row) + "', " + QByteArray::number(row % 1000) + ".25); -- line\n";
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            written += chunk.size();
            chunk.clear();
        }
    }
    file.write(chunk);
    return path;
}

// One INSERT whose VALUES list makes a single line of about the size asked for.
QString LongLine(qint64 bytes)
{
    QString line = QStringLiteral("INSERT INTO orders (id, note) VALUES ");
    // The size counts UTF-16 units, which equal bytes here because the text is plain ASCII. Each
    // tuple ends in a comma, so one more without a comma must close the list.
    for (qint64 row = 0; line.size() < bytes; ++row)
        line += QStringLiteral("(%1, 'note %1'), ").arg(row);
    line += QStringLiteral("(0, 'last')");
    return line;
}

// Runs the pending events first, then repaints at once instead of queuing an update, so that the
// drawing falls inside the caller's timing. A scroll area draws its content on its viewport, a
// widget of its own, which is therefore repainted by name.
void Paint(QWidget *editor)
{
    QApplication::processEvents();
    editor->repaint();
    if (auto *area = qobject_cast<QAbstractScrollArea *>(editor))
        area->viewport()->repaint();
}

// The clock covers reading the file, creating the editor, filling it and the first paint. The
// result is computed before the editor is destroyed, so tearing down a 50 MB document is not
// counted.
double OpenSeconds(const QString &path, bool scintilla)
{
    QElapsedTimer timer;
    timer.start();
    const QString text = ReadSqlTextFile(path);
    std::unique_ptr<QWidget> editor;
    if (scintilla) {
        auto sql = std::make_unique<SqlEditor>();
        sql->setPlainText(text);
        editor = std::move(sql);
    } else {
        auto plain = std::make_unique<QPlainTextEdit>();
        // Without this the plain editor would wrap long lines to its width, which is extra layout
        // work.
        plain->setLineWrapMode(QPlainTextEdit::NoWrap);
        plain->setPlainText(text);
        editor = std::move(plain);
    }
    editor->resize(760, 560);
    editor->show();
    Paint(editor.get());
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Milliseconds per key: a letter typed at the end of the long line (the case where a name is
// being completed), then at its middle.
std::vector<double> TypingMs(QWidget *editor, const std::function<void(int)> &placeCursor, int keys, int at)
{
    // The cursor is placed once, and the first paint after the move is left out of the times. The
    // letters then follow each other from that offset, as in real typing.
    placeCursor(at);
    Paint(editor);
    std::vector<double> times;
    for (int key = 0; key < keys; ++key) {
        // Cycles through c, u, s, t, so ten keys type "custcustcu".
        const QChar letter = QLatin1Char("cust"[key % 4]);
        QElapsedTimer timer;
        timer.start();
        // Qt numbers its letter keys in alphabetical order: 'u' is 20 past 'a', which gives
        // Qt::Key_U.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (letter.unicode() - 'a'), Qt::NoModifier, letter);
        // sendEvent() returns only after the editor has handled the key; a posted event would
        // leave that work for later.
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (letter.unicode() - 'a'), Qt::NoModifier, letter);
        QApplication::sendEvent(editor, &release);
        Paint(editor);
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return times;
}

// The process's resident memory, in megabytes.
double ResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The row looks like "VmRSS:   204800 kB": the label is cut off, the first word taken and
    // divided by 1024, here giving 200. Without such a file or row the result is 0.
    for (const QByteArray &row : status.readAll().split('\n'))
        if (row.startsWith("VmRSS:"))
            return row.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The verdict compares the median with the goal, so one slow key does not decide it; a median
// equal to the goal is MISSED. A goal of 0 prints no verdict, as for the reference editor.
void PrintLine(const char *what, const Figures &figures, const char *unit, double goal)
{
    std::printf("  %-52s best %9.2f  median %9.2f  worst %9.2f %s   %s\n", what, figures.best, figures.median,
                figures.worst, unit, goal <= 0 ? "" : figures.median < goal ? "ok" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each line as it comes, also into a pipe
    // Must come before QApplication is constructed, because that is when Qt picks its platform
    // plugin. A platform or display chosen in the environment is left alone.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool withPlain = !arguments.contains(QStringLiteral("--no-plain"));
    const qsizetype keysAt = arguments.indexOf(QStringLiteral("--keys"));
    // Index 0 is the program's own name, hence the test for more than 0. A missing or unreadable
    // number becomes 0 and is raised to 1, since Summary() needs at least one time.
    const int keys = keysAt > 0 ? std::max(arguments.value(keysAt + 1).toInt(), 1) : 10;
    const int repetitions = 3;
    // --only open|text|line runs one part (for a profiler)
    const qsizetype onlyAt = arguments.indexOf(QStringLiteral("--only"));
    const QString only = onlyAt > 0 ? arguments.value(onlyAt + 1) : QString();
    // With no part named every part runs; a name that matches none runs nothing.
    const auto runs = [&only](const char *part) { return only.isEmpty() || only == QLatin1String(part); };
    const QString folder = QDir::tempPath() + QStringLiteral("/quillon-bench");
    QDir().mkpath(folder);

    std::printf("SQL editor on large texts (QScintilla) beside QPlainTextEdit, %d runs\n", repetitions);
    const QString script = WriteScript(folder, 50LL * 1024 * 1024);
    if (runs("open"))
        std::printf("\nOpening %s (%.1f MB): read, put in, shown, painted (goal: a few seconds)\n",
                    qPrintable(script), static_cast<double>(QFileInfo(script).size()) / (1024.0 * 1024.0));
    for (const bool scintilla : {true, false}) {
        if (!runs("open") || (!scintilla && !withPlain))
            continue;
        std::vector<double> times;
        for (int run = 0; run < repetitions; ++run)
            times.push_back(OpenSeconds(script, scintilla));
        PrintLine(scintilla ? "SqlEditor" : "QPlainTextEdit (reference)", Summary(times), "s", scintilla ? 5.0 : 0);
    }

    if (runs("text")) {
        SqlEditor editor;
        editor.resize(760, 560);
        editor.show();
        editor.setPlainText(ReadSqlTextFile(script));
        Paint(&editor);
        const auto place = [&editor](int offset) { editor.setCursorOffset(offset); };
        // The offsets are taken from the text the editor holds, not from the file, whose size is
        // in bytes.
        const int size = static_cast<int>(editor.toPlainText().size());
        std::printf("\nTyping into that 50 MB text of ordinary lines, ms per key with painting\n");
        PrintLine("SqlEditor, in the middle of the text", Summary(TypingMs(&editor, place, 20, size / 2)), "ms", 50);
    }

    const QString line = runs("line") ? LongLine(5LL * 1024 * 1024) : QString();
    if (runs("line")) {
        // Taken once the line exists, so that the string itself is not counted as the editor's
        // memory.
        const double residentBefore = ResidentMb();
        std::printf(
            "\nTyping into a text of one %.1f MB line, ms per key with painting (goal: under 50 ms)\n",
            static_cast<double>(line.size()) / (1024.0 * 1024.0));
        SqlEditor editor;
        SqlCompletion completion; // completion on, as in the window: the names of a small catalogue
        std::vector<CatalogueTable> tables;
        // Two of these names, and one of the columns below, begin with the "cust" that TypingMs()
        // types.
        for (const char *name : {"orders", "customer", "customs", "order_lines"})
            tables.push_back(CatalogueTable{{}, {}, QString::fromLatin1(name), CatalogueTable::Type::Table, {}});
        completion.setTables(tables);
        completion.setColumns(tables[0], {QStringLiteral("id"), QStringLiteral("note"), QStringLiteral("customer")});
        if (!arguments.contains(QStringLiteral("--no-completion")))
            editor.setCompletion(&completion);
        editor.resize(760, 560); // within the offscreen screen (800 x 600)
        editor.show();
        editor.setPlainText(line);
        Paint(&editor);
        const auto place = [&editor](int offset) { editor.setCursorOffset(offset); };
        const int size = static_cast<int>(editor.toPlainText().size());
        PrintLine("SqlEditor, at the end of the line", Summary(TypingMs(&editor, place, keys, size)), "ms", 50);
        // The text is already longer by the letters typed at its end, but the offset still comes
        // from the size before them.
        PrintLine("SqlEditor, in the middle of the line", Summary(TypingMs(&editor, place, keys, size / 2)), "ms", 50);
        std::printf(
            "  resident memory with this editor: %.0f MB more than before it (%d text measurements kept)\n",
            ResidentMb() - residentBefore, editor.positionCacheSize());
    }
    if (runs("line") && withPlain) {
        QPlainTextEdit editor;
        editor.setLineWrapMode(QPlainTextEdit::NoWrap);
        editor.resize(760, 560); // within the offscreen screen (800 x 600)
        editor.show();
        editor.setPlainText(line);
        Paint(&editor);
        // textCursor() returns a copy, so the editor's cursor moves only when the changed copy is
        // set back.
        const auto place = [&editor](int offset) {
            QTextCursor cursor = editor.textCursor();
            cursor.setPosition(offset);
            editor.setTextCursor(cursor);
        };
        const int size = static_cast<int>(editor.toPlainText().size());
        PrintLine("QPlainTextEdit (reference), at the end of the line", Summary(TypingMs(&editor, place, 3, size)),
                  "ms", 0);
    }
    return 0;
}
