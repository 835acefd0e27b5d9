#pragma once

#include <QString>

// Values and names that the maintenance code places into SQL text it builds or fills into script
// files. Every such value goes through one of these two, so that a quote in a folder, a table or
// a password cannot end the literal or identifier it was put in.

// The text for inside a '...' string literal: backslashes doubled (SQL Anywhere reads them as
// escapes) and single quotes doubled. C:\Backup becomes C:\\Backup; O'Brien becomes O''Brien.
[[nodiscard]] QString SqlLiteralText(const QString &value);

// The text for inside a "..." quoted identifier: double quotes doubled.
[[nodiscard]] QString SqlIdentifierText(const QString &name);
