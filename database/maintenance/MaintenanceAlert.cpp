/*
 * Passes the text to the system module with a fixed image.
 */
#include "database/maintenance/MaintenanceAlert.h"

#include "system/DMSystem.h"

namespace {
const int kAlertImage = 103;
}

void ShowMaintenanceAlert(const QString &text)
{
    SystemModule()->ShowAlert(QString(), text, kAlertImage);
}
