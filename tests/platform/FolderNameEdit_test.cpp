/*
 * Drives a folder editor through clicks on its two buttons, with a lambda in place of the folder
 * dialog, and counts the change signals that come out.
 */
#include "platform/widgets/FolderNameEdit.h"
#include "tests/support/TestEnvironment.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

class FolderEditor : public IsolatedTest
{
};

TEST_F(FolderEditor, hands_on_a_new_folder_and_every_clear_but_not_the_same_folder_or_a_cancel)
{
    FolderNameEdit editor;
    editor.setText("/srv/data");
    QString answer;
    QStringList started;
    // Captures by reference: each click returns what answer holds at that moment and records the
    // folder the picker was opened at.
    editor.setFolderPicker([&](QWidget *, const QString &, const QString &start) {
        started << start;
        return answer;
    });
    QSignalSpy changes(&editor, &FolderNameEdit::textChanged);

    answer = "/srv/data"; // the folder already there
    QTest::mouseClick(editor.OpenButton, Qt::LeftButton);
    answer = ""; // cancelled
    QTest::mouseClick(editor.OpenButton, Qt::LeftButton);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(editor.text(), "/srv/data");

    answer = "/srv/other";
    QTest::mouseClick(editor.OpenButton, Qt::LeftButton);
    EXPECT_EQ(editor.text(), "/srv/other");
    // The third start is still the old folder, because the picker is asked before its answer is
    // taken over.
    EXPECT_EQ(started, (QStringList{"/srv/data", "/srv/data", "/srv/data"}));

    QTest::mouseClick(editor.ClearButton, Qt::LeftButton);
    QTest::mouseClick(editor.ClearButton, Qt::LeftButton); // already empty
    EXPECT_EQ(editor.text(), "");
    // One change for the new folder and one for each clear, the second on an already empty editor.
    ASSERT_EQ(changes.count(), 3);
    EXPECT_EQ(changes.at(0).at(0).toString(), "/srv/other");
    EXPECT_EQ(changes.at(1).at(0).toString(), "");
    EXPECT_EQ(changes.at(2).at(0).toString(), "");
}

} // namespace
