#pragma once

#include <string>

namespace standin {

// CREATE DATABASE: a new database file with the stand-in's tables and its DBA user.
class DatabaseCreator
{
public:
    // The path an SQL Anywhere server gives the file: relative paths from the server's current
    // folder, ".db" appended when the name has no extension.
    [[nodiscard]] static std::string anywherePath(const std::string &file);
    // Throws StandinError when the file exists or cannot be written.
    static void create(const std::string &path, const std::string &dbaUser, const std::string &dbaPassword);
};

} // namespace standin
