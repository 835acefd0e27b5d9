#include "Setting/DMAppSettings.h"
#include "Setting/FDConnectionSettings.h"
#include "Setting/VlDBSettings.h"
#include "app/ApplicationIdentity.h"
#include "app/FirstUseDataSource.h"
#include "app/ISql.h"
#include "app/MenuImages.h"
#include "platform/CoreDumps.h"
#include "platform/KnownFolders.h"
#include "platform/SingleInstanceGuard.h"
#include "platform/TerminationSignals.h"
#include "platform/log/Logger.h"
#include "platform/widgets/Application.h"
#include "system/DMSystem.h"
#include "system/InstallationData.h"
#include "system/VersionInfo.h"

#include <QFileInfo>
#include <QStringList>

#include <memory>

int main(int argc, char **argv)
{
#if defined(NDEBUG) && !defined(QUILLON_ALLOW_CORE_DUMPS)
    // Before any password is typed or read: a core dump would hold it in the clear.
    const bool coreDumpsOff = DisableCoreDumps();
#endif
    Application app(argc, argv);
    SetApplicationIdentity();
    QApplication::setQuitOnLastWindowClosed(true);

    std::unique_ptr<TMenuImages> menuImages;
    std::unique_ptr<TISql> window;
    try {
        // Every argument is a file to open (there are no options): made absolute here, where the
        // current folder is the one the user meant.
        QStringList files;
        for (const QString &argument : QCoreApplication::arguments().mid(1))
            files << QFileInfo(argument).absoluteFilePath();
        // One process per program file: a second one hands its files to the first, brings it to
        // the front and ends before it has any window.
        auto *instance = new SingleInstanceGuard(QCoreApplication::applicationFilePath(), &app);
        if (!instance->claim(files))
            return 0;
        new TerminationSignals(&app);

        Log().open(KnownFolders::userState() + QStringLiteral("/Veltrano/") + GetProductTitle() +
                   QStringLiteral("/quillon.log"));
#if defined(NDEBUG) && !defined(QUILLON_ALLOW_CORE_DUMPS)
        if (!coreDumpsOff)
            Log().note(QStringLiteral("Core dumps could not be switched off for this process"));
#endif
        InstallationData::copyToUserFolders();
        OfferFormerDataSource(nullptr);
        menuImages = std::make_unique<TMenuImages>();
        window = std::make_unique<TISql>();
        QObject::connect(instance, &SingleInstanceGuard::activationRequested, window.get(),
                         [w = window.get()](const QStringList &handed) {
                             w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
                             w->show();
                             w->raise();
                             w->activateWindow();
                             if (!handed.isEmpty())
                                 w->OpenFiles(handed);
                         });
        window->SetStartupFiles(files);
        window->show();
        QApplication::exec();
        Application::SetTerminating(true);
    } catch (...) {
        Application::ShowException(std::current_exception());
    }
    Application::SetTerminating(true);

    FreeDBSettings();
    FreeFDConnectionSettings();
    FreeSystemModule();
    FreeAppSettings();

    // The window stores its layout as it goes; the module it asks for folders is built again here
    // and released before the application object ends.
    window.reset();
    FreeSystemModule();
    menuImages.reset();
    Log().close();
    return 0;
}
