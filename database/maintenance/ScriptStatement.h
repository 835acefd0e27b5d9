#pragma once

#include "platform/data/Query.h"

#include <QHash>
#include <QString>

class Connection;

// One statement loaded from an installed script file, with named macros: "!name" and "&name" are
// replaced by the macro's text as it is, without quoting, when the statement is prepared. Unlike
// the macros of a Query they are replaced inside quotes too, because the script files put the
// values inside string literals and quoted identifiers ('!backup_folder', "!event_name"); so the
// caller passes every value through SqlLiteralText() or SqlIdentifierText() first. A placeholder
// whose macro is not set stays as it is. Names compare without letter case; "!a" is never part
// of "!a_1".
class ScriptStatement
{
public:
    // The prepared text is logged under logName.
    ScriptStatement(Connection &connection, QString logName);

    // The whole file becomes the statement. Throws Exception when it cannot be read.
    void Load(const QString &path);
    [[nodiscard]] const QString &Text() const { return m_text; }

    // Whether the statement has a placeholder for the macro, so that optional macros are set only
    // where a script uses them.
    [[nodiscard]] bool UsesMacro(const QString &name) const;
    void SetMacro(const QString &name, const QString &text);

    // Replaces the macros, gives the result to Statement() (which sends it as it stands: no
    // further macros or parameters) and logs it. Returns the prepared text.
    QString Prepare();

    // Open or execute it after Prepare().
    [[nodiscard]] Query &Statement() { return m_query; }

private:
    Query m_query;
    QString m_logName;
    QString m_text;
    QHash<QString, QString> m_macros; // case-folded name -> text
};
