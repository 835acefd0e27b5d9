#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Connection;

// Runs a script of statements separated by ";" on a connection, one after another in script
// order. A statement that fails does not stop the ones after it and raises nothing: its failure is
// kept in failures(). Arguments replace "&1", "&2", ... in each statement before it is sent.
// Runs on the calling thread, synchronously.
class ScriptRunner
{
public:
    struct Failure
    {
        int index;         // position of the statement in Split(script), from 0
        QString statement; // as sent, arguments replaced
        QString message;   // the data source's message
    };

    explicit ScriptRunner(Connection &connection);

    // Argument n (from 1) replaces "&n". The texts go in as they are, without quoting: a caller
    // placing a value into a string literal doubles its quotes (and backslashes, where the data
    // source treats them as escapes) first.
    void setArguments(const QStringList &arguments) { m_arguments = arguments; }
    [[nodiscard]] const QStringList &arguments() const { return m_arguments; }

    // The statements of a script: split on ";" outside '...' literals ('' inside is a quote),
    // "..." identifiers and comments (-- to the end of the line, /* ... */), trimmed, without the
    // ";". Pieces holding only blanks and comments are dropped. Comments inside a statement stay.
    // An unterminated quote or comment runs to the end of the script.
    [[nodiscard]] static QStringList Split(const QString &script);

    // The statement with every "&n" whose n (all the digits after "&", so "&10" is argument 10)
    // names a given argument replaced by that argument, everywhere, inside quotes too. "&n" beyond
    // the arguments, "&0" and "&" without digits stay as they are.
    [[nodiscard]] QString substitute(const QString &statement) const;

    // Runs the statements of the script; true when every one succeeded. failures() then holds the
    // failures of this run. Throws DataError only when the connection is not open (nothing runs).
    bool run(const QString &script);
    // Runs the script in a UTF-8 file (a byte-order mark is ignored). Throws Exception when the
    // file cannot be read, and DataError like run().
    bool runFile(const QString &path);

    [[nodiscard]] const QList<Failure> &failures() const { return m_failures; }

private:
    Connection &m_connection;
    QStringList m_arguments;
    QList<Failure> m_failures;
};
