#pragma once

#include <string>

namespace standin {

// BACKUP DATABASE DIRECTORY: a consistent copy of a database file (its committed state, through
// SQLite's online backup) into a folder, under the file's own name. The copy is written beside the
// target under a temporary name and renamed over it, so an earlier backup is replaced whole or
// not at all. The folder is created when missing.
class DatabaseBackup
{
public:
    // Returns the path written. Throws StandinError for an empty folder, a folder that cannot be
    // created or written, or a source that cannot be read.
    static std::string copy(const std::string &databaseFile, const std::string &folder);
};

} // namespace standin
