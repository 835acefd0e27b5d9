#include "standin/DatabaseMetadata.h"

#include "standin/PasswordHasher.h"
#include "standin/SqliteQuery.h"
#include "standin/TextUtilities.h"

#include <sqlite3.h>

namespace standin {

namespace {

StandinError invalidLogin()
{
    return {"28000", -103, "Invalid user ID or password"};
}

StandinError unknownUser(std::string_view name)
{
    return {"28000", -140, "User ID '" + std::string(name) + "' does not exist"};
}

} // namespace

// Looking for one table is enough, because ensure() creates all three within one savepoint.
bool DatabaseMetadata::exists() const
{
    return SqliteQuery::scalar(m_db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = "
                                     "'standin_user'")
               .value_or("0") != "0";
}

// Does nothing when the tables exist, so the given user and password then have no effect.
// Otherwise it makes SYS (0), the DBA user (1) and PUBLIC (2); SYS and PUBLIC get no password. A
// DBA name equal to one of those breaks the UNIQUE rule and undoes everything.
void DatabaseMetadata::ensure(std::string_view dbaUser, std::string_view dbaPassword)
{
    if (exists())
        return;
    // A savepoint also works inside a transaction that is already open, where BEGIN would fail.
    SqliteQuery::execute(m_db, "SAVEPOINT standin_metadata");
    try {
        SqliteQuery::execute(m_db, R"(
CREATE TABLE standin_user (
    user_id INTEGER PRIMARY KEY,
    user_name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_salt BLOB,
    password_hash BLOB,
    resourceauth TEXT NOT NULL DEFAULT 'N',
    dbaauth TEXT NOT NULL DEFAULT 'N',
    scheduleauth TEXT NOT NULL DEFAULT 'N',
    remotedbaauth TEXT NOT NULL DEFAULT 'N',
    user_group TEXT NOT NULL DEFAULT 'N',
    remarks TEXT);
CREATE TABLE standin_option (
    user_name TEXT NOT NULL COLLATE NOCASE,
    option_name TEXT NOT NULL COLLATE NOCASE,
    value TEXT NOT NULL,
    PRIMARY KEY (user_name, option_name));
CREATE TABLE standin_event (
    event_id INTEGER PRIMARY KEY,
    event_name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    creator INTEGER,
    enabled TEXT NOT NULL DEFAULT 'Y',
    source TEXT NOT NULL,
    created TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f','now','localtime')));
INSERT INTO standin_user (user_id, user_name, user_group) VALUES (0, 'SYS', 'Y');
INSERT INTO standin_user (user_id, user_name, user_group) VALUES (2, 'PUBLIC', 'Y');
)");
        const PasswordHasher::Hash hash = PasswordHasher::hash(dbaPassword);
        SqliteQuery insert(m_db,
                           "INSERT INTO standin_user (user_id, user_name, password_salt, password_hash, "
                           "resourceauth, dbaauth, scheduleauth) VALUES (1, ?, ?, ?, 'Y', 'Y', 'Y')");
        insert.bind(1, dbaUser).bindBlob(2, hash.salt).bindBlob(3, hash.hash).run();
        SqliteQuery::execute(m_db, "RELEASE standin_metadata");
    } catch (...) {
        // ROLLBACK TO undoes the changes but leaves the savepoint open, so it has to be released
        // as well.
        SqliteQuery::execute(m_db, "ROLLBACK TO standin_metadata; RELEASE standin_metadata");
        throw;
    }
}

// An unknown name, a user without a password and a wrong password all give the same error, so the
// answer does not tell which names exist.
DatabaseMetadata::User DatabaseMetadata::authenticate(std::string_view name, std::string_view password) const
{
    SqliteQuery query(m_db, "SELECT user_id, user_name, dbaauth, resourceauth, password_salt, password_hash "
                            "FROM standin_user WHERE user_name = ?");
    query.bind(1, name);
    // Result columns count from 0 and parameters from 1, so column 5 is password_hash. The step
    // comes first, as there is no column to test without a row.
    if (!query.step() || query.isNull(5))
        throw invalidLogin();
    const PasswordHasher::Hash stored{query.blob(4), query.blob(5)};
    if (!PasswordHasher::verify(password, stored))
        throw invalidLogin();
    return User{query.integer(0), query.text(1), query.text(2) == "Y", query.text(3) == "Y", true};
}

// Lets SQL test the hash for null, so that the hash itself is not read.
std::optional<DatabaseMetadata::User> DatabaseMetadata::user(std::string_view name) const
{
    SqliteQuery query(m_db, "SELECT user_id, user_name, dbaauth, resourceauth, password_hash IS NOT NULL "
                            "FROM standin_user WHERE user_name = ?");
    query.bind(1, name);
    if (!query.step())
        return std::nullopt;
    return User{query.integer(0), query.text(1), query.text(2) == "Y", query.text(3) == "Y",
                query.integer(4) != 0};
}

std::vector<std::string> DatabaseMetadata::userNames() const
{
    std::vector<std::string> names;
    SqliteQuery query(m_db, "SELECT user_name FROM standin_user ORDER BY user_id");
    while (query.step())
        names.push_back(query.text(0));
    return names;
}

// Creates the user or replaces the password of an existing one, whose id and authorities stay as
// they are. No password means nulls in both columns, which bars the user from logging in; an empty
// password is still a password and is hashed.
void DatabaseMetadata::grantConnect(std::string_view name, const std::optional<std::string> &password)
{
    std::string salt;
    std::string hash;
    if (password) {
        PasswordHasher::Hash computed = PasswordHasher::hash(*password);
        salt = std::move(computed.salt);
        hash = std::move(computed.hash);
    }
    if (user(name)) {
        SqliteQuery update(
            m_db, "UPDATE standin_user SET password_salt = ?, password_hash = ? WHERE user_name = ?");
        if (password)
            update.bindBlob(1, salt).bindBlob(2, hash);
        else
            update.bindNull(1).bindNull(2);
        update.bind(3, name).run();
        return;
    }
    // With only the three built-in users the next id is 3, which stays clear of the range
    // dropUser() protects. The id of a dropped user is given out again if it was the highest.
    SqliteQuery insert(m_db, "INSERT INTO standin_user (user_id, user_name, password_salt, password_hash) "
                             "VALUES ((SELECT max(user_id) + 1 FROM standin_user), ?, ?, ?)");
    insert.bind(1, name);
    if (password)
        insert.bindBlob(2, salt).bindBlob(3, hash);
    else
        insert.bindNull(2).bindNull(3);
    insert.run();
}

// A column name cannot be a bound parameter, so it is joined into the SQL; it comes from this
// fixed list, not from the caller's text.
void DatabaseMetadata::setAuthority(std::string_view name, std::string_view authority, bool granted)
{
    const std::string wanted = upper(authority);
    std::string column;
    if (wanted == "DBA")
        column = "dbaauth";
    else if (wanted == "RESOURCE")
        column = "resourceauth";
    else if (wanted == "SCHEDULE")
        column = "scheduleauth";
    else if (wanted == "GROUP")
        column = "user_group";
    else if (wanted == "REMOTE DBA")
        column = "remotedbaauth";
    else
        throw StandinError::syntax("'" + std::string(authority) + "'");
    // An UPDATE that matches no row succeeds silently, so the missing user has to be found
    // beforehand.
    if (!user(name))
        throw unknownUser(name);
    SqliteQuery update(m_db, "UPDATE standin_user SET " + column + " = ? WHERE user_name = ?");
    update.bind(1, granted ? "Y" : "N").bind(2, name).run();
}

void DatabaseMetadata::dropUser(std::string_view name)
{
    const std::optional<User> found = user(name);
    if (!found)
        throw unknownUser(name);
    // Ids 0 to 2 are SYS, the DBA user and PUBLIC, which ensure() creates.
    if (found->id <= 2)
        throw StandinError::permissionDenied("the user " + found->name + " cannot be removed");
    // Options are tied to the user's name, not the id; left behind, they would pass to a later
    // user of the same name.
    SqliteQuery(m_db, "DELETE FROM standin_option WHERE user_name = ?").bind(1, name).run();
    SqliteQuery(m_db, "DELETE FROM standin_user WHERE user_name = ?").bind(1, name).run();
}

// An empty value removes the row, after which option() falls back to the publicName row for that
// user.
void DatabaseMetadata::setOption(std::string_view owner, std::string_view name, std::string_view value)
{
    if (value.empty()) {
        SqliteQuery(m_db, "DELETE FROM standin_option WHERE user_name = ? AND option_name = ?")
            .bind(1, owner)
            .bind(2, name)
            .run();
        return;
    }
    // The replacement works through the primary key, which ignores case: setting "Date_Format"
    // overwrites a row for "date_format".
    SqliteQuery(m_db,
                "INSERT OR REPLACE INTO standin_option (user_name, option_name, value) VALUES (?, ?, ?)")
        .bind(1, owner)
        .bind(2, name)
        .bind(3, value)
        .run();
}

// The comparison in ORDER BY is 0 for the user's own row and 1 for the publicName row, so with
// both present the user's own sorts first and LIMIT 1 keeps it. Nothing is returned when neither
// has the option.
std::optional<std::string> DatabaseMetadata::option(std::string_view user, std::string_view name) const
{
    SqliteQuery query(m_db, "SELECT value FROM standin_option WHERE option_name = ? AND user_name IN (?, ?) "
                            "ORDER BY user_name = ? LIMIT 1");
    query.bind(1, name).bind(2, user).bind(3, publicName).bind(4, publicName);
    if (!query.step())
        return std::nullopt;
    return query.text(0);
}

void DatabaseMetadata::createEvent(std::string_view name, std::string_view source, std::int64_t creator)
{
    // Checked first so that a duplicate, in any letter case, gives this error rather than a
    // constraint failure from the INSERT.
    if (SqliteQuery(m_db, "SELECT 1 FROM standin_event WHERE event_name = ?").bind(1, name).step())
        throw StandinError("42S01", -110, "Item '" + std::string(name) + "' already exists");
    SqliteQuery(m_db, "INSERT INTO standin_event (event_name, creator, source) VALUES (?, ?, ?)")
        .bind(1, name)
        .bind(2, creator)
        .bind(3, source)
        .run();
}

void DatabaseMetadata::dropEvent(std::string_view name, bool ifExists)
{
    SqliteQuery(m_db, "DELETE FROM standin_event WHERE event_name = ?").bind(1, name).run();
    // sqlite3_changes() reports on the latest completed change of the connection, so no other data
    // change may come between the DELETE and this test.
    if (sqlite3_changes(m_db) == 0 && !ifExists)
        throw StandinError("42S02", -1101, "Event '" + std::string(name) + "' not found");
}

} // namespace standin
