#include "platform/widgets/WaitDialog.h"

#include <QLabel>
#include <QPushButton>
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

void WaitDialog::reject()
{
    if (m_onCancel) {
        m_cancel->setEnabled(false); // once is enough; the command ends shortly
        m_onCancel();
    }
}

bool WaitDialog::begin(const std::function<void()> &cancel)
{
    m_blocker = std::make_unique<InputBlocker>(this, cancel);
    return true;
}

void WaitDialog::end()
{
    m_blocker.reset();
}
