#pragma once

#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;

// The yes-or-no question about saving or deleting a row or a user, with a "Don't show this
// dialog again" box. SetKind() chooses the question (1 to 14); ShowModal() asks it.
//
// Kinds 1, 4 and 7 ask only while the edit confirmations ConfirmInsert, ConfirmUpdate and
// ConfirmDelete of the behaviour settings are on, and answer Yes at once when they are off.
// Kinds 2 and 5 keep their own ask-again flag in the instance, starting on; once the user ticks
// the box there, they answer No at once. Every other kind always asks.
class TDBConfirm : public QDialog
{
    Q_OBJECT
public:
    enum class Answer { Yes, No, Cancel };

    explicit TDBConfirm(QWidget *parent = nullptr);
    ~TDBConfirm() override;

    // Sets caption, heading, message and the default button for kinds 1 to 14; any other kind is
    // only remembered (0 means none).
    void SetKind(int kind);
    // Yes or No by the button pressed, Cancel when the window is closed otherwise; the answer
    // without showing when the kind's ask-again flag is off.
    [[nodiscard]] Answer ShowModal();

    // The ask-again flag of kind 1, 2, 4, 5 or 7; true for the kinds that have none.
    [[nodiscard]] bool AskAgain(int kind) const;

    int ConfirmKind = 0;
    QLabel *LabelHeading = nullptr;
    QLabel *ImageHeading = nullptr;
    QLabel *LabelMessage = nullptr;
    QCheckBox *CheckBoxDontShowAgain = nullptr;
    QPushButton *ButtonYes = nullptr;
    QPushButton *ButtonNo = nullptr;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ButtonYesClick();
    void ButtonNoClick();
    void FormShow();
    void FormClose();
    [[nodiscard]] static int FlagIndex(int kind);

    // Kinds 1, 2, 4, 5 and 7 in this order.
    std::array<bool, 5> m_askAgain{true, true, true, true, true};
    QPushButton *m_defaultButton = nullptr;
};

// The one confirmation dialog while the database module lives.
extern TDBConfirm *DBConfirm;
// Creates DBConfirm with the parent that owns it; call right after creating the database module.
void CreateDBConfirm(QWidget *parent);
// Destroys DBConfirm if it exists; call before destroying the database module.
void FreeDBConfirm();
