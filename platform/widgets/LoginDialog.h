#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// "Database Login": asks for the user name and the password of a connection whose login prompt
// is on. The password is masked.
class LoginDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit LoginDialog(QWidget *parent = nullptr);

    // Shows the dialog modally with the given values, and the reason for asking above the fields
    // when there is one; true (and the typed values) on OK.
    static bool Ask(QString &userName, QString &password, const QString &reason = {});

    [[nodiscard]] QLineEdit *userNameEdit() const { return m_user; }
    [[nodiscard]] QLineEdit *passwordEdit() const { return m_password; }
    void setReason(const QString &reason);

private:
    QLabel *m_reason = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
};
