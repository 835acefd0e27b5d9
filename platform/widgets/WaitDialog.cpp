/*
 * Connects a running command with the user's wish to cancel it. begin() sets up an input blocker
 * with the cancel function and a handler for windows being closed; end() removes it and closes the
 * window noted meanwhile. Between them show() and hide() put up the dialog, whose button and Esc
 * lead to reject().
 */
#include "platform/widgets/WaitDialog.h"

#include "platform/log/Logger.h"
#include "platform/widgets/Application.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

WaitDialog::WaitDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("WaitDialog"));
    setWindowTitle(QStringLiteral("Working..."));
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please wait, data is being retrieved..."), this));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    connect(m_cancel, &QPushButton::clicked, this, &WaitDialog::reject);
}

void WaitDialog::show(const std::function<void()> &cancel)
{
    m_onCancel = cancel;
    m_cancel->setEnabled(true);
    QDialog::show();
    raise();
}

void WaitDialog::hide()
{
    m_onCancel = nullptr;
    QDialog::hide();
}

// QDialog::reject is not called, so the dialog stays up until hide(). Without a cancel function
// nothing happens.
void WaitDialog::reject()
{
    if (m_onCancel) {
        m_cancel->setEnabled(false); // once is enough; the command ends shortly
        m_onCancel();
    }
}

bool WaitDialog::begin(const std::function<void()> &cancel)
{
    m_closeAfter = nullptr;
    m_blocker = std::make_unique<InputBlocker>(this, cancel, [this, cancel](QWidget *window) {
        const auto answer = QMessageBox::question(
            this, Application::Title(),
            QStringLiteral("A statement is still running.\n\nDo you want to cancel it and close the window?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // The question runs its own event loop, so the command may have ended meanwhile; end() has
        // then reset m_blocker and nothing is left to cancel.
        if (answer != QMessageBox::Yes || !m_blocker)
            return;
        Log().message(QStringLiteral("Closing the window: the running statement is cancelled"));
        m_closeAfter = window;
        m_cancel->setEnabled(false);
        cancel();
    });
    return true;
}

void WaitDialog::end()
{
    m_blocker.reset();
    // After the command's caller has dealt with its end: the close runs the window's own steps.
    if (QWidget *window = m_closeAfter.data())
        QTimer::singleShot(0, window, &QWidget::close);
    m_closeAfter = nullptr;
}
