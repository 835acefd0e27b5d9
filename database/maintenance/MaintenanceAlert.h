#pragma once

#include <QString>

// The transient notice a maintenance operation shows before it works: the system module's alert
// with an empty caption and the shared image 103.
void ShowMaintenanceAlert(const QString &text);
