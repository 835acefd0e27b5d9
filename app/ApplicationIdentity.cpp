#include "app/ApplicationIdentity.h"

#include "platform/widgets/Application.h"
#include "system/VersionInfo.h"

#include <QIcon>

void SetApplicationIdentity()
{
    QApplication::setApplicationName(QStringLiteral("quillon"));
    QApplication::setOrganizationName(QStringLiteral("Veltrano"));
    // Not QGuiApplication::setApplicationDisplayName: Qt would append it to every window title.
    Application::SetTitle(GetProductName());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quillon.png")));
}
