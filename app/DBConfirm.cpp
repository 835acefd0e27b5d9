/*
 * Asks whether to save or delete a row or a user and remembers which questions are no longer
 * wanted. SetKind fills the dialog from a table of texts and comes before ShowModal, which loads
 * three ask-again flags from the settings, then answers at once or runs the dialog. Closing passes
 * through done, where FormClose turns the tick box into a flag and writes the three flags back.
 * The global DBConfirm holds the shared instance.
 */
#include "app/DBConfirm.h"

#include "Setting/VlDBSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

TDBConfirm *DBConfirm = nullptr;

namespace {

// The entry for kind k stands at index k - 1, so a kind added at the end of the table also needs
// the upper limit in SetKind raised.
struct Question
{
    const char *caption;
    const char *message;
    bool defaultYes;
};

const char *const kNewRow = "You have added a new row to the current table.\r\n\r\nDo you want to save it?";
const char *const kChangedRow = "You have made changes to the current row.\r\n\r\nDo you want to save them?";
const char *const kNewUser = "You have added a new user to the database.\r\n\r\nDo you want to save it?";

// Kinds 1 to 14.
const Question kQuestions[] = {
    {"Save New Row?", kNewRow, true},
    {"Save New Row?", kNewRow, false},
    {"Save New Row?", kNewRow, true},
    {"Save Changes?", kChangedRow, true},
    {"Save Changes?", kChangedRow, false},
    {"Save Changes?", kChangedRow, true},
    {"Delete Current Row?",
     "If you delete the current row it will be permanently removed from the database.\r\n\r\n"
     "Do you want to delete the current row?",
     false},
    {"Save New User?", kNewUser, true},
    {"Save New User?", kNewUser, false},
    {"Save New User?", kNewUser, true},
    {"Save Changes?", "You have made changes to the current user.\r\n\r\nDo you want to save the changes?",
     true},
    {"Save Changes?", "You have made changes to the current user.\r\n\r\nDo you want to save the changes?",
     false},
    {"Save Changes?", "You have made changes to the current user.\r\n\r\nDo you want to save them?", true},
    {"Delete Current User?",
     "If you delete the current user it will be permanently removed from the database.\r\n\r\n"
     "Do you want to delete the current user?",
     false},
};

// Yes is 2 and No is 3, above QDialog's own Rejected (0) and Accepted (1). Escape and the close
// button end with Rejected, so ShowModal can tell them from No.
const int kYes = QDialog::Accepted + 1;
const int kNo = QDialog::Accepted + 2;

} // namespace

TDBConfirm::TDBConfirm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("DBConfirm"));
    auto *heading = new QWidget(this);
    heading->setObjectName(QStringLiteral("PanelHeading"));
    heading->setAutoFillBackground(true);
    heading->setBackgroundRole(QPalette::Base);
    heading->setForegroundRole(QPalette::Text);
    LabelHeading = new QLabel(heading);
    LabelHeading->setObjectName(QStringLiteral("LabelHeading"));
    QFont bold = LabelHeading->font();
    bold.setBold(true);
    LabelHeading->setFont(bold);
    ImageHeading = new QLabel(heading);
    ImageHeading->setObjectName(QStringLiteral("ImageHeading"));
    ImageHeading->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto *headingLayout = new QHBoxLayout(heading);
    headingLayout->addWidget(LabelHeading, 1);
    headingLayout->addWidget(ImageHeading);

    LabelMessage = new QLabel(this);
    LabelMessage->setObjectName(QStringLiteral("LabelMessage"));
    LabelMessage->setWordWrap(true);
    LabelMessage->setMinimumWidth(360);
    CheckBoxDontShowAgain = new QCheckBox(QStringLiteral("Don't show this dialog again"), this);
    CheckBoxDontShowAgain->setObjectName(QStringLiteral("CheckBoxDontShowAgain"));
    ButtonYes = new QPushButton(QStringLiteral("&Yes"), this);
    ButtonYes->setObjectName(QStringLiteral("ButtonYes"));
    ButtonYes->setToolTip(QStringLiteral("Yes"));
    ButtonNo = new QPushButton(QStringLiteral("&No"), this);
    ButtonNo->setObjectName(QStringLiteral("ButtonNo"));
    ButtonNo->setToolTip(QStringLiteral("No"));
    connect(ButtonYes, &QPushButton::clicked, this, &TDBConfirm::ButtonYesClick);
    connect(ButtonNo, &QPushButton::clicked, this, &TDBConfirm::ButtonNoClick);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CheckBoxDontShowAgain);
    buttons->addStretch(1);
    buttons->addWidget(ButtonYes);
    buttons->addWidget(ButtonNo);
    auto *body = new QVBoxLayout;
    body->addWidget(LabelMessage);
    body->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(heading);
    layout->addLayout(body);
    body->setContentsMargins(12, 12, 12, 12);
    // The window follows its size hint, so it adapts to the message SetKind puts in and cannot be
    // resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TDBConfirm::~TDBConfirm()
{
    // This also covers deletion by the parent: a later FreeDBConfirm then deletes a null pointer,
    // which does nothing.
    if (DBConfirm == this)
        DBConfirm = nullptr;
}

void TDBConfirm::SetKind(int kind)
{
    ConfirmKind = kind;
    // An unknown kind leaves the texts and default button of the previous one in place. It has no
    // flag either, so ShowModal would still ask.
    if (kind < 1 || kind > 14)
        return;
    const Question &question = kQuestions[kind - 1];
    const QString caption = QString::fromLatin1(question.caption);
    setWindowTitle(caption);
    LabelHeading->setText(caption);
    // The texts keep their Windows line breaks; a label breaks lines at "\n" alone.
    LabelMessage->setText(
        QString::fromLatin1(question.message).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_defaultButton = question.defaultYes ? ButtonYes : ButtonNo;
    ButtonYes->setDefault(question.defaultYes);
    ButtonNo->setDefault(!question.defaultYes);
}

// Maps a kind to its slot in m_askAgain: 5 gives 3, while 3, 6 and 8 to 14 give -1, which must be
// ruled out before indexing.
int TDBConfirm::FlagIndex(int kind)
{
    switch (kind) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 5:
        return 3;
    case 7:
        return 4;
    default:
        return -1;
    }
}

bool TDBConfirm::AskAgain(int kind) const
{
    const int index = FlagIndex(kind);
    return index < 0 || m_askAgain[index];
}

TDBConfirm::Answer TDBConfirm::ShowModal()
{
    const TVlDBSettings *settings = DBSettings();
    // Loaded on each call, so settings changed since the last question count. Slots 1 and 3, for
    // kinds 2 and 5, are left alone and last as long as the dialog.
    m_askAgain[FlagIndex(1)] = settings->ConfirmInsert;
    m_askAgain[FlagIndex(4)] = settings->ConfirmUpdate;
    m_askAgain[FlagIndex(7)] = settings->ConfirmDelete;
    if (!AskAgain(ConfirmKind))
        return ConfirmKind == 2 || ConfirmKind == 5 ? Answer::No : Answer::Yes;
    switch (exec()) {
    case kYes:
        return Answer::Yes;
    case kNo:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

void TDBConfirm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TDBConfirm::FormShow()
{
    if (const QScreen *place = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(place->availableGeometry().center());
        move(frame.topLeft());
    }
    QApplication::beep();
    // One box serves all kinds, so a tick given for kind 4 must not carry over to kind 7.
    CheckBoxDontShowAgain->setChecked(false);
    // An auto-default button that has the focus takes the Enter key, so the focus goes to the
    // button SetKind made the default.
    if (m_defaultButton)
        m_defaultButton->setFocus();
}

void TDBConfirm::ButtonYesClick()
{
    done(kYes);
}

void TDBConfirm::ButtonNoClick()
{
    done(kNo);
}

// Escape and the close button arrive here too, since QDialog::reject calls done. A ticked box
// therefore also counts after Cancel.
void TDBConfirm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TDBConfirm::FormClose()
{
    // With kind 4 and the box ticked, slot 2 becomes false, ConfirmUpdate follows, and the next
    // ShowModal for kind 4 returns Yes without showing.
    if (const int index = FlagIndex(ConfirmKind); index >= 0)
        m_askAgain[index] = !CheckBoxDontShowAgain->isChecked();
    // All three are written whatever the kind. The other two keep their values because ShowModal
    // loaded them first; showing the dialog without ShowModal would write old flags over the
    // settings.
    TVlDBSettings *settings = DBSettings();
    settings->ConfirmInsert = m_askAgain[FlagIndex(1)];
    settings->ConfirmUpdate = m_askAgain[FlagIndex(4)];
    settings->ConfirmDelete = m_askAgain[FlagIndex(7)];
}

void CreateDBConfirm(QWidget *parent)
{
    // The destructor resets the global, so a second call replaces the earlier dialog.
    delete DBConfirm;
    DBConfirm = new TDBConfirm(parent);
}

void FreeDBConfirm()
{
    delete DBConfirm;
}
