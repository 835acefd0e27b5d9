#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace standin {

// The stand-in's own tables inside a database file: users with their authorities and salted
// password hashes (standin_user), options set with SET OPTION (standin_option) and events
// (standin_event). The catalogue views (SYS.SYSUSERPERM, SYSEVENT ...) read them.
class DatabaseMetadata
{
public:
    struct User
    {
        std::int64_t id = -1;
        std::string name;
        bool dba = false;
        bool resource = false;
        bool hasPassword = false;
    };

    // The name under which options for everyone are stored.
    static constexpr const char *publicName = "PUBLIC";

    explicit DatabaseMetadata(sqlite3 *db)
        : m_db(db)
    {
    }

    // Creates the tables when the file has none yet (a new file, or an SQLite file that the
    // stand-in opens for the first time), with the users SYS, PUBLIC (groups) and the DBA user.
    void ensure(std::string_view dbaUser, std::string_view dbaPassword);
    [[nodiscard]] bool exists() const;

    // The user when the password matches; throws 28000 "Invalid user ID or password" otherwise.
    [[nodiscard]] User authenticate(std::string_view name, std::string_view password) const;
    [[nodiscard]] std::optional<User> user(std::string_view name) const;
    [[nodiscard]] std::vector<std::string> userNames() const;

    // GRANT CONNECT: a new user, or a new password for one; without a password the user cannot
    // connect.
    void grantConnect(std::string_view name, const std::optional<std::string> &password);
    // DBA, RESOURCE, SCHEDULE, GROUP or REMOTE DBA; throws 42000 for another word, 28000 for an
    // unknown user.
    void setAuthority(std::string_view name, std::string_view authority, bool granted);
    void dropUser(std::string_view name);

    // owner is PUBLIC or a user name; an empty value removes the setting.
    void setOption(std::string_view owner, std::string_view name, std::string_view value);
    // The user's own setting, else PUBLIC's, else nothing.
    [[nodiscard]] std::optional<std::string> option(std::string_view user, std::string_view name) const;

    // Throws 42S01 when an event of that name exists.
    void createEvent(std::string_view name, std::string_view source, std::int64_t creator);
    // Throws 42S02 for a missing event unless ifExists.
    void dropEvent(std::string_view name, bool ifExists);

private:
    sqlite3 *m_db;
};

} // namespace standin
