#include "system/SystemError.h"

#include "platform/log/Logger.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/DialogParent.h"

#include <QApplication>
#include <QMessageBox>

#include <cstring>

QString SystemErrorText(int errorCode)
{
    // The GNU strerror_r returns a pointer that may or may not be the buffer.
    char buffer[512] = {};
    const char *text = strerror_r(errorCode, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

void ShowSystemError(int errorCode)
{
    Log().osError(QStringLiteral("ShowSystemError"), errorCode);
    QMessageBox::critical(DialogParent(), Application::Title(), SystemErrorText(errorCode),
                          QMessageBox::Ok);
}
