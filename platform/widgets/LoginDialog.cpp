/*
 * Shows a modal form for a user name and a masked password, and wraps it in one static call that
 * fills the fields, runs the dialog and copies the fields back after OK.
 */
#include "platform/widgets/LoginDialog.h"
#include "platform/widgets/DialogParent.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

LoginDialog::LoginDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("Database Login"));
    auto *form = new QFormLayout(this);
    m_reason = new QLabel(this);
    m_reason->setObjectName(QStringLiteral("Reason"));
    m_reason->setWordWrap(true);
    // Starts hidden so that a dialog built without a reason shows no empty row; setReason decides
    // from then on.
    m_reason->hide();
    form->addRow(m_reason);
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("User_Name"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("User_Name"), m_user);
    form->addRow(QStringLiteral("Password"), m_password);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void LoginDialog::setReason(const QString &reason)
{
    m_reason->setText(reason);
    m_reason->setVisible(!reason.isEmpty());
}

bool LoginDialog::Ask(QString &userName, QString &password, const QString &reason)
{
    LoginDialog dialog(DialogParent());
    dialog.setReason(reason);
    dialog.m_user->setText(userName);
    dialog.m_password->setText(password);
    // With a name already filled in, only the password is left to type, so the cursor starts
    // there.
    if (!userName.isEmpty())
        dialog.m_password->setFocus();
    // Cancel leaves before the assignments below, so the caller's strings keep their old values.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    userName = dialog.m_user->text();
    password = dialog.m_password->text();
    return true;
}
