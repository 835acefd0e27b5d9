#pragma once

#include "Setting/FDConnectionSettings.h"
#include "database/DMDatabase.h"
#include "platform/data/DriverManager.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/AlertWindowManager.h"
#include "system/DMSystem.h"
#include "tests/support/AlertTexts.h"
#include "tests/support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <memory>
#include <vector>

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
        m_module = std::make_unique<TDMDatabase>();
        m_module->AskYesNo = [this](const QString &question) {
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
        for (const auto &engine : m_engines)
            Stop(*engine);
        m_engines.clear();
        EXPECT_EQ(ChildEngines(), QStringList()) << "an engine outlived the test";
        DriverManager::instance().deactivate();
        DriverManager::instance().setOdbcDriverName(QStringLiteral("ASA"), m_odbcDriver);
        IsolatedTest::TearDown();
    }

    // A database file that the stand-in has never opened: it receives the user dba (password sql).
    [[nodiscard]] QString DatabaseFile() const { return home() + QStringLiteral("/data/t.db"); }
    void CreateDatabaseFile(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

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
        Query query(&m_module->FDConnection1);
        query.setSql(sql);
        query.execute();
        m_module->FDConnection1.commit();
    }
    // The rows of a query, each row's cells joined by "|" (NULL as "<null>").
    QStringList Rows(const QString &sql)
    {
        Query query(&m_module->FDConnection1);
        query.setSql(sql);
        ResultSet &rows = query.open();
        rows.fetchAll();
        QStringList result;
        for (qsizetype r = 0; r < rows.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < rows.columnCount(); ++c)
                cells << (rows.isNull(r, c) ? QStringLiteral("<null>") : rows.text(r, c));
            result << cells.join(QLatin1Char('|'));
        }
        return result;
    }

    static void WriteFile(const QString &path, const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    static QByteArray Digest(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    }

    // Starts a stand-in engine of the build and waits for its socket.
    QProcess &StartEngine(const QString &program, const QStringList &arguments, const QString &serverName)
    {
        auto engine = std::make_unique<QProcess>();
        engine->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        engine->start(
            QDir(qEnvironmentVariable("QUILLON_BUILD_DIR")).filePath(QStringLiteral("bin/") + program),
            arguments);
        EXPECT_TRUE(engine->waitForStarted(5000)) << program.toStdString();
        const QString socket = qEnvironmentVariable("QUILLON_STANDIN_RUNTIME_DIR") + QLatin1Char('/') +
                               serverName.toLower() + QStringLiteral(".sock");
        EXPECT_TRUE(WaitFor([&] { return QFile::exists(socket); }, 5000)) << socket.toStdString();
        m_engines.push_back(std::move(engine));
        return *m_engines.back();
    }
    static void Stop(QProcess &engine)
    {
        if (engine.state() == QProcess::NotRunning)
            return;
        engine.terminate();
        if (!engine.waitForFinished(5000)) {
            engine.kill();
            engine.waitForFinished(5000);
        }
    }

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
    std::vector<std::unique_ptr<QProcess>> m_engines;
};
