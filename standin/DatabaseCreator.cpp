/*
 * Creates database files: create() refuses an existing file or a missing folder, then lets
 * DatabaseMetadata fill the new file, and anywherePath() works out a file's full path for callers.
 */
#include "standin/DatabaseCreator.h"

#include "standin/DatabaseMetadata.h"
#include "standin/SqliteQuery.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace standin {

// "sales" becomes "sales.db", but "sales.v2" already has an extension and stays. If the current
// folder cannot be determined, the path is returned without being made absolute.
std::string DatabaseCreator::anywherePath(const std::string &file)
{
    std::filesystem::path path(file);
    if (path.extension().empty())
        path += ".db";
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path.string() : absolute.lexically_normal().string();
}

void DatabaseCreator::create(const std::string &path, const std::string &dbaUser,
                             const std::string &dbaPassword)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // SQLite would simply open an existing file, so the check has to come first; it also keeps the
    // cleanup below from removing a database that was there before.
    if (fs::exists(path, error))
        throw StandinError("HY000", -644,
                           "Unable to create database: the file '" + path + "' already exists");
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, error))
        throw StandinError("HY000", -644,
                           "Unable to create database: the folder '" + folder.string() + "' does not exist");
    sqlite3 *db = nullptr;
    int result = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    try {
        if (result != SQLITE_OK)
            throw SqliteQuery::error(db, result);
        DatabaseMetadata(db).ensure(dbaUser, dbaPassword);
    } catch (...) {
        // The error was built from the handle before this point, so the handle can be closed now,
        // ahead of removing the half-made file.
        sqlite3_close_v2(db);
        fs::remove(path, error);
        throw;
    }
    sqlite3_close_v2(db);
}

} // namespace standin
