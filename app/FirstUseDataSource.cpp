/*
 * Runs a single yes-or-no exchange at first use and passes the answer to the connection settings,
 * which do the actual copying or placing of files. The settings object is the only state touched,
 * and the message boxes block start-up until they are answered.
 */
#include "app/FirstUseDataSource.h"

#include "Setting/FDConnectionSettings.h"
#include "platform/Exception.h"
#include "platform/log/Logger.h"
#include "platform/widgets/Application.h"

#include <QApplication>
#include <QMessageBox>

void OfferFormerDataSource(QWidget *parent)
{
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    // Both conditions are needed: a later start, or a machine without the older driver, goes on
    // without a question.
    if (!settings->FirstUse() || TVlFDConnectionSettings::Trevanta1ODBCDriver().isEmpty())
        return;
    const QString title = Application::Title();
    if (QMessageBox::question(parent, title, QStringLiteral("Would you like to use your existing Trevanta 1.5 Data Source?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        settings->PlaceDatabaseFileInDriverFolder();
        return;
    }
    // A failed copy is logged and shown but goes no further, so start-up continues.
    try {
        const QString copy = settings->CopyTrevanta1ODBCDataSource();
        // An empty result means there is no copy to name, so nothing is announced.
        if (!copy.isEmpty())
            QMessageBox::information(parent, title, QStringLiteral("The original file has been copied to:\n\n") + copy,
                                     QMessageBox::Ok);
    } catch (const Exception &e) {
        Log().exception(e);
        QMessageBox::critical(parent, title, e.message(), QMessageBox::Close);
    }
}
