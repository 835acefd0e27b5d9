/*
 * Loads and saves the main window's layout as an INI file and works out a window rectangle for a
 * first start. Read parses the file into an IniDocument and lets a LayoutReading pick out the
 * values and collect findings about what is wrong. With findings, the possibly cut last key is
 * dropped, the document is read a second time, and the file is moved aside while the values that
 * survived are returned. Write builds the document in an order that lets the next Read notice a
 * lost end. Both sides share key names and list numbering, so a change to one needs the same
 * change in the other.
 */
#include "app/MainWindowLayout.h"

#include "app/IniDocument.h"

#include "platform/Exception.h"
#include "platform/PrivateFiles.h"
#include "platform/log/Logger.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

// These names are the ones LayoutReading::Read compares with, case included. The return at the end
// serves Normal and any value outside the enumeration.
const char *StateName(MainWindowLayout::WindowState state)
{
    switch (state) {
    case MainWindowLayout::WindowState::Minimized: return "Minimized";
    case MainWindowLayout::WindowState::Maximized: return "Maximized";
    case MainWindowLayout::WindowState::Normal: break;
    }
    return "Normal";
}

// Reading and writing both use these names; after a rename, the values in existing files would no
// longer be found.
const QString kOpenFolder = QStringLiteral("OpenDialog/InitialDir");
const QString kSaveFolder = QStringLiteral("SaveDialog/InitialDir");
const QString kMonitor = QStringLiteral("ISql/DefaultMonitor");
const QString kState = QStringLiteral("ISql/WindowState");
const QString kRecentFiles = QStringLiteral("RecentFiles");
const QString kHistory = QStringLiteral("ListBoxSQLHistory");

// The values of one file, read as far as they can be, and what was wrong with them.
class LayoutReading
{
public:
    // Holds a reference, so the document has to outlive this object. Findings and counters add up,
    // so an object serves for one Read.
    explicit LayoutReading(const IniDocument &file)
        : m_file(file)
    {
    }

    MainWindowLayout Read()
    {
        MainWindowLayout layout;
        layout.recentFiles = RecentFiles();
        if (m_file.contains(kOpenFolder))
            layout.openDialogFolder = Take(kOpenFolder);
        if (m_file.contains(kMonitor))
            layout.defaultMonitor = Take(kMonitor);
        // All four numbers are read before they are combined, so that each bad one leaves its own
        // finding.
        const std::optional<int> left = Number("ISql/Left", false);
        const std::optional<int> top = Number("ISql/Top", false);
        const std::optional<int> width = Number("ISql/Width", true);
        const std::optional<int> height = Number("ISql/Height", true);
        if (left && top && width && height)
            layout.geometry = QRect(*left, *top, *width, *height);
        // The geometry is taken only when all four numbers are there. A width or height of 0
        // passes Number, as an empty QRect is written that way, but the rectangle is then invalid
        // and does not count as a kept place.
        m_placeKept = layout.geometry.isValid();
        if (m_file.contains(kState)) {
            const QString state = m_file.value(kState);
            if (state == QLatin1String("Maximized"))
                layout.windowState = MainWindowLayout::WindowState::Maximized;
            else if (state == QLatin1String("Minimized"))
                layout.windowState = MainWindowLayout::WindowState::Minimized;
            // An unknown name leaves the state at its default, so the text has to be compared with
            // "Normal" to tell a real Normal from a name that was not understood.
            if (state == QLatin1String("Normal") ||
                layout.windowState != MainWindowLayout::WindowState::Normal)
                ++m_kept;
            else
                Found(NotA(kState, "a window state"));
        }
        layout.historyItems = History();
        if (m_file.contains(kSaveFolder))
            layout.saveDialogFolder = Take(kSaveFolder);
        if (m_file.brokenLines() > 0)
            Found(QStringLiteral("%1 of its lines are no text or no setting").arg(m_file.brokenLines()));
        // Stray text beside real settings is tolerated; it is a finding only when no setting was
        // read. An empty file has neither, and so reads as a default layout without findings.
        if (m_file.keys().isEmpty() && m_file.otherLines() > 0)
            Found(QStringLiteral("holds no settings, only other text"));
        return layout;
    }

    [[nodiscard]] const QStringList &Findings() const { return m_findings; }
    // Whether any value of the layout was read at all.
    [[nodiscard]] bool KeptAnything() const { return m_kept > 0; }
    [[nodiscard]] bool PlaceKept() const { return m_placeKept; }

private:
    QString Take(const QString &key)
    {
        ++m_kept;
        return m_file.value(key);
    }

    void Found(const QString &finding) { m_findings << finding; }

    QString NotA(const QString &key, const char *what) const
    {
        // The value is cut to 40 characters, as a damaged one can be of any length. The three
        // texts go into one arg call, so a "%1" inside the value is not replaced in turn.
        return QStringLiteral("\"%1\" is \"%2\", not %3")
            .arg(key, m_file.value(key).left(40), QLatin1String(what));
    }

    // A missing key gives no number and no finding; a text that is no number gives both no number
    // and a finding. Negative values are refused for sizes only, since a window on a monitor to
    // the left of the main one has a negative left edge.
    std::optional<int> Number(const char *name, bool extent)
    {
        const QString key = QLatin1String(name);
        if (!m_file.contains(key))
            return std::nullopt;
        bool ok = false;
        const int value = m_file.value(key).trimmed().toInt(&ok);
        if (!ok || (extent && value < 0)) {
            Found(NotA(key, extent ? "a size" : "a number"));
            return std::nullopt;
        }
        ++m_kept;
        return value;
    }

    // The entries of a list written as QSettings writes arrays: "<list>/<i>/<field>" from 1 and
    // "<list>/size". Every entry that is there is read, in the order of its number, whatever the
    // count says. The count is written after the entries, so a file cut short inside a list has
    // none; a count that is missing where entries are (or where the list must be), that is no
    // count, or that does not match the entries there, is damage.
    QList<int> Entries(const QString &list, const QString &field, bool required)
    {
        const QString prefix = list + QLatin1Char('/');
        const QString suffix = QLatin1Char('/') + field;
        QList<int> numbers;
        for (const QString &key : m_file.keys()) {
            if (!key.startsWith(prefix) || !key.endsWith(suffix))
                continue;
            bool ok = false;
            // What lies between prefix and suffix has to be a number from 1 up: in
            // "ListBoxSQLHistory/3/Item", 24 characters less 18 and 5 leave "3".
            const int number =
                QStringView(key).sliced(prefix.size(), key.size() - prefix.size() - suffix.size()).toInt(&ok);
            if (ok && number > 0)
                numbers << number;
        }
        // Sorted as numbers, so that entry 10 comes after entry 2 wherever the lines stood in the
        // file.
        std::sort(numbers.begin(), numbers.end());
        const QString sizeKey = prefix + QStringLiteral("size");
        if (!m_file.contains(sizeKey)) {
            if (!numbers.isEmpty() || required)
                Found(QStringLiteral("\"%1\" is missing: the file was cut short").arg(sizeKey));
            return numbers;
        }
        bool ok = false;
        // Entries 1, 2 and 4 with a size of 4 give the finding "counts 4 entries, but 3 are
        // there", and all three are still returned.
        const int size = m_file.value(sizeKey).trimmed().toInt(&ok);
        if (!ok || size < 0)
            Found(NotA(sizeKey, "a count"));
        else if (size != numbers.size())
            Found(QStringLiteral("\"%1\" counts %2 entries, but %3 there")
                      .arg(sizeKey)
                      .arg(size)
                      .arg(numbers.size() == 1 ? QStringLiteral("1 is")
                                               : QStringLiteral("%1 are").arg(numbers.size())));
        return numbers;
    }

    QList<MainWindowLayout::RecentFile> RecentFiles()
    {
        QList<MainWindowLayout::RecentFile> files;
        // An entry exists through its Path; one with a DisplayText alone is passed over. Without a
        // DisplayText the file name stands in: "C:/a/b.sql" shows as "b.sql", and a path without
        // '/' is shown whole, as lastIndexOf gives -1 and the cut starts at 0.
        for (const int i : Entries(kRecentFiles, QStringLiteral("Path"), false)) {
            const QString entry = QStringLiteral("%1/%2/").arg(kRecentFiles).arg(i);
            const QString path = Take(entry + QStringLiteral("Path"));
            const QString display = entry + QStringLiteral("DisplayText");
            files.append({m_file.contains(display) ? m_file.value(display)
                                                   : path.mid(path.lastIndexOf(QLatin1Char('/')) + 1),
                          path});
        }
        return files;
    }

    QStringList History()
    {
        QStringList items;
        // Every file the window writes has the History's count: a file that has settings and not
        // that count lost its end.
        for (const int i : Entries(kHistory, QStringLiteral("Item"), !m_file.keys().isEmpty()))
            items << Take(QStringLiteral("%1/%2/Item").arg(kHistory).arg(i));
        return items;
    }

    const IniDocument &m_file;
    QStringList m_findings;
    int m_kept = 0;
    bool m_placeKept = false;
};

// Moves the file aside and logs why; returns what to tell the user.
QString PutAside(const QString &fileName, const QString &why, const QString &kept)
{
    const QString aside = fileName + QStringLiteral(".damaged");
    // QFile::rename does not replace an existing file, so the one put aside earlier has to go
    // first. Only the latest damaged file is kept.
    QFile::remove(aside);
    const bool moved = QFile::rename(fileName, aside);
    const QString text =
        moved ? QStringLiteral("The layout file %1 %2; it was kept as %3. %4").arg(fileName, why, aside, kept)
              : QStringLiteral("The layout file %1 %2, and it could not be kept as %3. %4")
                    .arg(fileName, why, aside, kept);
    Log().exception(Exception(text));
    return text;
}

// Takes its counts from the second reading, so a last line that was dropped is not promised to the
// user. Folders, monitor and window state are not mentioned even when they were kept.
QString WhatWasKept(const MainWindowLayout &layout, bool placeKept)
{
    QStringList kept;
    kept << (layout.historyItems.size() == 1
                 ? QStringLiteral("1 History statement")
                 : QStringLiteral("%1 History statements").arg(layout.historyItems.size()));
    kept << (layout.recentFiles.size() == 1
                 ? QStringLiteral("1 recent file")
                 : QStringLiteral("%1 recent files").arg(layout.recentFiles.size()));
    if (placeKept)
        kept << QStringLiteral("the window's place and size");
    return QStringLiteral("Read from it: %1.").arg(kept.join(QStringLiteral(", ")));
}

} // namespace

// Without a file the result is empty and problem stays untouched. A damaged file can set problem
// and still return a layout, so a caller has to look at both. problem may be null.
std::optional<MainWindowLayout> MainWindowLayout::Read(const QString &fileName, QString *problem)
{
    if (!QFileInfo::exists(fileName))
        return std::nullopt;
    QFile file(fileName);
    const auto report = [problem](const QString &text) {
        if (problem)
            *problem = text;
    };
    if (!file.open(QIODevice::ReadOnly)) {
        report(PutAside(fileName, QStringLiteral("cannot be read (%1)").arg(file.errorString()),
                        QStringLiteral("The first-start layout is used.")));
        return std::nullopt;
    }
    IniDocument values = IniDocument::Parse(file.readAll());
    // Closed before PutAside can run, because Windows does not rename a file that is open here.
    file.close();
    LayoutReading first(values);
    MainWindowLayout layout = first.Read();
    // A missing final line end is no damage by itself. If "size=12" at the end was cut to
    // "size=1", the count no longer matches the 12 entries and becomes a finding; its key is then
    // dropped below, and the second reading still returns all 12 statements.
    if (first.Findings().isEmpty())
        return layout;

    // A damaged file: its last line may have been cut short.
    if (!values.unendedKey().isEmpty())
        values.remove(values.unendedKey());
    LayoutReading second(values);
    layout = second.Read();
    // The reasons come from the first reading, which saw the file as it was; at most three are
    // named to keep the message short.
    const QString why =
        QStringLiteral("is damaged (%1)").arg(first.Findings().mid(0, 3).join(QStringLiteral("; ")));
    // Judged by the second reading: if the cut line held the only value, nothing is left to use.
    if (!second.KeptAnything()) {
        report(PutAside(fileName, why,
                        QStringLiteral("Nothing could be read from it: the first-start layout is used.")));
        return std::nullopt;
    }
    report(PutAside(fileName, why, WhatWasKept(layout, second.PlaceKept())));
    return layout;
}

void MainWindowLayout::Write(const QString &fileName) const
{
    IniDocument file;
    for (qsizetype i = 0; i < recentFiles.size(); ++i) {
        // Entries are numbered from 1, which Entries relies on when it skips numbers below 1.
        const QString entry = QStringLiteral("%1/%2/").arg(kRecentFiles).arg(i + 1);
        file.setValue(entry + QStringLiteral("DisplayText"), recentFiles[i].displayText);
        file.setValue(entry + QStringLiteral("Path"), recentFiles[i].path);
    }
    file.setValue(kRecentFiles + QStringLiteral("/size"), QString::number(recentFiles.size()));
    file.setValue(kOpenFolder, openDialogFolder);
    file.setValue(kMonitor, defaultMonitor);
    // An unset geometry is written as well, with a width and height of 0, which Read accepts
    // without a finding.
    file.setValue(QStringLiteral("ISql/Height"), QString::number(geometry.height()));
    file.setValue(QStringLiteral("ISql/Left"), QString::number(geometry.left()));
    file.setValue(QStringLiteral("ISql/Top"), QString::number(geometry.top()));
    file.setValue(QStringLiteral("ISql/Width"), QString::number(geometry.width()));
    file.setValue(kState, QLatin1String(StateName(windowState)));
    file.setValue(kSaveFolder, saveDialogFolder);
    // Last, in order, and counted after its items: a file cut short loses the newest statements
    // only, and the missing count shows it.
    for (qsizetype i = 0; i < historyItems.size(); ++i)
        file.setValue(QStringLiteral("%1/%2/Item").arg(kHistory).arg(i + 1), historyItems[i]);
    file.setValue(kHistory + QStringLiteral("/size"), QString::number(historyItems.size()));

    const QByteArray bytes = file.toBytes();
    // QSaveFile writes to a temporary file and replaces the real one in commit, so on either
    // exception the old layout file stays as it was.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        throw Exception(
            QStringLiteral("The layout file %1 could not be written: %2").arg(fileName, out.errorString()));
    out.setPermissions(PrivateFiles::kFile); // it holds the SQL history; a failure is mended below
    // After a short write commit is not reached, and the temporary file is discarded when out goes
    // away.
    if (out.write(bytes) != bytes.size() || !out.commit())
        throw Exception(
            QStringLiteral("The layout file %1 could not be written: %2").arg(fileName, out.errorString()));
    PrivateFiles::restrict(fileName);
}

// Takes 80% of the monitor's width and 90% of its height, centred. A monitor of 1920 x 1040 at (0,
// 0) gives a window of 1536 x 936 at (192, 52) and a History 512 wide. Fractions are cut off, not
// rounded.
FirstStartGeometry FirstStartGeometry::For(const QRect &monitor, const QRect &desktop)
{
    FirstStartGeometry result;
    const int width = static_cast<int>(monitor.width() * 0.8);
    const int height = static_cast<int>(monitor.height() * 0.9);
    // The left and top edges are held inside the desktop rectangle; the size is not reduced to
    // match. With desktop.left() at 200, the 192 of the example becomes 200.
    const int left = std::max(monitor.left() + (monitor.width() - width) / 2, desktop.left());
    const int top = std::max(monitor.top() + (monitor.height() - height) / 2, desktop.top());
    result.window = QRect(left, top, width, height);
    result.historyWidth = width / 3;
    return result;
}
