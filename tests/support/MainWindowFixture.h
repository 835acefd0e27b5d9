#pragma once

#include "tests/support/TestEnvironment.h"

#include <QString>

#include <initializer_list>
#include <memory>

class DataGridView;
class TISql;
class TMenuImages;

// The main window, shown and active, on an SQLite file of the test's own (not connected until
// Connect()), without the questions at connect and disconnect; closed at the end the way the
// program closes it, answering "No" to a question about uncommitted changes.
class MainWindowOnSqlite : public IsolatedTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Connects to the file; fails the test when that does not work.
    void Connect();
    // Runs the statements on the file through a connection of its own and commits them, before
    // the window connects (tables the test starts with).
    void Prepare(std::initializer_list<const char *> statements);
    // Runs the text as the user does: into the SQL panel, then Execute.
    void Run(const QString &sql);
    [[nodiscard]] DataGridView *Grid() const;

    std::unique_ptr<TMenuImages> m_images;
    std::unique_ptr<TISql> m_window;
};
