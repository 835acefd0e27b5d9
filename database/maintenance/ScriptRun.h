#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class TDMDatabase;

// Reads a script file into its lines. Throws Exception when the file is missing or unreadable.
[[nodiscard]] QStringList ReadScriptLines(const QString &path);

// Runs the installed script file fileName of DocumentsScriptFolder() on the module's connection as
// a script of ";"-separated statements, one after another in file order; argument1, when given,
// replaces "&1" in the text (a value inside a string literal must have been through
// SqlLiteralText() first). The script text is logged under logLabel.
//
// Never raises and shows nothing: a missing file, a closed connection or the runner refusing to
// start are logged and swallowed. A statement that fails does not stop the ones after it; its
// failure is only logged.
void RunScriptFile(TDMDatabase &module, const QString &fileName, const std::optional<QString> &argument1,
                   const QString &logLabel);
