/*
 * Checks that a MainWindowLayout written to an ini file in the test's home comes back equal, and
 * that a damaged file still yields what is readable in it. The fixture supplies the path, raw
 * access to the bytes and a sample layout full of text that is awkward for the format. The tests
 * then go through Write and Read, with QSettings as a second reader and writer of the same file.
 * Damage comes from cutting good files short and from a table of broken ones; the checks cover the
 * returned layout, the problem text and the ".damaged" file beside the original.
 */
#include "app/IniDocument.h"
#include "app/MainWindowLayout.h"
#include "platform/Exception.h"
#include "tests/support/PermissionChecks.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

// The layout file keeps the History across sessions: whatever happened to the file, every whole
// statement that can still be read comes back, and what cannot is kept aside in a file of its own.
namespace {

class LayoutFileReading : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        m_path = home() + "/ISql_ui.ini";
    }

    void writeBytes(const QByteArray &bytes) const
    {
        QFile file(m_path);
        // A failed assertion returns from this helper alone, so the calling test goes on and fails
        // at its later checks. The file is closed when the helper ends, which puts the bytes on
        // disk before Read opens the path.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray bytes() const
    {
        QFile file(m_path);
        // A missing file and an empty one both give an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static MainWindowLayout Sample()
    {
        MainWindowLayout layout;
        layout.recentFiles = {{"a.sql", "/tmp/a.sql"}, {"b, c.sql", "/tmp/b, c.sql"}};
        layout.openDialogFolder = "/home/x/sql";
        layout.geometry = QRect(10, 20, 800, 600);
        layout.windowState = MainWindowLayout::WindowState::Maximized;
        // Each text strains the ini syntax: separators and quotes, line breaks, outer blanks,
        // texts that look like QSettings' own "@" markers, a section or a comment. The NUL is
        // followed by "7" and the DEL by "f", both hex digits, so a hex escape written carelessly
        // would swallow the next character. The literal is split before that "f" because C++ would
        // otherwise read one longer escape.
        layout.historyItems = {
            "select 1 as n, 2",
            "select 'a;b=c' from t\nwhere x = \"y\"\r\n  and z = '\\\\'",
            " leading and trailing blanks ",
            "@Invalid()",
            "@ByteArray(x)",
            QString::fromUtf8("select '\xC3\xA4\xE2\x82\xAC \xF0\x9F\x98\x80'"),
            QStringLiteral("tab\tbell\a nul") + QChar(0) +
                QStringLiteral("7 del\x7f"
                               "f"),
            "",
            "[NotASection]",
            "; not a comment",
        };
        layout.saveDialogFolder = "/home/x/out";
        return layout;
    }

    QString m_path;
};

bool operator==(const MainWindowLayout &a, const MainWindowLayout &b)
{
    // A field added to the layout has to be added here too, or the round-trip test will not notice
    // that it is lost.
    return a.recentFiles == b.recentFiles && a.openDialogFolder == b.openDialogFolder &&
           a.defaultMonitor == b.defaultMonitor && a.geometry == b.geometry &&
           a.windowState == b.windowState && a.historyItems == b.historyItems &&
           a.saveDialogFolder == b.saveDialogFolder;
}

TEST_F(LayoutFileReading, every_value_comes_back_as_written_and_qsettings_reads_the_file_the_same)
{
    const MainWindowLayout written = Sample();
    written.Write(m_path);
    QString problem;
    const auto read = MainWindowLayout::Read(m_path, &problem);
    ASSERT_TRUE(read);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    // Compared on its own first, because a failure here prints the lists, while the comparison of
    // the whole layout can only say false.
    EXPECT_EQ(read->historyItems, written.historyItems);
    EXPECT_TRUE(*read == written);
    // In Qt's permission flags the mask 0x0077 covers read, write and execute for the group and
    // for others.
    EXPECT_EQ(QFileInfo(m_path).permissions() & 0x0077, 0) << "only the owner reads the History";

    // Files of earlier versions were written by QSettings, and the file stays readable by it.
    QSettings qt(m_path, QSettings::IniFormat);
    const int items = qt.beginReadArray("ListBoxSQLHistory");
    ASSERT_EQ(items, written.historyItems.size());
    for (int i = 0; i < items; ++i) {
        // The index counts from 0 but the keys in the file count from 1, so index 0 reads
        // "1\Item".
        qt.setArrayIndex(i);
        EXPECT_EQ(qt.value("Item").toString(), written.historyItems[i]) << i;
    }
    qt.endArray();
    EXPECT_EQ(qt.value("ISql/Width").toInt(), 800);
}

TEST_F(LayoutFileReading, a_file_written_by_qsettings_reads_whole)
{
    const MainWindowLayout sample = Sample();
    {
        // QSettings writes its changes at the latest when it is destroyed, so this block has to
        // end before Read looks at the file.
        QSettings qt(m_path, QSettings::IniFormat);
        qt.beginWriteArray("ListBoxSQLHistory", static_cast<int>(sample.historyItems.size()));
        for (int i = 0; i < sample.historyItems.size(); ++i) {
            qt.setArrayIndex(i);
            qt.setValue("Item", sample.historyItems[i]);
        }
        qt.endArray();
        qt.setValue("ISql/Left", 10);
        qt.setValue("ISql/Top", 20);
        qt.setValue("ISql/Width", 800);
        qt.setValue("ISql/Height", 600);
    }
    QString problem;
    const auto read = MainWindowLayout::Read(m_path, &problem);
    ASSERT_TRUE(read);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_EQ(read->historyItems, sample.historyItems);
    EXPECT_EQ(read->geometry, QRect(10, 20, 800, 600));
}

// A statement with commas typed into the file by hand is one statement (QSettings reads a list and
// gives an empty text).
TEST_F(LayoutFileReading, values_written_by_hand_with_commas_come_back_whole)
{
    // The blanks around the second "=" are dropped, but the " ;x" at the end belongs to the
    // statement and does not start a comment.
    writeBytes("[ListBoxSQLHistory]\n1\\Item=select 1 as n, 2\n2\\Item = select a,b from t ;x\nsize=2\n");
    const auto read = MainWindowLayout::Read(m_path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->historyItems, QStringList({"select 1 as n, 2", "select a,b from t ;x"}));
}

// Cut short anywhere in the History (a crash, a full disk): every whole statement before the cut
// comes back, none cut, the damaged file is kept aside and the user learns how many came back. Both
// orders are cut: ours (count first) and QSettings' (items by text order, count last).
TEST_F(LayoutFileReading, a_file_cut_short_keeps_every_whole_statement)
{
    MainWindowLayout layout = Sample();
    layout.historyItems.clear();
    // Twelve items make the two orders differ: sorted as text the keys run 1, 10, 11, 12, 2 and so
    // on.
    for (int i = 1; i <= 12; ++i)
        layout.historyItems << QStringLiteral("select %1, 'x' from t%1").arg(i);
    layout.Write(m_path);
    const QByteArray ours = bytes();
    QByteArray qsettings;
    {
        // Without this QSettings would load the file just written and merge its own values into
        // it.
        QFile::remove(m_path);
        QSettings qt(m_path, QSettings::IniFormat);
        qt.setValue("ISql/Width", 800);
        qt.beginWriteArray("ListBoxSQLHistory", 12);
        for (int i = 0; i < 12; ++i) {
            qt.setArrayIndex(i);
            qt.setValue("Item", layout.historyItems[i]);
        }
        qt.endArray();
        qt.sync();
    }
    qsettings = bytes();

    for (const QByteArray &file : {ours, qsettings}) {
        const qsizetype listStart = file.indexOf("[ListBoxSQLHistory]");
        ASSERT_GE(listStart, 0);
        // The header is 19 characters long, so the first cut falls just after its line break. An
        // item line has at least 29 characters, so steps of 7 cut it in several places.
        for (qsizetype cut = listStart + 20; cut < file.size(); cut += 7) {
            const QByteArray kept = file.left(cut);
            SCOPED_TRACE(kept.mid(listStart).toStdString());
            // Removes what the previous cut left, so that the check for this file below speaks of
            // the current cut.
            QFile::remove(m_path + ".damaged");
            writeBytes(kept);
            QString problem;
            const auto read = MainWindowLayout::Read(m_path, &problem);
            // What the lines that ended before the cut hold, in number order.
            QStringList expected;
            for (int i = 1; i <= 12; ++i) {
                const QByteArray line = QStringLiteral("%1\\Item=").arg(i).toUtf8();
                // The line break in front keeps "1\Item=" from being found inside "11\Item=".
                const qsizetype at = kept.indexOf("\n" + line);
                // An item counts as whole only if its closing line break survived. The search
                // starts at + 1 to skip the break in front of it.
                if (at >= 0 && kept.indexOf('\n', at + 1) >= 0)
                    expected << layout.historyItems[i - 1];
            }
            if (expected.isEmpty() && !read)
                continue; // nothing at all could be read
            ASSERT_TRUE(read);
            EXPECT_EQ(read->historyItems, expected);
            // In the QSettings order a cut inside the final count line can leave all twelve items
            // whole; no message is demanded then.
            if (expected.size() < 12) {
                EXPECT_FALSE(problem.isEmpty());
                // The singular is enough to match both "1 History statement" and "2 History
                // statements".
                EXPECT_TRUE(problem.contains(QStringLiteral("%1 History statement").arg(expected.size())))
                    << problem.toStdString();
                EXPECT_TRUE(QFileInfo::exists(m_path + ".damaged"));
            }
        }
    }
}

// One broken file and what Read must make of it. The name becomes part of the test's name, so it
// must be unique and hold only letters, digits and underscores; "told" is a fragment of the
// expected message.
struct DamageCase
{
    const char *name;
    QByteArray bytes;
    QStringList history; // read from it
    bool nothingRead;    // the first-start layout is used
    const char *told;
};

class LayoutFileDamage : public LayoutFileReading, public testing::WithParamInterface<DamageCase>
{
};

TEST_P(LayoutFileDamage, is_kept_aside_and_what_can_be_read_is_read)
{
    writeBytes(GetParam().bytes);
    QString problem;
    const auto read = MainWindowLayout::Read(m_path, &problem);
    EXPECT_EQ(!read, GetParam().nothingRead);
    if (read) {
        EXPECT_EQ(read->historyItems, GetParam().history);
    }
    EXPECT_TRUE(problem.contains(GetParam().told)) << problem.toStdString();
    // The damaged file is moved, not copied: its old path is free afterwards, and the file aside
    // holds the same bytes.
    EXPECT_FALSE(QFileInfo::exists(m_path));
    QFile aside(m_path + ".damaged");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), GetParam().bytes);
}

// A literal with the NUL bytes in it.
template <std::size_t N> QByteArray Bytes(const char (&literal)[N])
{
    // The explicit length carries the text past an inner NUL, where a plain char pointer would end
    // it; N - 1 leaves out the terminator.
    return QByteArray(literal, N - 1);
}

QByteArray RandomBytes()
{
    QByteArray bytes;
    // The fixed start value gives the same bytes in every run, so a failure can be repeated. It
    // must not be 0, since shifts and exclusive ors would then yield zeros forever.
    quint32 x = 2463534242u;
    for (int i = 0; i < 4096; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes += static_cast<char>(x & 0xff);
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Files, LayoutFileDamage,
    testing::Values(
        DamageCase{"random_bytes", RandomBytes(), {}, true, "Nothing could be read from it"},
        DamageCase{"a_count_of_more_items_than_there_are",
                   "[ListBoxSQLHistory]\nsize=3\n1\\Item=select 1\n2\\Item=select 2\n",
                   {"select 1", "select 2"},
                   false,
                   "2 History statements"},
        DamageCase{
            "junk_bytes_between_items",
            Bytes("[ListBoxSQLHistory]\nsize=2\n1\\Item=select 1\n\x01\xff\xfe\0junk\n2\\Item=select 2\n"),
            {"select 1", "select 2"},
            false,
            "1 of its lines are no text"},
        DamageCase{"a_count_that_is_no_count",
                   "[ListBoxSQLHistory]\n1\\Item=select 1\nsize=x1\n",
                   {"select 1"},
                   false,
                   "\"ListBoxSQLHistory/size\" is \"x1\", not a count"},
        DamageCase{
            "a_bad_number_among_good_values",
            "[ISql]\nLeft=1x\nTop=0\nWidth=100\nHeight=100\n[ListBoxSQLHistory]\nsize=1\n1\\Item=select 1\n",
            {"select 1"},
            false,
            "\"ISql/Left\" is \"1x\", not a number"},
        DamageCase{"a_section_header_cut_short", "[ListBoxSQLHist", {}, true, "no text or no setting"}),
    [](const auto &test) { return std::string(test.param.name); });

// Writing replaces the file whole or not at all, and says why it could not.
TEST_F(LayoutFileReading, a_failed_write_leaves_the_old_file_and_names_the_reason)
{
    Sample().Write(m_path);
    const QByteArray before = bytes();
    // Without write permission on the folder no file can be created or renamed in it, while the
    // old one can still be read.
    QFile::setPermissions(home(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QString message;
    {
        const PermissionChecks checks;
        try {
            MainWindowLayout().Write(m_path);
        } catch (const Exception &e) {
            message = e.message();
        }
    }
    // Restored before the checks, so the folder is writable again whatever they find.
    QFile::setPermissions(home(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(message.contains(m_path)) << message.toStdString();
    // The first letter is left out so that either case of it matches.
    EXPECT_TRUE(message.contains("ermission denied")) << message.toStdString();
    EXPECT_EQ(bytes(), before);
}

} // namespace
