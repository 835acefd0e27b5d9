#pragma once

#include "Setting/FDConnectionSettings.h"
#include "database/DMDatabase.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/AlertPopup.h"
#include "platform/widgets/AlertWindowManager.h"
#include "system/DMSystem.h"
#include "tests/support/AlertTexts.h"
#include "tests/support/ModuleFixture.h"
#include "tests/support/SqlRows.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

// A database module connected to a SQLite file of its own through the "SQLite" driver, with the
// installed script files copied into the test's folders. What the module's statements change
// stays in the connection's open transaction, so the tests read it back through the same
// connection.
class MaintenanceTest : public ModuleOnSqlite
{
protected:
    void SetUp() override
    {
        ModuleOnSqlite::SetUp();
        m_module->Prompt.AskYesNo = [](const QString &) { return true; };
    }
    // The connection alone, without the Connect command's registry work.
    void OpenConnection()
    {
        m_module->FDConnection1.open();
        ASSERT_TRUE(m_module->IsConnected());
    }

    [[nodiscard]] QString ProductFolder(const QString &known) const
    {
        return known + QStringLiteral("/Veltrano/Quillon 1.0");
    }
    // DocumentsScriptFolder(), AppDataScriptFolder() and (by default) SQLFolderScriptFolder() of
    // the SQLite driver.
    [[nodiscard]] QString DocumentsScripts() const
    {
        return ProductFolder(dataHome()) + QStringLiteral("/SQLite/System/");
    }
    [[nodiscard]] QString AppDataScripts() const
    {
        return ProductFolder(configHome()) + QStringLiteral("/SQLite/System/");
    }

    // ExecuteSql() and QueryRows() on the module's connection.
    void Exec(const QString &sql) { ExecuteSql(m_module->FDConnection1, sql); }
    QStringList Rows(const QString &sql) { return QueryRows(m_module->FDConnection1, sql); }
};

// Sets an environment variable for the life of the guard.
class EnvironmentVariable
{
public:
    EnvironmentVariable(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvironmentVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    EnvironmentVariable(const EnvironmentVariable &) = delete;
    EnvironmentVariable &operator=(const EnvironmentVariable &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};
