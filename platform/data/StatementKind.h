#pragma once

#include <QString>

// What a statement does to the transaction of a manual-commit connection, judged from its first
// keyword (comments and blanks before it are skipped) and, for a read, from the words after it.
enum class StatementKind {
    Read,     // SELECT, WITH, VALUES, SHOW, EXPLAIN, PRAGMA, DESCRIBE without a word that writes
              // (INSERT, DELETE, INTO, CALL ...) anywhere outside quotes and comments; a PRAGMA
              // without "="
    Change,   // anything else (CALL too: a procedure may change data): stays until COMMIT or ROLLBACK
    Begin,    // BEGIN / START TRANSACTION
    Commit,   // COMMIT
    Rollback, // ROLLBACK (without TO SAVEPOINT)
};

[[nodiscard]] StatementKind ClassifyStatement(const QString &sql);
