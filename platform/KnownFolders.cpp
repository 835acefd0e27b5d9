/*
 * Works out the folders afresh on each call. Three of them come from an XDG variable with a
 * fallback under the home folder; the documents folder comes from Qt.
 */
#include "platform/KnownFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString withoutTrailingSeparator(QString path)
{
    // The size check keeps the root "/" from becoming empty.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString homeSubFolder(const char *variable, const char *fallback)
{
    QString value = qEnvironmentVariable(variable);
    // A relative value is ignored as if unset, as the XDG specification asks.
    if (value.isEmpty() || !QDir::isAbsolutePath(value)) {
        const QString home = QDir::homePath();
        if (home.isEmpty())
            return {};
        value = home + QLatin1Char('/') + QLatin1String(fallback);
    }
    return withoutTrailingSeparator(QDir::cleanPath(value));
}

} // namespace

namespace KnownFolders {

QString commonAppData()
{
    return homeSubFolder("XDG_CONFIG_HOME", ".config");
}

QString commonDocuments()
{
    return homeSubFolder("XDG_DATA_HOME", ".local/share");
}

QString personalDocuments()
{
    return withoutTrailingSeparator(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString userState()
{
    return homeSubFolder("XDG_STATE_HOME", ".local/state");
}

} // namespace KnownFolders
