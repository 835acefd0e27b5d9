/*
 * Checks the confirmation dialog's fourteen kinds of question: their wording, default button and
 * answers, and when "Don't show this dialog again" silences them. The fixture creates the shared
 * DBConfirm instance for each test, and Ask() sets the kind, runs the dialog modally and lets a
 * callback act on it from a timer. Each call yields both the answer and whether a dialog appeared,
 * because a silenced question still gives an answer. The flags behind the silence live partly in
 * DBSettings() and partly in the instance, and the tests tell the two apart by recreating the
 * instance.
 */
#include "Setting/VlDBSettings.h"
#include "app/DBConfirm.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

class Confirmation : public IsolatedTest
{
protected:
    // The base set-up comes first so that the dialog is created inside the isolated environment;
    // TearDown goes the opposite way.
    void SetUp() override
    {
        IsolatedTest::SetUp();
        CreateDBConfirm(nullptr);
    }
    void TearDown() override
    {
        FreeDBConfirm();
        IsolatedTest::TearDown();
    }

    // Asks the question of the kind; `act` runs on the dialog once it is on screen (and must
    // close it). Returns the answer and whether the dialog was shown.
    std::pair<TDBConfirm::Answer, bool> Ask(int kind, const std::function<void(TDBConfirm &)> &act)
    {
        // Stays false when ShowModal() answers without opening the dialog, which is how the tests
        // recognise a silenced question.
        bool shown = false;
        QTimer poll;
        // ShowModal() blocks, so the callback runs from a tick of this timer. Both conditions must
        // hold, since act may send keys or clicks that need the dialog on screen and modal.
        // Setting shown before calling act keeps later ticks from running it a second time. The
        // timer is local, so it ends before the variables it captures by reference.
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            if (!shown && DBConfirm->isVisible() && QApplication::activeModalWidget() == DBConfirm) {
                shown = true;
                act(*DBConfirm);
            }
        });
        poll.start(10);
        DBConfirm->SetKind(kind);
        const TDBConfirm::Answer answer = DBConfirm->ShowModal();
        return {answer, shown};
    }
    // Answers No and leaves the box as it is, so a Yes from a call with this callback can only
    // have come without the dialog.
    static void Untouched(TDBConfirm &dialog) { dialog.ButtonNo->click(); }
};

// What one kind must show. messageStart is only a prefix of the message, and defaultYes gives the
// button that has the focus and takes Return.
struct KindCase
{
    int kind;
    const char *caption;
    const char *messageStart;
    bool defaultYes;
};

// Combines the fixture's Ask() with a parameter, so the test body runs once for each KindCase, on
// a new dialog instance every time.
class ConfirmationKinds : public Confirmation, public testing::WithParamInterface<KindCase>
{
};

TEST_P(ConfirmationKinds, set_the_caption_message_and_default_button_and_always_ask_unless_flagged)
{
    const KindCase &c = GetParam();
    QString heading;
    QString message;
    QPushButton *focused = nullptr;
    // Heading, message and focus are read while the dialog is on screen; the comparisons that need
    // no open dialog follow after it has closed.
    const auto [answer, shown] = Ask(c.kind, [&](TDBConfirm &dialog) {
        heading = dialog.LabelHeading->text();
        message = dialog.LabelMessage->text();
        // The cast gives null if something other than a push button has the focus, and the
        // comparison below then fails.
        focused = qobject_cast<QPushButton *>(dialog.focusWidget());
        EXPECT_FALSE(dialog.CheckBoxDontShowAgain->isChecked());
        EXPECT_EQ(dialog.ButtonYes->isDefault(), c.defaultYes);
        EXPECT_EQ(dialog.ButtonNo->isDefault(), !c.defaultYes);
        dialog.CheckBoxDontShowAgain->setChecked(true);
        // Return goes to the dialog and not to a button, so QDialog presses its default button.
        // The answer then proves which button is the default.
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(DBConfirm->windowTitle(), c.caption);
    EXPECT_EQ(heading, c.caption);
    EXPECT_TRUE(message.startsWith(c.messageStart)) << message.toStdString();
    EXPECT_EQ(focused, c.defaultYes ? DBConfirm->ButtonYes : DBConfirm->ButtonNo);
    EXPECT_EQ(answer, c.defaultYes ? TDBConfirm::Answer::Yes : TDBConfirm::Answer::No);

    // Ticking "Don't show this dialog again" silences only the kinds with an ask-again flag:
    // the settings' kinds 1, 4 and 7 then answer Yes, the instance's kinds 2 and 5 No.
    const bool ownFlag = c.kind == 2 || c.kind == 5;
    const bool flagged = ownFlag || c.kind == 1 || c.kind == 4 || c.kind == 7;
    // Kind 3 has no flag, so it is shown again although its box was ticked. Kind 7 is silenced and
    // now answers Yes, although its default button gave No the first time: a silent answer does
    // not repeat the last one.
    const auto [again, shownAgain] = Ask(c.kind, Untouched);
    EXPECT_EQ(shownAgain, !flagged);
    if (flagged) {
        EXPECT_EQ(again, ownFlag ? TDBConfirm::Answer::No : TDBConfirm::Answer::Yes);
    }
}

// Neighbouring kinds can share caption and message and differ only in the default button, as 1 and
// 2 do. The last argument names each test after its number, such as kind_7, so the numbers must be
// unique.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ConfirmationKinds,
    testing::Values(
        KindCase{1, "Save New Row?", "You have added a new row to the current table.\n\nDo", true},
        KindCase{2, "Save New Row?", "You have added a new row", false},
        KindCase{3, "Save New Row?", "You have added a new row", true},
        KindCase{4, "Save Changes?", "You have made changes to the current row.\n\nDo you want to save them?",
                 true},
        KindCase{5, "Save Changes?", "You have made changes to the current row.", false},
        KindCase{6, "Save Changes?", "You have made changes to the current row.", true},
        KindCase{7, "Delete Current Row?", "If you delete the current row it will be permanently removed",
                 false},
        KindCase{8, "Save New User?", "You have added a new user to the database.\n\nDo you want to save it?",
                 true},
        KindCase{9, "Save New User?", "You have added a new user", false},
        KindCase{10, "Save New User?", "You have added a new user", true},
        KindCase{11, "Save Changes?",
                 "You have made changes to the current user.\n\nDo you want to save the changes?", true},
        KindCase{12, "Save Changes?",
                 "You have made changes to the current user.\n\nDo you want to save the changes?", false},
        KindCase{13, "Save Changes?",
                 "You have made changes to the current user.\n\nDo you want to save them?", true},
        KindCase{14, "Delete Current User?", "If you delete the current user it will be permanently removed",
                 false}),
    [](const auto &test) { return "kind_" + std::to_string(test.param.kind); });

TEST_F(Confirmation, delete_follows_confirm_delete_and_the_box_turns_it_off)
{
    DBSettings()->ConfirmDelete = false;
    // Untouched would have answered No, so the Yes comes from the cleared setting, and the second
    // value confirms that no dialog was shown.
    EXPECT_EQ(Ask(7, Untouched), std::make_pair(TDBConfirm::Answer::Yes, false));

    DBSettings()->ConfirmDelete = true;
    const auto [answer, shown] = Ask(7, [](TDBConfirm &dialog) {
        dialog.CheckBoxDontShowAgain->click();
        dialog.ButtonYes->click();
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(answer, TDBConfirm::Answer::Yes);
    EXPECT_FALSE(DBSettings()->ConfirmDelete);
    EXPECT_TRUE(DBSettings()->ConfirmInsert); // the other flags are written back unchanged
    EXPECT_TRUE(DBSettings()->ConfirmUpdate);
}

TEST_F(Confirmation, closing_the_window_cancels_and_still_records_the_box)
{
    // No button is pressed here, so the box has to be recorded on the way of closing as well. Kind
    // 4 belongs to ConfirmUpdate.
    const auto [answer, shown] = Ask(4, [](TDBConfirm &dialog) {
        dialog.CheckBoxDontShowAgain->click();
        dialog.close();
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(answer, TDBConfirm::Answer::Cancel);
    EXPECT_FALSE(DBSettings()->ConfirmUpdate);
}

TEST_F(Confirmation, own_flags_of_kinds_2_and_5_live_only_in_the_instance)
{
    // The Yes button is clicked, yet kind 2 stops asking, so the box counts whatever the answer.
    // Kind 5 keeps a flag of its own.
    Ask(2, [](TDBConfirm &dialog) {
        dialog.CheckBoxDontShowAgain->click();
        dialog.ButtonYes->click();
    });
    EXPECT_FALSE(DBConfirm->AskAgain(2));
    EXPECT_TRUE(DBConfirm->AskAgain(5));
    EXPECT_TRUE(DBSettings()->ConfirmInsert);

    // A new instance starts with its own flags set again, so kind 2 is shown once more. TearDown
    // then frees this second instance.
    FreeDBConfirm();
    CreateDBConfirm(nullptr);
    EXPECT_TRUE(Ask(2, Untouched).second);
}

} // namespace
