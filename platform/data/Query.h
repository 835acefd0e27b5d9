#pragma once

#include "platform/data/Field.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class Connection;
class ResultSet;
class StatementBackend;

// A statement on a connection. Its text may hold macros, "!name" (replaced by the macro's text as
// it is) and "&name" (likewise), substituted when the statement is prepared, and parameters
// ":name", bound by name with a type. Markers inside quotes and comments are left alone.
class Query
{
public:
    explicit Query(Connection *connection = nullptr);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    void setConnection(Connection *connection);
    [[nodiscard]] Connection *connection() const { return m_connection; }

    // The name its owner knows the query by (for logs and files named after it); the layer
    // itself does not use it.
    void setName(const QString &name) { m_name = name; }
    [[nodiscard]] const QString &name() const { return m_name; }

    // Changing the text closes the query and forgets parameter values.
    void setSql(const QString &sql);
    [[nodiscard]] const QString &sql() const { return m_sql; }
    void setMacro(const QString &name, const QString &text);
    void setParam(const QString &name, const QVariant &value, FieldType type = FieldType::Text);
    [[nodiscard]] QStringList paramNames() const;

    // The text sent to the data source: macros replaced, parameters as "?".
    [[nodiscard]] QString preparedSql() const;

    // Runs a statement that must return a result set; throws DataError otherwise. Fetches the first
    // block of rows; the result set fetches the rest on demand. The reference is valid until the
    // query closes (see sharedResultSet() to keep the rows longer).
    ResultSet &open();
    // Runs a statement without a result set; returns the rows it changed (-1 when unknown).
    qint64 execute();
    // Runs either kind; true when a result set is open afterwards.
    bool openOrExecute();
    // Ends the result's cursor (the statement is freed: no more rows come) and lets go of the
    // result. Whoever shares it keeps the rows that came. Also when the query goes.
    void close();

    [[nodiscard]] bool isActive() const { return m_result != nullptr; }
    // The open result, null when none is open; valid until the query closes.
    [[nodiscard]] ResultSet *resultSet() const { return m_result.get(); }
    // The open result, shared with the caller: a grid that shows it can never read a freed result,
    // whatever goes first. Shared as a mutable result set because its holder fetches further rows
    // into it (a grid as it scrolls) while the query is open.
    [[nodiscard]] std::shared_ptr<ResultSet> sharedResultSet() const { return m_result; }
    [[nodiscard]] qint64 rowsAffected() const { return m_rowsAffected; }

    // Off: the text goes to the data source exactly as it stands, with no macros replaced and no
    // parameters bound (for statements a user typed). On by default.
    void setPreprocessing(bool on) { m_preprocess = on; }
    [[nodiscard]] bool isPreprocessing() const { return m_preprocess; }

    // On: the statement only reads, whatever its words say (the system's own CALL of a procedure
    // that lists something), so it leaves no pending work that a commit or rollback would have to
    // end. Off by default.
    void setReadsOnly(bool on) { m_readsOnly = on; }

    // A read-only query refuses edits of its result; the flag is only carried.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    [[nodiscard]] bool isReadOnly() const { return m_readOnly; }

    // The statement work of open/execute on the backend without event handling, for a command
    // executor that runs it on a worker thread: returns true when a result set came.
    bool runOnBackend();
    // Moves the worker's outcome into the query (on the owning thread).
    void finishRun(bool hasResult);

private:
    struct Parameter
    {
        QVariant value;
        FieldType type = FieldType::Text;
    };

    Connection *m_connection = nullptr;
    QString m_name;
    QString m_sql;
    QHash<QString, QString> m_macros;       // case-folded name -> text
    QHash<QString, Parameter> m_parameters; // case-folded name -> value
    std::shared_ptr<ResultSet> m_result;
    std::shared_ptr<ResultSet> m_pending; // a worker's result until finishRun()
    qint64 m_rowsAffected = -1;
    bool m_readOnly = false;
    bool m_preprocess = true;
    bool m_readsOnly = false;
};
