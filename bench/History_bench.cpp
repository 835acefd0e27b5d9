// The History panel with 100,000 statements (a few years of work). Measures, best and median of the
// repetitions:
//   (a) filling the list and showing it (what the window does at start-up);
//   (b) the filter: each key of a typed text narrows the list and repaints it;
//   (c) one more statement executed (the look-up for an equal one, and the append);
//   (d) the layout file that holds them: written, and read back.
// Run: build/bin/History_bench [statements] (offscreen: QT_QPA_PLATFORM=offscreen).

#include "app/MainWindowLayout.h"
#include "app/SqlHistory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRepetitions = 5;

QStringList Statements(int count)
{
    QStringList statements;
    statements.reserve(count);
    for (int i = 0; i < count; ++i)
        statements
            << QStringLiteral(
                   "SELECT o.id, o.note, c.name FROM orders_%1 o JOIN customer c ON c.id = o.customer\n"
                   "WHERE o.created > '2024-%2-01' AND o.total > %3")
                   .arg(i % 700)
                   .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                   .arg(i);
    return statements;
}

void Report(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-52s best %9.1f ms   median %9.1f ms\n", what, ms.front(), ms[ms.size() / 2]);
}

void Measure(const char *what, const std::function<void()> &prepare, const std::function<void()> &run,
             int per = 1)
{
    std::vector<double> ms;
    for (int i = 0; i < kRepetitions; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6 / per);
    }
    Report(what, std::move(ms));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;
    const QStringList statements = Statements(count);
    std::printf("History of %d statements\n", count);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *filter = new QLineEdit(&window);
    auto *list = new QListWidget(&window);
    layout->addWidget(filter);
    layout->addWidget(list);
    window.resize(500, 700);
    SqlHistory history(list, {});
    history.SetFilterField(filter);

    Measure(
        "(a) fill and show",
        [&] {
            window.hide();
            history.SetItems({});
        },
        [&] {
            history.SetItems(statements);
            window.show();
            window.repaint();
            QApplication::processEvents();
        });

    const QString typed = QStringLiteral("orders_42 o");
    Measure(
        "(b) filter: one key of 'orders_42 o', each",
        [&] {
            filter->clear();
            QApplication::processEvents();
        },
        [&] {
            for (qsizetype i = 1; i <= typed.size(); ++i) {
                filter->setText(typed.left(i));
                window.repaint();
            }
        },
        static_cast<int>(typed.size()));
    filter->clear();

    int next = 0;
    Measure(
        "(c) one more statement executed", [] {},
        [&] { history.Add(QStringLiteral("select %1 from a_new_table").arg(next++)); });

    QTemporaryDir folder;
    MainWindowLayout values;
    values.historyItems = statements;
    const QString file = folder.filePath(QStringLiteral("ISql_ui.ini"));
    Measure(
        "(d) layout file written", [] {}, [&] { values.Write(file); });
    Measure(
        "(d) layout file read", [] {}, [&] { (void)MainWindowLayout::Read(file); });
    return 0;
}
