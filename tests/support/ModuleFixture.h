#pragma once

#include "Setting/FDConnectionSettings.h"
#include "app/DatabasePromptBoxes.h"
#include "database/DMDatabase.h"
#include "tests/support/TestEnvironment.h"

#include <memory>

// A database module over an SQLite file of the test's own through the "SQLite" driver: the
// connection record names DatabaseFile(), and the module (not connected) asks its questions in the
// program's message boxes until a test answers them through m_module->Prompt. A fixture that keeps
// widgets over the module lets them go in its TearDown before calling this one.
class ModuleOnSqlite : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        TVlFDConnectionSettings *settings = FDConnectionSettings();
        settings->DriverID = QStringLiteral("SQLite");
        settings->DatabaseFile = DatabaseFile();
        m_module = std::make_unique<TDMDatabase>(DatabasePromptBoxes());
    }
    void TearDown() override
    {
        m_module.reset();
        IsolatedTest::TearDown();
    }

    [[nodiscard]] QString DatabaseFile() const { return home() + QStringLiteral("/data.sqlite"); }
    // The Connect command; the test ends when it fails.
    void Connect()
    {
        m_module->ActionDatabaseConnectExecute();
        ASSERT_TRUE(m_module->IsConnected());
    }

    std::unique_ptr<TDMDatabase> m_module;
};
