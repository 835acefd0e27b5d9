#pragma once

class QWidget;

// A start-up step, before the main window: on the first use on this machine, when the older
// product's "Trevanta1" ODBC data source exists, asks whether to take it over. Yes copies its
// database file and login into the connection settings (and says where the copy went, or why it
// failed); No places the default database file in the driver's folder. Asks nothing otherwise.
void OfferFormerDataSource(QWidget *parent);
