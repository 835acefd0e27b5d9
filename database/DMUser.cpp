/*
 * Reads user permissions from the database catalogue through read-only queries whose SQL is loaded
 * from files. The constructor prepares the queries, Open runs one and fetches its rows, and
 * FindUserAuthority then takes two flags from the row it finds. CheckUserAuthority makes that
 * whole pass with a temporary module and logs an Exception instead of passing it on.
 */
#include "database/DMUser.h"

#include "Setting/DatasetFiles.h"
#include "database/DMDatabase.h"
#include "platform/Exception.h"
#include "platform/data/ResultSet.h"
#include "platform/log/Logger.h"

#include <utility>

namespace {

const QString kSubFolder = QStringLiteral("DMUser");

// The cell of `column` in the row the result is on; throws Exception when there is no such column.
QString CurrentText(const ResultSet &rows, const QString &column)
{
    for (int c = 0; c < rows.columnCount(); ++c)
        if (rows.fields().at(c).name.compare(column, Qt::CaseInsensitive) == 0)
            return rows.text(rows.currentRow(), c);
    throw Exception(QStringLiteral("Field '%1' not found").arg(column));
}

} // namespace

TDMUser::TDMUser(Connection &connection)
{
    const std::pair<Query *, const char *> queries[] = {
        {&QueryUser, "QueryUser"},
        {&QueryUserPerm, "QueryUserPerm"},
        {&QuerySystemTable, "QuerySystemTable"},
        {&QuerySystemTrigger, "QuerySystemTrigger"},
    };
    for (const auto &[query, name] : queries) {
        // The name goes in first: LoadQuerySQL receives only the folder and the query, so the name
        // tells it which file to read.
        query->setName(QLatin1String(name));
        query->setConnection(&connection);
        query->setReadOnly(true);
        LoadQuerySQL(kSubFolder, query);
    }
}

TDMUser::~TDMUser() = default;

ResultSet &TDMUser::Open(Query &query)
{
    ResultSet &rows = query.open();
    rows.fetchAll();
    if (&query == &QueryUserPerm)
        QueryUserPermAfterOpen();
    return rows;
}

void TDMUser::QueryUserPermAfterOpen()
{
    LoadFieldLabels(kSubFolder, &QueryUserPerm);
}

void TDMUser::FindUserAuthority(const QString &userName, bool &dbaAuthority, bool &resourceAuthority)
{
    // A successful find leaves the result on the matching row, which is the one CurrentText reads.
    if (!DBFind(&QueryUserPerm, QStringLiteral("user_name"), userName))
        return;
    const ResultSet &rows = *QueryUserPerm.resultSet();
    // A missing resourceauth column throws after dbaAuthority has already been set.
    dbaAuthority = CurrentText(rows, QStringLiteral("dbaauth")) == QLatin1String("Y");
    resourceAuthority = CurrentText(rows, QStringLiteral("resourceauth")) == QLatin1String("Y");
}

void CheckUserAuthority(TDMDatabase &database, bool &dbaAuthority, bool &resourceAuthority)
{
    MethodLog log(QStringLiteral("CheckUserAuthority()"));
    // Cleared up front because FindUserAuthority leaves both untouched when the user has no row.
    dbaAuthority = false;
    resourceAuthority = false;
    try {
        TDMUser user(database.FDConnection1);
        user.Open(user.QueryUserPerm);
        user.FindUserAuthority(CurrentUserName(database.FDConnection1), dbaAuthority, resourceAuthority);
    } catch (const Exception &e) {
        Log().exception(e);
    }
}
