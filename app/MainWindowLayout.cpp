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

std::optional<MainWindowLayout> MainWindowLayout::Read(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return std::nullopt;
    QSettings file(fileName, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        const QString aside = fileName + QStringLiteral(".damaged");
        QFile::remove(aside);
        QFile::rename(fileName, aside);
        Log().exception(Exception(QStringLiteral("The layout file %1 cannot be read; it was kept as %2 and the "
                                                 "first-start layout is used")
                                      .arg(fileName, aside)));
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
