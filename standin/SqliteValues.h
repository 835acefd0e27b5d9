#pragma once

#include "standin/Value.h"

#include <string>

struct sqlite3_stmt;

namespace standin {

// How the engine describes and moves values between its SQLite statements and the wire.

// A result column from its declared type ("CHAR(128)", "NUMERIC(10,2)", "TIMESTAMP" ...).
[[nodiscard]] ColumnInfo describeDeclared(const std::string &name, const std::string &declaredType);
// A result column without a declared type (an expression), from the storage class of its first value.
[[nodiscard]] ColumnInfo describeByValue(const std::string &name, int storageClass);
// The value of a column of the statement's current row.
[[nodiscard]] Value readValue(sqlite3_stmt *statement, int column);
// Binds a parameter (1-based), copying texts and blobs.
void bindValue(sqlite3_stmt *statement, int index, const Value &value);

} // namespace standin
