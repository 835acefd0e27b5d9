#include "database/ConnectionParameterLists.h"

#include "Setting/FDConnectionSettings.h"

namespace ConnectionParameterLists {

namespace {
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

ConnectionParameters Other(const TVlFDConnectionSettings &s)
{
    ConnectionParameters list;
    list.add(QStringLiteral("Database"), s.Database);
    list.add(QStringLiteral("DatabaseFile"), s.DatabaseFile);
    list.add(QStringLiteral("DriverID"), s.DriverID);
    list.add(QStringLiteral("ODBCAdvanced"), s.HostName.isEmpty() ? QString() : HostLink(s.HostName));
    list.add(QStringLiteral("Password"), s.Password);
    list.add(QStringLiteral("Server"), s.Server);
    list.add(QStringLiteral("User_Name"), s.User_Name);
    return list;
}

} // namespace ConnectionParameterLists
