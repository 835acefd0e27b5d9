/*
 * Turns connection settings into the key and value list that a driver is opened with, one builder
 * per kind of database. The SQL Anywhere builder leaves unset values out, while the others add
 * their keys even when the value is empty. Only the list for other ODBC sources runs the free
 * attribute text through the parser at the end, which splits it into checked pairs or throws.
 * Nothing is kept between calls, so each result depends on the arguments alone.
 */
#include "database/ConnectionParameterLists.h"

#include "Setting/FDConnectionSettings.h"
#include "platform/Exception.h"

namespace ConnectionParameterLists {

namespace {
// An empty value leaves the key out altogether, which is not the same as handing the driver a key
// with nothing in it.
void AddWhenSet(ConnectionParameters &list, const QString &name, const QString &value)
{
    if (!value.isEmpty())
        list.add(name, value);
}

QString HostLink(const QString &host)
{
    return QStringLiteral("CommLinks=tcpip(host=") + host + QLatin1Char(')');
}
} // namespace

ConnectionParameters SQLAnywhere(const TVlFDConnectionSettings &s)
{
    ConnectionParameters list;
    AddWhenSet(list, QStringLiteral("Database"), s.Database);
    AddWhenSet(list, QStringLiteral("DatabaseFile"), s.DatabaseFile);
    AddWhenSet(list, QStringLiteral("DriverID"), s.DriverID);
    AddWhenSet(list, QStringLiteral("Password"), s.Password);
    AddWhenSet(list, QStringLiteral("Server"), s.Server);
    AddWhenSet(list, QStringLiteral("User_Name"), s.User_Name);
    // With host "db1" and advanced text "Idle=5" this gives "CommLinks=tcpip(host=db1);Idle=5";
    // with no advanced text the semicolon stays at the end. The text is not parsed here, so a
    // malformed pair goes through to the driver.
    const QString advanced = s.HostName.isEmpty() ? s.ODBCAdvanced
                                                  : HostLink(s.HostName) + QLatin1Char(';') + s.ODBCAdvanced;
    list.add(QStringLiteral("ODBCAdvanced"), advanced);
    list.add(QStringLiteral("MetaDefSchema"), QStringLiteral("dba"));
    return list;
}

bool SQLAnywhereLoginPrompt(const TVlFDConnectionSettings &s)
{
    return s.Password.isEmpty() || s.User_Name.isEmpty();
}

ConnectionParameters MSSQL(const TVlFDConnectionSettings &s)
{
    ConnectionParameters list;
    list.add(QStringLiteral("Database"), s.Database);
    list.add(QStringLiteral("DriverID"), s.DriverID);
    list.add(QStringLiteral("Server"), s.Server);
    list.add(QStringLiteral("OSAuthent"), QStringLiteral("Yes"));
    return list;
}

ConnectionParameters SQLite(const TVlFDConnectionSettings &s)
{
    ConnectionParameters list;
    list.add(QStringLiteral("Database"), s.DatabaseFile);
    list.add(QStringLiteral("DriverID"), s.DriverID);
    list.add(QStringLiteral("StringFormat"), QStringLiteral("ANSI"));
    return list;
}

ConnectionParameters SQLiteFile(const QString &path, bool readOnly)
{
    ConnectionParameters list;
    list.add(QStringLiteral("Database"), path);
    list.add(QStringLiteral("DriverID"), QStringLiteral("SQLite"));
    list.add(QStringLiteral("StringFormat"), QStringLiteral("ANSI"));
    if (readOnly)
        list.add(QStringLiteral("OpenMode"), QStringLiteral("ReadOnly"));
    return list;
}

ConnectionParameters Other(const TVlFDConnectionSettings &s)
{
    QStringList advanced = OdbcAttributes(s.ODBCAdvanced);
    // Put in front after the parsing, so the link itself never passes through the checks of
    // OdbcAttributes(). The join below sets semicolons only between entries, so a host alone gets
    // none.
    if (!s.HostName.isEmpty())
        advanced.prepend(HostLink(s.HostName));
    ConnectionParameters list;
    list.add(QStringLiteral("Database"), QString());
    list.add(QStringLiteral("DatabaseFile"), QString());
    list.add(QStringLiteral("DriverID"), s.DriverID);
    list.add(QStringLiteral("ODBCAdvanced"), advanced.join(QLatin1Char(';')));
    list.add(QStringLiteral("Password"), s.Password);
    list.add(QStringLiteral("Server"), s.Server);
    list.add(QStringLiteral("User_Name"), s.User_Name);
    return list;
}

namespace {
[[noreturn]] void Malformed(const QString &pair, const QString &why)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the user's text is
    // not taken for a placeholder.
    throw Exception(QStringLiteral("ODBC Advanced: \"%1\" %2.").arg(pair, why));
}
} // namespace

// One pass with a single index: "DSN=a; PWD={x;y}" gives "DSN=a" and "PWD={x;y}", because the
// semicolon inside the braces does not end the value. Nothing is returned when any pair is
// malformed.
QStringList OdbcAttributes(const QString &text)
{
    QStringList pairs;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype start = at;
        // The name runs to "=", the value to the next ";" or, when braced, to its closing brace.
        while (at < text.size() && text[at] != QLatin1Char('=') && text[at] != QLatin1Char(';'))
            ++at;
        const QString name = text.mid(start, at - start).trimmed();
        // The pair ended before any "=". Blank text is an empty pair and is skipped; anything else
        // is an error.
        if (at == text.size() || text[at] == QLatin1Char(';')) {
            if (!name.isEmpty())
                Malformed(name, QStringLiteral("is not a name=value pair"));
            ++at;
            continue;
        }
        if (name.isEmpty()) {
            // Quotes just this pair in the message. Without a further semicolon end is -1, and a
            // length of -1 makes mid() take the rest of the text.
            const qsizetype end = text.indexOf(QLatin1Char(';'), at);
            Malformed(text.mid(start, end < 0 ? -1 : end - start).trimmed(), QStringLiteral("has no name"));
        }
        if (name.contains(QLatin1Char('{')) || name.contains(QLatin1Char('}')))
            Malformed(name, QStringLiteral("is not a name: it holds a brace"));
        ++at; // past "="
        // Blanks are passed first so that "PWD= {a;b}" is still seen as a braced value.
        while (at < text.size() && text[at].isSpace())
            ++at;
        const qsizetype valueStart = at;
        if (at < text.size() && text[at] == QLatin1Char('{')) {
            ++at;
            for (;;) {
                if (at >= text.size())
                    Malformed(name, QStringLiteral("opens a brace in its value that is not closed"));
                if (text[at] == QLatin1Char('}')) {
                    // A doubled brace is content, so both characters are passed together. In
                    // "{a}}b}" the scan steps over the pair and stops at the last brace.
                    if (at + 1 < text.size() && text[at + 1] == QLatin1Char('}')) {
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                ++at;
            }
            // Taken before the blanks after the brace are passed, so they do not end up in the
            // value.
            const qsizetype valueEnd = at;
            while (at < text.size() && text[at] != QLatin1Char(';'))
                if (!text[at++].isSpace())
                    Malformed(name, QStringLiteral("has text after the closing brace of its value"));
            pairs << name + QLatin1Char('=') + text.mid(valueStart, valueEnd - valueStart);
        } else {
            while (at < text.size() && text[at] != QLatin1Char(';'))
                ++at;
            // An empty value is accepted: "PWD=" comes out as "PWD=".
            const QString value = text.mid(valueStart, at - valueStart).trimmed();
            if (value.contains(QLatin1Char('{')) || value.contains(QLatin1Char('}')))
                Malformed(name, QStringLiteral("has a brace inside its value: put the whole value in "
                                               "braces, with }} for a closing brace"));
            pairs << name + QLatin1Char('=') + value;
        }
        // At the end of the text this goes one past its size, which is why the loop tests with "<"
        // and not "!=".
        ++at; // past ";"
    }
    return pairs;
}

} // namespace ConnectionParameterLists
