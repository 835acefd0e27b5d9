/*
 * Finds xdg-open on PATH, starts it detached on the target and reports any failure as an errno
 * value.
 */
#include "system/DesktopOpen.h"

#include "platform/log/Logger.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>

int OpenWithDesktop(const QString &target)
{
    const QString opener = QStringLiteral("xdg-open");
    const QString path = QStandardPaths::findExecutable(opener);
    if (path.isEmpty())
        return ENOENT;
    // Cleared so that an earlier call's leftover errno is not taken for this failure.
    errno = 0;
    if (!QProcess::startDetached(path, {target})) {
        const int error = errno != 0 ? errno : ENOEXEC;
        Log().osError(QStringLiteral("OpenWithDesktop ") + target, error);
        return error;
    }
    return 0;
}
