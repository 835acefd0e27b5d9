#pragma once

#include "Setting/FDConnectionSettings.h"
#include "app/DatabasePromptBoxes.h"
#include "database/DMDatabase.h"
#include "platform/data/DriverManager.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/AlertWindowManager.h"
#include "system/DMSystem.h"
#include "tests/support/AlertTexts.h"
#include "tests/support/EngineProcesses.h"
#include "tests/support/SqlRows.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <memory>

#include <unistd.h>

// The database module on the "ASA" driver (or "MSSQL") through the stand-in ODBC driver, which the
// data-access layer loads by its path for the stand-in driver names. The installed scripts and
// DMUser files are copied into the test's folders; engines a test starts are child processes that
// end with the test, and no engine at all may outlive it.
class StandinTest : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        SystemModule()->dxAlertWindowManager1->setDisplayTime(600000); // every alert stays readable
        m_odbcDriver = DriverManager::instance().odbcDriverName(QStringLiteral("ASA"));
        TVlFDConnectionSettings *s = FDConnectionSettings();
        s->DriverID = QStringLiteral("ASA");
        s->ODBCDriver = QStringLiteral("SQL Anywhere 12");
        s->DatabaseFile = DatabaseFile();
        s->User_Name = QStringLiteral("dba");
        s->Password = QStringLiteral("sql");
        s->AutoReconnect = false;
        s->PingConnection = false;
        m_module = std::make_unique<TDMDatabase>(DatabasePromptBoxes());
        m_module->Prompt.AskYesNo = [this](const QString &question) {
            m_questions << question;
            return m_answer;
        };
        m_boxes = std::make_unique<ModalAnswerer>();
    }
    void TearDown() override
    {
        m_module.reset();
        EXPECT_TRUE(m_boxes->texts().isEmpty()) << "message boxes nobody expected: "
                                                << m_boxes->texts().join(QStringLiteral(" | ")).toStdString();
        m_boxes.reset();
        m_engines.stopAll();
        EXPECT_EQ(ChildEngines(), QStringList()) << "an engine outlived the test";
        DriverManager::instance().deactivate();
        DriverManager::instance().setOdbcDriverName(QStringLiteral("ASA"), m_odbcDriver);
        IsolatedTest::TearDown();
    }

    // A database file that the stand-in has never opened: it receives the user dba (password sql).
    [[nodiscard]] QString DatabaseFile() const { return home() + QStringLiteral("/data/t.db"); }
    static void CreateDatabaseFile(const QString &path) { WriteFile(path, {}); }

    [[nodiscard]] QString ProductFolder(const QString &known) const
    {
        return known + QStringLiteral("/Veltrano/Quillon 1.0");
    }
    [[nodiscard]] QString AppDataFolder() const { return ProductFolder(configHome()); }
    [[nodiscard]] QString DocumentsFolder() const { return ProductFolder(dataHome()); }

    void Connect()
    {
        m_module->ActionDatabaseConnectExecute();
        ASSERT_TRUE(m_module->IsConnected()) << AlertTexts().join(QStringLiteral(" | ")).toStdString();
    }
    // The connection alone, without the Connect command's registry work.
    void OpenConnection()
    {
        m_module->FDConnection1.open();
        ASSERT_TRUE(m_module->IsConnected());
    }

    // Runs the statements and commits them.
    void Exec(const QString &sql)
    {
        ExecuteSql(m_module->FDConnection1, sql);
        m_module->FDConnection1.commit();
    }
    QStringList Rows(const QString &sql) { return QueryRows(m_module->FDConnection1, sql); }

    static QByteArray Digest(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    }

    QProcess &StartEngine(const QString &program, const QStringList &arguments, const QString &serverName)
    {
        return m_engines.start(program, arguments, serverName);
    }
    static void Stop(QProcess &engine) { EngineProcesses::stop(engine); }

    // The engine programs among this process's children, as "pid name".
    static QStringList ChildEngines()
    {
        QStringList found;
        const QString parent = QString::number(getpid());
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state ppid ..."; the name may hold blanks, so split after its ')'.
            const QString text = QString::fromUtf8(stat.readAll());
            const qsizetype open = text.indexOf(QLatin1Char('('));
            const qsizetype close = text.lastIndexOf(QLatin1Char(')'));
            if (open < 0 || close < open)
                continue;
            const QString name = text.mid(open + 1, close - open - 1);
            const QStringList rest = text.mid(close + 2).split(QLatin1Char(' '));
            if (rest.size() > 1 && rest.at(1) == parent && name.startsWith(QLatin1String("dbeng")))
                found << pid + QLatin1Char(' ') + name;
        }
        return found;
    }

    // Message boxes are answered in order with the answers given here; a box beyond them is closed
    // with Escape, so that no test waits for ever, and fails the test unless taken.
    void AnswerBoxes(QList<int> standardButtons)
    {
        m_boxes = std::make_unique<ModalAnswerer>(std::move(standardButtons));
    }
    // The texts of the boxes shown since the last AnswerBoxes() or TakeBoxTexts().
    QStringList TakeBoxTexts()
    {
        const QStringList texts = m_boxes->texts();
        m_boxes = std::make_unique<ModalAnswerer>();
        return texts;
    }

    std::unique_ptr<TDMDatabase> m_module;
    QStringList m_questions;
    bool m_answer = false;

private:
    std::unique_ptr<ModalAnswerer> m_boxes;
    QString m_odbcDriver;
    EngineProcesses m_engines;
};
