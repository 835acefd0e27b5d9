/*
 * Runs queries on SQLite, shows their results in a DataGridView and compares what a cell displays
 * with what the model, the clipboard and the cell viewer hand out. ShownLine checks the cutting
 * rule alone, without a view. The GridLargeValues tests start with Show, which binds a result and
 * makes its columns; after that they read cells through Cell, copy with a real Ctrl+C through
 * CopyRows, or open the viewer from the context menu through ViewCell. The view is a member shared
 * by these helpers, so a selection or dialog left by one step is still there for the next.
 */
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/CellViewerDialog.h"
#include "platform/widgets/DataGridModel.h"
#include "platform/widgets/DataGridTreeView.h"
#include "platform/widgets/DataGridView.h"
#include "platform/widgets/GridHeaderView.h"
#include "tests/support/QueryFixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

// Values a cell cannot show whole: long and multi-line texts, BLOBs, nulls, and results of many
// columns. What a cell shows is bounded; copying, the model's whole text and the cell viewer keep
// the whole value.

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.left(200).toStdString() << (text.size() > 200 ? "...\"" : "\"");
}

namespace {

// One character, U+2026. After a cut text it follows a space, so the cut adds two characters.
const QString kEllipsis = QStringLiteral("\u2026");

// A text of n characters "abab..." made by SQLite, and the same text here.
QString AbText(int halfLength)
{
    QString text;
    // halfLength counts pairs, so the text is twice as long: AbText(3) is "ababab". Reserving
    // first avoids regrowing the string through 500,000 appends.
    text.reserve(2 * halfLength);
    for (int i = 0; i < halfLength; ++i)
        text += QStringLiteral("ab");
    return text;
}

// An SQL expression for the text of AbText(halfLength). The blob's zero bytes become "00" each in
// hex, and each "00" becomes "ab": 3 bytes give "000000", then "ababab". The statement stays short
// however long the value is.
QString AbSql(int halfLength)
{
    return QStringLiteral("replace(hex(zeroblob(%1)), '00', 'ab')").arg(halfLength);
}

struct ShownLineCase
{
    // Becomes part of the test's name, so GoogleTest accepts only letters, digits and underscores
    // here, and no name twice in the suite.
    const char *name;
    QString text;
    QString shown;
};

class ShownLine : public ::testing::TestWithParam<ShownLineCase>
{
};

TEST_P(ShownLine, a_cell_shows_the_first_line_of_a_text_cut_to_a_bounded_length_with_a_mark)
{
    EXPECT_EQ(DataGridModel::shownLine(GetParam().text), GetParam().shown);
}

// The limit is inclusive: kShownChars characters come back unchanged, one more gives kShownChars
// characters, a space and the mark. A CR LF pair leaves no stray CR behind, a text that starts
// with a break gives the mark without a space, and a text both too long and broken gets one mark
// only.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShownLine,
    ::testing::Values(
        ShownLineCase{"short", QStringLiteral("short"), QStringLiteral("short")},
        ShownLineCase{"empty", QString(""), QString("")},
        ShownLineCase{"two_lines", QStringLiteral("first\nsecond"), QStringLiteral("first ") + kEllipsis},
        ShownLineCase{"crlf", QStringLiteral("first\r\nsecond"), QStringLiteral("first ") + kEllipsis},
        ShownLineCase{"line_separator",
                      QStringLiteral("first") + QChar(QChar::LineSeparator) + QStringLiteral("x"),
                      QStringLiteral("first ") + kEllipsis},
        ShownLineCase{"starts_with_a_break", QStringLiteral("\nsecond"), kEllipsis},
        ShownLineCase{"exactly_the_limit", QString(DataGridModel::kShownChars, QLatin1Char('x')),
                      QString(DataGridModel::kShownChars, QLatin1Char('x'))},
        ShownLineCase{"one_over_the_limit", QString(DataGridModel::kShownChars + 1, QLatin1Char('x')),
                      QString(DataGridModel::kShownChars, QLatin1Char('x')) + QStringLiteral(" ") +
                          kEllipsis},
        ShownLineCase{"break_past_the_limit",
                      QString(DataGridModel::kShownChars + 5, QLatin1Char('x')) + QStringLiteral("\nmore"),
                      QString(DataGridModel::kShownChars, QLatin1Char('x')) + QStringLiteral(" ") +
                          kEllipsis}),
    [](const ::testing::TestParamInfo<ShownLineCase> &param) { return param.param.name; });

class GridLargeValues : public QueryOnSqlite
{
protected:
    void SetUp() override
    {
        QueryOnSqlite::SetUp();
        // The expected texts group digits with commas, as in "5,242,880 bytes" and "100,011
        // characters", which on another machine's locale could differ.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_view.resize(700, 400);
    }
    void TearDown() override
    {
        // The view is a member and is destroyed only after TearDown, so it lets go of the result
        // here, before the base fixture cleans up.
        m_view.setResultSet(nullptr);
        QLocale::setDefault(m_savedLocale);
        IsolatedTest::TearDown();
    }

    // Shows the result of sql with a column per field.
    void Show(const QString &sql)
    {
        const std::shared_ptr<ResultSet> rows = Open(sql);
        m_view.beginUpdate();
        m_view.setResultSet(rows);
        for (const Field &field : rows->fields())
            m_view.addColumn({field.name, field.name, QString(), 100, 20, true});
        m_view.endUpdate();
        m_view.show();
        // The wait gives the window system time to show the view before a test sends it keys.
        // ASSERT_TRUE returns from the function it stands in, which is why Show returns void.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    }

    // Row and column count from 0, and the index has no parent, so it names a top-level row.
    [[nodiscard]] QModelIndex Cell(int row, int column) const { return m_view.model()->index(row, column); }

    // The text Ctrl+C puts on the clipboard for the given rows.
    QString CopyRows(std::initializer_list<int> rows)
    {
        DataGridTreeView *tree = m_view.tree();
        // Without this the rows of an earlier call would be copied again.
        tree->selectionModel()->clearSelection();
        // Select adds to the selection and Rows widens it to the whole row, so column 0 is enough
        // to name a row and several rows add up.
        for (const int row : rows)
            tree->selectionModel()->select(Cell(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        tree->setFocus();
        // If the key press copies nothing, the result is an empty text and not the leftover of an
        // earlier copy.
        QApplication::clipboard()->clear();
        QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text();
    }

    // Opens the viewer of a cell through the rows' context menu, as the user does.
    CellViewerDialog *ViewCell(const QModelIndex &index)
    {
        // The menu has the view as its parent but is deleted here at the end of the function; a
        // QObject takes itself off its parent's list when it dies, so the view does not delete it
        // again. The dialog is looked up under the view, not under the menu.
        std::unique_ptr<QMenu> menu(m_view.rowsMenu(index, &m_view));
        auto *action = menu->findChild<QAction *>(QStringLiteral("ViewCellAction"));
        if (!action)
            return nullptr;
        EXPECT_EQ(action->text(), "View Cell...");
        action->trigger();
        const QList<CellViewerDialog *> dialogs = m_view.findChildren<CellViewerDialog *>();
        // A viewer opened earlier in the test may still be a child of the view, even when closed.
        // Children are listed in the order they were added, so the last one is the newest.
        return dialogs.isEmpty() ? nullptr : dialogs.last();
    }

    QLocale m_savedLocale;
    DataGridView m_view;
};

TEST_F(GridLargeValues, a_long_text_shows_its_first_line_cut_while_copy_and_the_whole_text_keep_all_of_it)
{
    // One line of 1,000,000 characters and a second line.
    Show(QStringLiteral("SELECT %1 || char(10) || 'end' AS body, 'short' AS other").arg(AbSql(500'000)));
    // 1,000,000 characters, the break and "end": 1,000,004 in all.
    const QString whole = AbText(500'000) + QStringLiteral("\nend");

    const QString shown = Cell(0, 0).data().toString();
    EXPECT_EQ(shown, AbText(DataGridModel::kShownChars / 2) + QStringLiteral(" ") + kEllipsis);
    EXPECT_EQ(Cell(0, 0).data(DataGridModel::WholeTextRole).toString(), whole);
    EXPECT_EQ(m_view.model()->wholeText(0, 0), whole);
    // The tooltip has a bound of its own, 4,000 characters and two more for the space and the
    // mark, far below the whole value.
    EXPECT_EQ(Cell(0, 0).data(Qt::ToolTipRole).toString().size(), 4000 + 2);
    // Quoted for its line break, so that it pastes as one cell.
    EXPECT_EQ(CopyRows({0}), QLatin1Char('"') + whole + QStringLiteral("\"\tshort"));

    // Fitting the column to its content measures what the cell shows.
    m_view.bestFit(0);
    // A million characters at even one pixel each would be far wider than this.
    EXPECT_LT(m_view.header()->sectionSize(0), 20'000);
}

TEST_F(GridLargeValues, a_blob_shows_its_size_and_first_bytes_and_copies_whole)
{
    // UNION ALL keeps the four rows apart and in this order: 18 bytes, 1 byte, none, and 5,242,880
    // zero bytes.
    Show(QStringLiteral("SELECT x'89504E470D0A1A0A0000000D49484452AABB' AS b UNION ALL SELECT x'01' "
                        "UNION ALL SELECT x'' UNION ALL SELECT zeroblob(5242880)"));
    // 16 bytes are listed and the mark stands for the other 2. The next rows show that a BLOB
    // listed whole has no mark, and that one byte is "byte", not "bytes".
    EXPECT_EQ(Cell(0, 0).data().toString(),
              QStringLiteral("(BLOB 18 bytes) 89 50 4E 47 0D 0A 1A 0A 00 00 00 0D 49 48 44 52 ") + kEllipsis);
    EXPECT_EQ(Cell(1, 0).data().toString(), "(BLOB 1 byte) 01");
    EXPECT_EQ(Cell(2, 0).data().toString(), "(BLOB 0 bytes)");
    EXPECT_EQ(Cell(3, 0).data().toString(),
              QStringLiteral("(BLOB 5,242,880 bytes) 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ") +
                  kEllipsis);
    EXPECT_EQ(Cell(3, 0).data(Qt::ToolTipRole).toString(), Cell(3, 0).data().toString());
    // Copied as the grid always copied a BLOB: "0x" and its hex digits, every byte.
    EXPECT_EQ(CopyRows({0, 1}), "0x89504e470d0a1a0a0000000d49484452aabb\n0x01");
    // Two hex digits for each byte after "0x": 10,485,762 characters.
    EXPECT_EQ(m_view.model()->wholeText(3, 0).size(), 2 + 2 * 5242880);
    EXPECT_EQ(m_view.model()->wholeValue(3, 0).toByteArray(), QByteArray(5242880, '\0'));
}

TEST_F(GridLargeValues, null_shows_as_a_grey_null_mark_and_empty_text_as_nothing_and_both_copy_as_nothing)
{
    // The second column puts a tab after the value under test, so an empty field can be seen in
    // the copied text.
    Show(QStringLiteral("SELECT NULL AS t, 1 AS n UNION ALL SELECT '', 2"));
    const QModelIndex null = Cell(0, 0);
    const QModelIndex empty = Cell(1, 0);
    EXPECT_EQ(null.data().toString(), "(null)");
    EXPECT_EQ(empty.data().toString(), "");
    EXPECT_TRUE(null.data(DataGridModel::NullRole).toBool());
    EXPECT_FALSE(empty.data(DataGridModel::NullRole).toBool());
    // The grey comes from the palette, so it follows the colours of the desktop.
    EXPECT_EQ(null.data(Qt::ForegroundRole).value<QBrush>().color(),
              QGuiApplication::palette().color(QPalette::PlaceholderText));
    // An invalid colour leaves the choice to the view, so empty text looks like other text.
    EXPECT_FALSE(empty.data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(m_view.model()->cellText(0, 0), "");
    // The invalid QVariant is how code that needs the difference recognises a null; the copied
    // text below no longer tells it from an empty text.
    EXPECT_FALSE(m_view.model()->wholeValue(0, 0).isValid());
    EXPECT_EQ(CopyRows({0, 1}), "\t1\n\t2");
}

TEST_F(GridLargeValues, the_cell_viewer_opened_from_the_menu_shows_copies_and_saves_the_whole_text)
{
    Show(QStringLiteral("SELECT 'first line' || char(10) || %1 AS body").arg(AbSql(50'000)));
    // 10 characters, the break and 100,000 more make the 100,011 of the note.
    const QString whole = QStringLiteral("first line\n") + AbText(50'000);

    CellViewerDialog *viewer = ViewCell(Cell(0, 0));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(viewer->isBinary());
    EXPECT_TRUE(viewer->view()->isReadOnly());
    // The line of 100,000 characters shows in pieces, so that the view need not lay it out whole.
    QStringList pieces{QStringLiteral("first line")};
    // The breaks between pieces exist only in the view. With pieces of 1,000 characters the long
    // line becomes 100 lines, while the note still counts the 2 lines of the value.
    for (qsizetype at = 0; at < 100'000; at += CellViewerDialog::kLineChars)
        pieces << AbText(50'000).mid(at, CellViewerDialog::kLineChars);
    EXPECT_EQ(viewer->view()->toPlainText(), pieces.join(QLatin1Char('\n')));
    EXPECT_TRUE(
        viewer->note().startsWith(QStringLiteral("100,011 characters, 2 lines; lines longer than 1,000")))
        << viewer->note().toStdString();

    QApplication::clipboard()->clear();
    // Copying and saving have to start from the value: the text of the view would bring the added
    // breaks along.
    viewer->copyValue();
    EXPECT_EQ(QApplication::clipboard()->text(), whole);
    const QString path = home() + QStringLiteral("/value.txt");
    ASSERT_TRUE(viewer->saveTo(path));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), whole.toUtf8());

    // Enter closes it, from the text view that has the focus.
    QTest::keyClick(viewer->view(), Qt::Key_Return);
    EXPECT_FALSE(viewer->isVisible());
}

TEST_F(GridLargeValues, the_cell_viewer_dumps_a_blob_in_hex_saves_its_bytes_and_closes_on_escape)
{
    // The null column serves the last step of the test. The second BLOB is 100 bytes longer than a
    // dump may be, so its dump is cut.
    Show(QStringLiteral("SELECT NULL AS n, x'89504E470D0A1A0A0000000D494844520102' AS b "
                        "UNION ALL SELECT NULL, randomblob(%1)")
             .arg(CellViewerDialog::kDumpBytes + 100));

    CellViewerDialog *viewer = ViewCell(Cell(0, 1));
    ASSERT_NE(viewer, nullptr);
    // Printable characters start at column 60. A full line gets there with 10 characters for the
    // offset, 23 for eight bytes, a gap of 2, 23 more and a gap of 2; the short line has 15
    // characters and 45 spaces.
    EXPECT_TRUE(viewer->isBinary());
    // Short last lines keep the printable characters in their column.
    EXPECT_EQ(viewer->view()->toPlainText(),
              QStringLiteral("00000000  89 50 4E 47 0D 0A 1A 0A  00 00 00 0D 49 48 44 52  .PNG........IHDR\n"
                             "00000010  01 02") +
                  QString(45, QLatin1Char(' ')) + QStringLiteral(".."));
    EXPECT_EQ(viewer->note(), "BLOB of 18 bytes.");
    QTest::keyClick(viewer->view(), Qt::Key_Escape);
    EXPECT_FALSE(viewer->isVisible());

    // A large BLOB: the dump shows its start and says so; saving writes every byte. The dump
    // reaches the view in parts, after the dialog shows.
    viewer = ViewCell(Cell(1, 1));
    ASSERT_NE(viewer, nullptr);
    // To be checked before events run again: qWaitFor processes events, and the parts of the dump
    // arrive meanwhile.
    EXPECT_TRUE(viewer->isLoading());
    ASSERT_TRUE(QTest::qWaitFor([viewer] { return !viewer->isLoading(); }));
    // One text block for each dump line of 16 bytes: 262,144 bytes make 16,384 lines.
    EXPECT_EQ(viewer->view()->document()->blockCount(), CellViewerDialog::kDumpBytes / 16);
    EXPECT_TRUE(viewer->note().contains(QStringLiteral("first 262,144 bytes")))
        << viewer->note().toStdString();
    const QString path = home() + QStringLiteral("/value.bin");
    ASSERT_TRUE(viewer->saveTo(path));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // randomblob gives other bytes on each run, so the expected bytes come from the result on show
    // and not from a second query.
    EXPECT_EQ(saved.readAll(), m_view.resultSet()->blob(1, 1));
    viewer->copyValue();
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    // The clipboard carries the BLOB twice: as raw bytes under this type, and as "0x" text for
    // programs that paste text.
    EXPECT_EQ(copied->data(QStringLiteral("application/octet-stream")), m_view.resultSet()->blob(1, 1));
    EXPECT_TRUE(copied->text().startsWith(QStringLiteral("0x")));

    // A null cell opens as a null value.
    viewer = ViewCell(Cell(0, 0));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->note(), "The value is null.");
    EXPECT_EQ(viewer->view()->toPlainText(), "");
}

TEST_F(GridLargeValues, a_result_of_a_thousand_columns_gets_its_columns_and_fits_them_all)
{
    QStringList columns;
    // arg replaces both places of %1, so the last column reads "x + 999 AS c999".
    for (int c = 0; c < 1000; ++c)
        columns << QStringLiteral("x + %1 AS c%1").arg(c);
    Show(QStringLiteral(
             "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r WHERE x < 300) SELECT ") +
         columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM r"));
    EXPECT_EQ(m_view.header()->count(), 1000);
    EXPECT_EQ(m_view.model()->columnCount(), 1000);
    EXPECT_EQ(m_view.columns().at(999).name, "c999");
    // The first row has x = 1, so column 999 holds 1 + 999.
    EXPECT_EQ(Cell(0, 999).data().toString(), "1000");
    m_view.bestFitAll();
    // The values have at most four digits, up to 300 + 999 = 1299, so a fitted column ends below
    // the 100 that Show gives each column. The first, middle and last column stand for the rest.
    for (const int column : {0, 500, 999})
        EXPECT_LT(m_view.header()->sectionSize(column), 100) << column;

    // The filter row makes an editor for every column while it shows, and drops them after.
    m_view.setFilterRowVisible(true);
    ASSERT_NE(m_view.header()->filterEditor(999), nullptr);
    m_view.setFilterRowVisible(false);
    EXPECT_EQ(m_view.header()->filterEditor(0), nullptr);
}

} // namespace
