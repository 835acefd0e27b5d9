/*
 * Collects the system's description from an os-release file and uname() and shows it in a modal
 * box. read() parses the file through readAssignments() and unquote() into a key/value table, then
 * picks the name fields from it and adds the kernel fields. caption() and text() format the result
 * and tolerate empty fields.
 */
#include "system/OperatingSystemInfo.h"

#include "platform/log/Logger.h"

#include <QFile>
#include <QHash>
#include <QIcon>
#include <QMessageBox>

#include <sys/utsname.h>

namespace {

// The value of one os-release assignment: shell-like, optionally in single or double quotes;
// inside double quotes a backslash escapes $, ", \ and `.
QString unquote(const QString &raw)
{
    const QString value = raw.trimmed();
    // Two characters are the least that can hold a pair of quotes. This also keeps front() and
    // back() off an empty string and stops a lone quote from matching itself.
    if (value.size() < 2)
        return value;
    const QChar quote = value.front();
    if ((quote != u'"' && quote != u'\'') || value.back() != quote)
        return value;
    const QString inner = value.mid(1, value.size() - 2);
    if (quote == u'\'')
        return inner;
    QString result;
    result.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner.at(i);
        // Skipping past the escaped character keeps it from starting another escape. Any other
        // backslash stays: "a\$b" becomes a$b, but "a\xb" is unchanged. A backslash at the very
        // end is kept too.
        if (c == u'\\' && i + 1 < inner.size() && QStringLiteral("$\"\\`").contains(inner.at(i + 1)))
            result += inner.at(++i);
        else
            result += c;
    }
    return result;
}

QHash<QString, QString> readAssignments(const QString &path)
{
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        // Drops lines without "=" and lines with nothing before it. Only the first "=" splits, so
        // a value may contain more of them; of duplicate keys the last one wins.
        if (equals <= 0)
            continue;
        values.insert(line.left(equals).trimmed(), unquote(line.mid(equals + 1)));
    }
    return values;
}

} // namespace

OperatingSystemInfo OperatingSystemInfo::read(const QString &osReleaseFile)
{
    QHash<QString, QString> release;
    if (!osReleaseFile.isEmpty()) {
        release = readAssignments(osReleaseFile);
    } else {
        release = readAssignments(QStringLiteral("/etc/os-release"));
        // The second file is tried when the first yields no assignments at all, not when it merely
        // lacks a key. A file named by the caller has no such fallback.
        if (release.isEmpty())
            release = readAssignments(QStringLiteral("/usr/lib/os-release"));
    }

    OperatingSystemInfo info;
    info.name = release.value(QStringLiteral("NAME"));
    info.prettyName = release.value(QStringLiteral("PRETTY_NAME"));
    if (info.prettyName.isEmpty()) {
        const QString version = release.value(QStringLiteral("VERSION"));
        info.prettyName = version.isEmpty() ? info.name : info.name + QLatin1Char(' ') + version;
    }

    struct utsname kernel = {};
    // If uname() fails, the three kernel fields stay empty.
    if (uname(&kernel) == 0) {
        info.kernelName = QString::fromLocal8Bit(kernel.sysname);
        info.kernelRelease = QString::fromLocal8Bit(kernel.release);
        info.machine = QString::fromLocal8Bit(kernel.machine);
    }
    return info;
}

QString OperatingSystemInfo::caption() const
{
    const QString system = !name.isEmpty() ? name : kernelName;
    return QStringLiteral("About ") + system;
}

QString OperatingSystemInfo::text() const
{
    // Empty parts are left out so that the joined line has no doubled spaces, for example "Kernel:
    // Linux 6.1.0 x86_64".
    QStringList kernel;
    for (const QString &part : {kernelName, kernelRelease, machine})
        if (!part.isEmpty())
            kernel << part;
    QStringList lines;
    if (!prettyName.isEmpty())
        lines << prettyName;
    lines << QStringLiteral("Kernel: ") + kernel.join(QLatin1Char(' '));
    return lines.join(QLatin1Char('\n'));
}

void ShowOperatingSystemAbout(QWidget *parent, const QIcon &icon, const QString &osReleaseFile)
{
    const OperatingSystemInfo info = OperatingSystemInfo::read(osReleaseFile);
    Log().message(QStringLiteral("ShowOperatingSystemAbout: ") + info.prettyName);
    QMessageBox box(QMessageBox::Information, info.caption(), info.text(), QMessageBox::Ok, parent);
    if (!icon.isNull())
        box.setIconPixmap(icon.pixmap(32, 32));
    box.exec();
}
