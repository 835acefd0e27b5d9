#pragma once

#include <QString>

// A file named to be opened (on the command line, dropped on the window, handed over by a later
// start): what it is, told from its contents rather than its name, and why it cannot be opened.
struct FileToOpen
{
    enum class Kind { SqliteDatabase, Text, Missing, Folder, Unreadable };

    // The path made absolute against folder (the current folder when empty).
    static FileToOpen Examine(const QString &path, const QString &folder = {});

    QString path;
    Kind kind = Kind::Missing;
    // What the user is told when the file cannot be opened; empty for a database or a text.
    QString problem;

    [[nodiscard]] bool isDatabase() const { return kind == Kind::SqliteDatabase; }
    [[nodiscard]] bool canOpen() const { return kind == Kind::SqliteDatabase || kind == Kind::Text; }
};
