#include "app/MainWindowLayout.h"

#include "platform/Exception.h"
#include "platform/PrivateFiles.h"
#include "platform/log/Logger.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace {
const char *stateName(MainWindowLayout::WindowState state)
{
    switch (state) {
    case MainWindowLayout::WindowState::Minimized: return "Minimized";
    case MainWindowLayout::WindowState::Maximized: return "Maximized";
    case MainWindowLayout::WindowState::Normal: break;
    }
    return "Normal";
}
} // namespace

namespace {
// Moves the file aside and logs why; returns what to tell the user.
QString PutAside(const QString &fileName, const QString &why)
{
    const QString aside = fileName + QStringLiteral(".damaged");
    QFile::remove(aside);
    QFile::rename(fileName, aside);
    const QString text =
        QStringLiteral("The layout file %1 %2; it was kept as %3 and the first-start layout is used").arg(fileName, why, aside);
    Log().exception(Exception(text));
    return text;
}

// The lines of an INI file that are neither blank, a comment, a section header nor a key=value pair.
bool HasLinesThatAreNoSettings(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line.contains('='))
            continue;
        if (!(line.startsWith('[') && line.endsWith(']')))
            return true;
    }
    return false;
}

// What is wrong with the values of a parsed layout file; "" for a sound one.
QString Damage(const QSettings &file)
{
    const QString fileName = file.fileName();
    const QStringList keys = file.allKeys();
    if (keys.isEmpty())
        return HasLinesThatAreNoSettings(fileName) ? QStringLiteral("holds no settings, only other text") : QString();

    const auto notA = [&file](const QString &key, const char *what) {
        return QStringLiteral("\"%1\" is \"%2\", not %3").arg(key, file.value(key).toString().left(40), QLatin1String(what));
    };
    for (const char *name : {"ISql/Left", "ISql/Top", "ISql/Width", "ISql/Height"}) {
        const QString key = QLatin1String(name);
        if (!file.contains(key))
            continue;
        bool ok = false;
        const int value = file.value(key).toString().trimmed().toInt(&ok);
        const bool extent = key.endsWith(QLatin1String("Width")) || key.endsWith(QLatin1String("Height"));
        if (!ok || (extent && value < 0))
            return notA(key, extent ? "a size" : "a number");
    }
    const QString stateKey = QStringLiteral("ISql/WindowState");
    if (file.contains(stateKey)) {
        const QString state = file.value(stateKey).toString();
        if (state != QLatin1String("Normal") && state != QLatin1String("Minimized") && state != QLatin1String("Maximized"))
            return notA(stateKey, "a window state");
    }
    const std::pair<const char *, const char *> lists[] = {{"RecentFiles", "Path"}, {"ListBoxSQLHistory", "Item"}};
    for (const auto &[list, entry] : lists) {
        const QString sizeKey = QLatin1String(list) + QStringLiteral("/size");
        if (!file.contains(sizeKey))
            continue;
        bool ok = false;
        const int size = file.value(sizeKey).toString().trimmed().toInt(&ok);
        if (!ok || size < 0)
            return notA(sizeKey, "a count");
        if (size > keys.size())
            return QStringLiteral("\"%1\" counts %2 entries that are not there").arg(sizeKey).arg(size);
        for (int i = 1; i <= size; ++i) {
            const QString key = QStringLiteral("%1/%2/%3").arg(QLatin1String(list)).arg(i).arg(QLatin1String(entry));
            if (!file.contains(key))
                return QStringLiteral("\"%1\" is missing").arg(key);
        }
    }
    return {};
}
} // namespace

std::optional<MainWindowLayout> MainWindowLayout::Read(const QString &fileName, QString *problem)
{
    if (!QFileInfo::exists(fileName))
        return std::nullopt;
    QSettings file(fileName, QSettings::IniFormat);
    QString trouble;
    if (file.status() != QSettings::NoError)
        trouble = PutAside(fileName, QStringLiteral("cannot be read"));
    else if (const QString damage = Damage(file); !damage.isEmpty())
        trouble = PutAside(fileName, QStringLiteral("is damaged (%1)").arg(damage));
    if (!trouble.isEmpty()) {
        if (problem)
            *problem = trouble;
        return std::nullopt;
    }

    MainWindowLayout layout;
    const int files = file.beginReadArray(QStringLiteral("RecentFiles"));
    for (int i = 0; i < files; ++i) {
        file.setArrayIndex(i);
        layout.recentFiles.append({file.value(QStringLiteral("DisplayText")).toString(),
                                   file.value(QStringLiteral("Path")).toString()});
    }
    file.endArray();
    layout.openDialogFolder = file.value(QStringLiteral("OpenDialog/InitialDir")).toString();
    layout.defaultMonitor = file.value(QStringLiteral("ISql/DefaultMonitor"), layout.defaultMonitor).toString();
    layout.geometry = QRect(file.value(QStringLiteral("ISql/Left")).toInt(), file.value(QStringLiteral("ISql/Top")).toInt(),
                            file.value(QStringLiteral("ISql/Width")).toInt(), file.value(QStringLiteral("ISql/Height")).toInt());
    const QString state = file.value(QStringLiteral("ISql/WindowState")).toString();
    layout.windowState = state == QLatin1String("Maximized")   ? WindowState::Maximized
                         : state == QLatin1String("Minimized") ? WindowState::Minimized
                                                               : WindowState::Normal;
    const int items = file.beginReadArray(QStringLiteral("ListBoxSQLHistory"));
    for (int i = 0; i < items; ++i) {
        file.setArrayIndex(i);
        layout.historyItems.append(file.value(QStringLiteral("Item")).toString());
    }
    file.endArray();
    layout.saveDialogFolder = file.value(QStringLiteral("SaveDialog/InitialDir")).toString();
    return layout;
}

void MainWindowLayout::Write(const QString &fileName) const
{
    QSettings file(fileName, QSettings::IniFormat);
    file.clear();
    file.beginWriteArray(QStringLiteral("RecentFiles"), static_cast<int>(recentFiles.size()));
    for (int i = 0; i < recentFiles.size(); ++i) {
        file.setArrayIndex(i);
        file.setValue(QStringLiteral("DisplayText"), recentFiles[i].displayText);
        file.setValue(QStringLiteral("Path"), recentFiles[i].path);
    }
    file.endArray();
    file.setValue(QStringLiteral("OpenDialog/InitialDir"), openDialogFolder);
    file.setValue(QStringLiteral("ISql/DefaultMonitor"), defaultMonitor);
    file.setValue(QStringLiteral("ISql/Height"), geometry.height());
    file.setValue(QStringLiteral("ISql/Left"), geometry.left());
    file.setValue(QStringLiteral("ISql/Top"), geometry.top());
    file.setValue(QStringLiteral("ISql/Width"), geometry.width());
    file.setValue(QStringLiteral("ISql/WindowState"), QLatin1String(stateName(windowState)));
    file.beginWriteArray(QStringLiteral("ListBoxSQLHistory"), static_cast<int>(historyItems.size()));
    for (int i = 0; i < historyItems.size(); ++i) {
        file.setArrayIndex(i);
        file.setValue(QStringLiteral("Item"), historyItems[i]);
    }
    file.endArray();
    file.setValue(QStringLiteral("SaveDialog/InitialDir"), saveDialogFolder);
    file.sync();
    if (file.status() != QSettings::NoError)
        Log().exception(Exception(QStringLiteral("The layout file %1 could not be written").arg(fileName)));
    else
        PrivateFiles::restrict(fileName); // it holds the SQL history
}

FirstStartGeometry FirstStartGeometry::For(const QRect &monitor, const QRect &desktop)
{
    FirstStartGeometry result;
    const int width = static_cast<int>(monitor.width() * 0.8);
    const int height = static_cast<int>(monitor.height() * 0.9);
    const int left = std::max(monitor.left() + (monitor.width() - width) / 2, desktop.left());
    const int top = std::max(monitor.top() + (monitor.height() - height) / 2, desktop.top());
    result.window = QRect(left, top, width, height);
    result.historyWidth = width / 3;
    return result;
}
