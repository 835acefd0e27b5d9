/*
 * Copies a live SQLite database into a folder through a temporary file. copy() checks the target,
 * runs the online backup between two connections of its own, closes both and only then renames the
 * result into place. A failed backup step or rename removes the temporary file and is reported as
 * a backup error.
 */
#include "standin/DatabaseBackup.h"

#include "standin/SqliteQuery.h"

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace standin {

namespace {

struct Closer
{
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, Closer>;

Database open(const std::string &path, int flags)
{
    sqlite3 *raw = nullptr;
    const int result = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    // The handle is owned before the result is checked, because SQLite usually returns one even
    // when opening fails, and it must be closed and can supply the error text.
    Database db(raw);
    if (result != SQLITE_OK)
        throw SqliteQuery::error(db.get(), result);
    sqlite3_busy_timeout(db.get(), 5000);
    return db;
}

StandinError backupFailed(const std::string &detail)
{
    return {"HY000", -697, "Error during backup: " + detail};
}

} // namespace

std::string DatabaseBackup::copy(const std::string &databaseFile, const std::string &folder)
{
    namespace fs = std::filesystem;
    if (folder.empty())
        throw backupFailed("no backup folder named");
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw backupFailed("the folder " + folder + " cannot be created: " + error.message());
    const fs::path target = fs::path(folder) / fs::path(databaseFile).filename();
    // Compares the files themselves, not the spelling of their paths, so a symbolic link or a
    // relative path to the source is caught too.
    if (fs::exists(target) && fs::equivalent(target, databaseFile, error))
        throw backupFailed("the backup would replace the database file itself");
    // The temporary file lies in the target's folder, so that the rename stays within one file
    // system; the process number keeps two processes apart.
    const fs::path temporary = target.string() + ".standin-" + std::to_string(::getpid()) + ".tmp";

    {
        Database source = open(databaseFile, SQLITE_OPEN_READONLY);
        Database destination = open(temporary.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        sqlite3_backup *backup = sqlite3_backup_init(destination.get(), "main", source.get(), "main");
        if (!backup)
            throw SqliteQuery::error(destination.get(), sqlite3_errcode(destination.get()));
        int result = SQLITE_OK;
        do {
            // The count -1 copies all remaining pages in one step. Busy and locked are passing
            // states and are tried again after 50 ms; SQLITE_DONE or another error ends the loop.
            result = sqlite3_backup_step(backup, -1);
            if (result == SQLITE_BUSY || result == SQLITE_LOCKED)
                sqlite3_sleep(50);
        } while (result == SQLITE_OK || result == SQLITE_BUSY || result == SQLITE_LOCKED);
        // The backup must be finished before either connection closes.
        sqlite3_backup_finish(backup);
        if (result != SQLITE_DONE) {
            destination.reset();
            fs::remove(temporary, error);
            throw backupFailed(sqlite3_errstr(result));
        }
    }
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        throw backupFailed("the copy cannot be placed in " + folder);
    }
    return target.string();
}

} // namespace standin
