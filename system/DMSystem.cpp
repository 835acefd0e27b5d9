/*
 * Holds the application-wide services behind one TDMSystem object: look and feel, print dialog
 * look, display formats, alerts, folders and usage analytics. Construction creates the components,
 * loads system.ini into them and then passes the results on to the print engine and the display
 * formats; destruction writes the appearance back. The style commands change the skin controller
 * together with two copies of the print dialog look, the live one in PrintEngineLook and the one
 * in dxPSEngineController1 that is stored. An event filter on the application reapplies the fixed
 * display formats when the regional settings change.
 */
#include "system/DMSystem.h"

#include "platform/KnownFolders.h"
#include "platform/PrivateFiles.h"
#include "platform/ProcessSingleton.h"
#include "platform/log/Logger.h"
#include "platform/widgets/AlertWindowManager.h"
#include "platform/widgets/DisplayFormats.h"
#include "platform/widgets/ImageList.h"
#include "platform/widgets/LookAndFeelController.h"
#include "system/Folders.h"
#include "system/ToolLaunchers.h"
#include "system/UsageAnalytics.h"
#include "system/VersionInfo.h"
#include "system/WindowViewCommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSysInfo>
#include <QWidget>

#include <memory>

namespace {

// Handed to the print engine by RestoreApplicationSettings, at startup and again after a change of
// regional settings.
const QString kPreviewDialogStyle = QStringLiteral("Advanced");

// A value of the file that is there and spells a value of its type; nothing otherwise.
std::optional<bool> readBool(const QSettings &store, const QString &key)
{
    // A missing key and an unrecognised spelling both give nothing, so the caller leaves its
    // current value alone. " TRUE " and "1" are read as true, while "yes" counts as nothing.
    if (!store.contains(key))
        return std::nullopt;
    const QString text = store.value(key).toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

std::optional<int> readInt(const QSettings &store, const QString &key)
{
    if (!store.contains(key))
        return std::nullopt;
    bool ok = false;
    // The whole text must be a number that fits an int: "12" is accepted, "12abc" is not.
    const int value = store.value(key).toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A key that is present with an empty value still counts as a value, which lets a stored empty
// skin name replace the default one.
std::optional<QString> readText(const QSettings &store, const QString &key)
{
    return store.contains(key) ? std::optional<QString>(store.value(key).toString()) : std::nullopt;
}

std::optional<LookAndFeelKind> readKind(const QSettings &store, const QString &key)
{
    // The kind is stored by name rather than by number, matching what StoreAppearance writes with
    // LookAndFeelKindName.
    const std::optional<QString> text = readText(store, key);
    return text ? LookAndFeelKindFromName(*text) : std::nullopt;
}

// The owner becomes the action's Qt parent and deletes it. The object name is set apart from the
// caption, so code can find the command whatever its text says.
QAction *checkCommand(const QString &name, const QString &caption, QObject *owner)
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(name);
    action->setCheckable(true);
    return action;
}

void logVersionAndSystem()
{
    // The version block is read once and has to stay alive through the loop, because each lookup
    // works on it.
    const auto block = ReadVersionInfo();
    for (const char *name : {"ProductName", "ProductVersion", "FileVersion", "LegalCopyright", "Comments"})
        Log().version(QStringLiteral("%1: %2").arg(QLatin1String(name), GetVersionValue(block.get(), QLatin1String(name))));
    Log().system(QStringLiteral("%1; kernel %2 %3; CPU %4; Qt %5")
                     .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
                          QSysInfo::currentCpuArchitecture(), QString::fromLatin1(qVersion())));
}

} // namespace

TDMSystem *SystemModule()
{
    return ProcessSingleton<TDMSystem>::get();
}

// Counterpart of SystemModule. The destructor of TDMSystem is what writes the appearance file, so
// settings changed during the session reach the disk only when the object is destroyed.
void FreeSystemModule()
{
    ProcessSingleton<TDMSystem>::free();
}

TDMSystem::TDMSystem()
{
    MethodLog log(QStringLiteral("TDMSystem()"));
    logVersionAndSystem();

    ActionBrowseForFolder = new QAction(QStringLiteral("Select Folder"), this);
    ActionBrowseForFolder->setObjectName(QStringLiteral("ActionBrowseForFolder"));
    dxAlertWindowManager1 = new AlertWindowManager(this);
    dxAlertWindowManager1->setDisplayTime(2000);
    // Has to come before RestoreAppearance, which dereferences the controllers and the analytics
    // object created here.
    CreateAppearanceComponents();
    ToolLaunchers1 = new ToolLaunchers(this, this);
    WindowViewCommands1 = new WindowViewCommands(nullptr, this);

    RestoreAppearance();
    // RestoreAppearance fills only the settings record, so the restored dialog look is passed to
    // the live print engine here.
    PrintEngineLook::instance().setDialogsLookAndFeel(dxPSEngineController1.dialogsLookAndFeel);
    RestoreApplicationSettings();
    // setChecked emits toggled but not triggered, so the mark follows the restored state without
    // running ViewTouchModeExecute, which would flip touch mode back off.
    if (cxLookAndFeelController1->touchMode())
        ViewTouchMode->setChecked(true);
    if (!dxSkinController1->useSkins())
        ViewStyleLookAndFeel->setChecked(true);
    // The analytics flag comes from the appearance file, so this test is meaningful only after
    // RestoreAppearance.
    if (AppAnalytics1->isActive()) {
        QSize size;
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            size = (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize();
        AppAnalytics1->trackEvent(QStringLiteral("metrics"), QStringLiteral("MonitorSize"),
                                  QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    }

    FolderDialogCaption = ActionBrowseForFolder->text();
    // A filter on the application object sees the events of other objects too, so eventFilter has
    // to check which object an event is for.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
    Log().message(QStringLiteral("AppDataFolder: ") + GetAppDataFolder());
}

TDMSystem::~TDMSystem()
{
    MethodLog log(QStringLiteral("~TDMSystem()"));
    // Takes the live look back into the record first, since StoreAppearance reads the record and
    // would miss changes made directly in PrintEngineLook. Both steps need the print engine and
    // the controllers to be still alive.
    dxPSEngineController1.dialogsLookAndFeel = PrintEngineLook::instance().dialogsLookAndFeel();
    StoreAppearance();
}

// Creates the components with their starting object names and connects the commands. No settings
// are read here. The handlers hang on triggered, so they run when a command is invoked and not
// when code merely sets its check mark.
void TDMSystem::CreateAppearanceComponents()
{
    dxSkinController1 = new LookAndFeelController(this);
    dxSkinController1->setObjectName(QStringLiteral("dxSkinController1"));
    // The lambda captures this, so the controller must not call the handler once this object is
    // gone.
    dxSkinController1->setSkinFormHandler([this](QWidget *form) { return dxSkinController1SkinForm(form); });
    cxLookAndFeelController1 = new LookAndFeelController(this);
    cxLookAndFeelController1->setObjectName(QStringLiteral("cxLookAndFeelController1"));
    AppAnalytics1 = new UsageAnalytics(this);
    AppAnalytics1->setObjectName(QStringLiteral("AppAnalytics1"));

    ViewStyleFlat = checkCommand(QStringLiteral("ViewStyleFlat"), QStringLiteral("Flat"), this);
    ViewStyleLookAndFeel =
        checkCommand(QStringLiteral("ViewStyleLookAndFeel"), QStringLiteral("Native"), this);
    ViewStyleOffice11 = checkCommand(QStringLiteral("ViewStyleOffice11"), QStringLiteral("Office 11"), this);
    ViewStyleStandard = checkCommand(QStringLiteral("ViewStyleStandard"), QStringLiteral("Standard"), this);
    ViewTouchMode = checkCommand(QStringLiteral("ViewTouchMode"), QStringLiteral("Touch Mode"), this);
    connect(ViewStyleFlat, &QAction::triggered, this, &TDMSystem::ViewStyleFlatExecute);
    connect(ViewStyleLookAndFeel, &QAction::triggered, this, &TDMSystem::ViewStyleLookAndFeelExecute);
    connect(ViewStyleOffice11, &QAction::triggered, this, &TDMSystem::ViewStyleOffice11Execute);
    connect(ViewStyleStandard, &QAction::triggered, this, &TDMSystem::ViewStyleStandardExecute);
    connect(ViewTouchMode, &QAction::triggered, this, &TDMSystem::ViewTouchModeExecute);
}

QString TDMSystem::GetAppDataFolder() const
{
    return Folders::AppData();
}

QString TDMSystem::GetAppDocumentsFolder() const
{
    return Folders::AppDocuments();
}

QString TDMSystem::GetUserDocumentsFolder() const
{
    return Folders::UserDocuments();
}

QString TDMSystem::GetPersonalFolder() const
{
    return Folders::Personal();
}

QString TDMSystem::GetGridFolder() const
{
    return Folders::Grid();
}

void TDMSystem::ShowAlert(const QString &caption, const QString &text, int imageIndex)
{
    QIcon image;
    // When no "MainMenu" image list is registered the icon stays null and the alert is still
    // requested.
    if (const ImageList *images = ImageList::find(QStringLiteral("MainMenu")))
        image = images->icon(imageIndex);
    dxAlertWindowManager1->showAlert(caption, text, image);
}

// Shared by RestoreAppearance and StoreAppearance, so both work on the same file.
QString TDMSystem::AppearanceFileName() const
{
    return GetUserDocumentsFolder() + QStringLiteral("/system.ini");
}

QString TDMSystem::SkinName() const
{
    return dxSkinController1->skinName();
}

void TDMSystem::RestoreAppearance()
{
    // The look changes once, when everything is read.
    LookAndFeelController::UpdateGuard batch(*dxSkinController1);
    // Defaults go in before the file is consulted. Both early returns below therefore leave usable
    // values, and a key that is absent or unreadable keeps its default.
    dxSkinController1->restoreDefaults();
    dxSkinController1->setTag(0);
    dxPSEngineController1 = PrintEngineSettings();
    AppAnalytics1->setActive(false);

    const QString fileName = AppearanceFileName();
    // A missing file is an ordinary case and passes without a log entry, unlike a file that exists
    // but cannot be read.
    if (!QFileInfo::exists(fileName))
        return;
    QSettings store(fileName, QSettings::IniFormat);
    if (store.status() != QSettings::NoError) {
        Log().note(
            QStringLiteral("The appearance file %1 could not be read; using the defaults").arg(fileName));
        return;
    }

    store.beginGroup(QStringLiteral("AppAnalytics1"));
    if (const auto active = readBool(store, QStringLiteral("Active")))
        AppAnalytics1->setActive(*active);
    // Groups nest in QSettings, so each must be closed before the next one opens; otherwise the
    // next keys would be looked up under AppAnalytics1/cxLookAndFeelController1.
    store.endGroup();

    store.beginGroup(QStringLiteral("cxLookAndFeelController1"));
    if (const auto touch = readBool(store, QStringLiteral("TouchMode")))
        cxLookAndFeelController1->setTouchMode(*touch);
    store.endGroup();

    store.beginGroup(QStringLiteral("dxPSEngineController1"));
    // A reference, so the assignments below write straight into dxPSEngineController1. The dot in
    // the keys is part of the name and does not open a group.
    LookAndFeel &dialogs = dxPSEngineController1.dialogsLookAndFeel;
    if (const auto kind = readKind(store, QStringLiteral("DialogsLookAndFeel.Kind")))
        dialogs.kind = *kind;
    if (const auto native = readBool(store, QStringLiteral("DialogsLookAndFeel.NativeStyle")))
        dialogs.nativeStyle = *native;
    if (const auto skin = readText(store, QStringLiteral("DialogsLookAndFeel.SkinName")))
        dialogs.skinName = *skin;
    if (const auto style = readText(store, QStringLiteral("PreviewDialogStyle")))
        dxPSEngineController1.previewDialogStyle = *style;
    store.endGroup();

    store.beginGroup(QStringLiteral("dxSkinController1"));
    if (const auto kind = readKind(store, QStringLiteral("Kind")))
        dxSkinController1->setKind(*kind);
    // An empty stored name is ignored, so the controller keeps the object name it was created
    // with.
    if (const auto name = readText(store, QStringLiteral("Name")); name && !name->isEmpty())
        dxSkinController1->setObjectName(*name);
    if (const auto native = readBool(store, QStringLiteral("NativeStyle")))
        dxSkinController1->setNativeStyle(*native);
    if (const auto skin = readText(store, QStringLiteral("SkinName")))
        dxSkinController1->setSkinName(*skin);
    if (const auto tag = readInt(store, QStringLiteral("Tag")))
        dxSkinController1->setTag(*tag);
    if (const auto touch = readBool(store, QStringLiteral("TouchMode")))
        dxSkinController1->setTouchMode(*touch);
    if (const auto imageSet = readBool(store, QStringLiteral("UseImageSet")))
        dxSkinController1->setUseImageSet(*imageSet);
    if (const auto useSkins = readBool(store, QStringLiteral("UseSkins")))
        dxSkinController1->setUseSkins(*useSkins);
    store.endGroup();
}

// Writes the same groups and keys that RestoreAppearance reads; a setting added to one has to be
// added to the other, or it will not survive a restart.
void TDMSystem::StoreAppearance() const
{
    const QString fileName = AppearanceFileName();
    // QSettings merges new values into an existing file. Deleting it first keeps obsolete keys
    // from being carried along.
    QFile::remove(fileName);
    QSettings store(fileName, QSettings::IniFormat);

    store.beginGroup(QStringLiteral("AppAnalytics1"));
    store.setValue(QStringLiteral("Active"), AppAnalytics1->isActive());
    store.endGroup();

    store.beginGroup(QStringLiteral("cxLookAndFeelController1"));
    store.setValue(QStringLiteral("TouchMode"), cxLookAndFeelController1->touchMode());
    store.endGroup();

    store.beginGroup(QStringLiteral("dxPSEngineController1"));
    // This is the record, not the live print engine look; the destructor brings it up to date just
    // before calling this method.
    const LookAndFeel &dialogs = dxPSEngineController1.dialogsLookAndFeel;
    store.setValue(QStringLiteral("DialogsLookAndFeel.Kind"), LookAndFeelKindName(dialogs.kind));
    store.setValue(QStringLiteral("DialogsLookAndFeel.NativeStyle"), dialogs.nativeStyle);
    store.setValue(QStringLiteral("DialogsLookAndFeel.SkinName"), dialogs.skinName);
    store.setValue(QStringLiteral("PreviewDialogStyle"), dxPSEngineController1.previewDialogStyle);
    store.endGroup();

    store.beginGroup(QStringLiteral("dxSkinController1"));
    store.setValue(QStringLiteral("Kind"), LookAndFeelKindName(dxSkinController1->kind()));
    store.setValue(QStringLiteral("Name"), dxSkinController1->objectName());
    store.setValue(QStringLiteral("NativeStyle"), dxSkinController1->nativeStyle());
    store.setValue(QStringLiteral("SkinName"), dxSkinController1->skinName());
    store.setValue(QStringLiteral("Tag"), dxSkinController1->tag());
    store.setValue(QStringLiteral("TouchMode"), dxSkinController1->touchMode());
    store.setValue(QStringLiteral("UseImageSet"), dxSkinController1->useImageSet());
    store.setValue(QStringLiteral("UseSkins"), dxSkinController1->useSkins());
    store.endGroup();

    // Forces the write now. QSettings otherwise delays it, possibly until its destructor, and the
    // status checked next would not yet show a failed write.
    store.sync();
    if (store.status() != QSettings::NoError)
        Log().note(QStringLiteral("The appearance file %1 could not be written").arg(fileName));
}

// Sets fixed formats and does not consult the system's regional settings, so dates and times keep
// one form on every desktop. It can be called repeatedly, and eventFilter leads back here so that
// a regional change does not leave other formats in place.
void TDMSystem::RestoreApplicationSettings()
{
    MethodLog log(QStringLiteral("RestoreApplicationSettings()"));
    DisplayFormats::Values formats;
    formats.dateSeparator = QStringLiteral("-");
    formats.shortDateFormat = QStringLiteral("yyyy-MM-dd");
    formats.longDateFormat = QStringLiteral("yyyy-MM-dd");
    formats.shortTimeFormat = QStringLiteral("hh:mm:ss");
    formats.longTimeFormat = QStringLiteral("hh:mm:ss am/pm");
    formats.timeAMString = QStringLiteral("am");
    formats.timePMString = QStringLiteral("pm");
    DisplayFormats::instance().setValues(formats);
    // Unlike the formats, this goes to the print engine, and it is the constant rather than the
    // style held in dxPSEngineController1.
    PrintEngineLook::instance().setPreviewDialogStyle(kPreviewDialogStyle);

    Log().message(QStringLiteral("DateSeparator: ") + formats.dateSeparator);
    Log().message(QStringLiteral("ShortDateFormat: ") + formats.shortDateFormat);
    Log().message(QStringLiteral("LongDateFormat: ") + formats.longDateFormat);
    Log().message(QStringLiteral("ShortTimeFormat: ") + formats.shortTimeFormat);
    Log().message(QStringLiteral("LongTimeFormat: ") + formats.longTimeFormat);
    Log().message(QStringLiteral("TimeAMString: ") + formats.timeAMString);
    Log().message(QStringLiteral("TimePMString: ") + formats.timePMString);
}

void TDMSystem::ApplicationEvents1SettingChange(const QString &section, int flag)
{
    MethodLog log(QStringLiteral("DMSystem::ApplicationEvents1SettingChange()"));
    Log().message(QStringLiteral("Section: ") + section);
    Log().message(QStringLiteral("Flag: ") + QString::number(flag));
    // The formats are reset only for the "intl" section with flag 0, whereas the printer list is
    // refreshed after any settings change reported here.
    if (section == QLatin1String("intl") && flag == 0)
        RestoreApplicationSettings();
    PrintEngineLook::instance().refreshPrinters();
}

bool TDMSystem::eventFilter(QObject *watched, QEvent *event)
{
    // The desktop's regional settings changed (Qt's counterpart of the "intl" settings notice).
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance())
        ApplicationEvents1SettingChange(QStringLiteral("intl"), 0);
    // Returning false lets the event go on to its receiver; the filter only observes.
    return false;
}

bool TDMSystem::dxSkinController1SkinForm(QWidget *form)
{
    MethodLog log(QStringLiteral("DMSystem::dxSkinController1SkinForm()"));
    // A form without an object name is logged under its class name, so the entry can still be told
    // apart.
    const QString name = form->objectName().isEmpty() ? QString::fromLatin1(form->metaObject()->className())
                                                      : form->objectName();
    Log().message(QStringLiteral("Form: ") + name);
    return true;
}

// Leaves skinning and switches to a plain style. Without a kind the present one is kept. The
// native flag for print dialogs is separate because the two can differ: Flat passes false for the
// application and true for the dialogs.
void TDMSystem::ApplyStyle(std::optional<LookAndFeelKind> kind, bool nativeStyle, bool dialogsNativeStyle)
{
    {
        // The inner block limits the guard's lifetime: the skin controller's changes are grouped,
        // and the group is closed before the print dialogs are restyled.
        LookAndFeelController::UpdateGuard batch(*dxSkinController1);
        if (dxSkinController1->useSkins())
            dxSkinController1->setUseSkins(false);
        if (!dxSkinController1->skinName().isEmpty())
            dxSkinController1->setSkinName(QString());
        if (dxSkinController1->nativeStyle() != nativeStyle)
            dxSkinController1->setNativeStyle(nativeStyle);
        if (kind)
            dxSkinController1->setKind(*kind);
    }
    // Takes the look by value and returns the altered copy, so it can be applied to two sources
    // while any other fields of each stay as they were.
    auto restyle = [&](LookAndFeel look) {
        look.nativeStyle = dialogsNativeStyle;
        if (kind)
            look.kind = *kind;
        look.skinName.clear();
        return look;
    };
    PrintEngineLook::instance().setDialogsLookAndFeel(
        restyle(PrintEngineLook::instance().dialogsLookAndFeel()));
    // The stored record gets the same change as the live look, so the two agree on kind, native
    // flag and skin name without waiting for the destructor.
    dxPSEngineController1.dialogsLookAndFeel = restyle(dxPSEngineController1.dialogsLookAndFeel);
}

void TDMSystem::ViewStyleFlatExecute()
{
    ApplyStyle(LookAndFeelKind::UltraFlat, false, true);
}

void TDMSystem::ViewStyleLookAndFeelExecute()
{
    // Invoking a checkable action toggles it first, so choosing Native while it is already marked
    // would clear the mark. Setting it again keeps it on.
    ViewStyleLookAndFeel->setChecked(true);
    // No kind is passed, so the one chosen earlier is remembered underneath the native style.
    ApplyStyle(std::nullopt, true, true);
}

void TDMSystem::ViewStyleOffice11Execute()
{
    ApplyStyle(LookAndFeelKind::Office11, false, false);
}

void TDMSystem::ViewStyleStandardExecute()
{
    ApplyStyle(LookAndFeelKind::Standard, false, false);
}

void TDMSystem::ViewTouchModeExecute()
{
    // Flips the controller's own state instead of reading the check mark. The two stay in step
    // because the constructor sets the mark from the restored state and each invocation toggles
    // both. The touch mode of dxSkinController1 is a separate setting and is not changed here.
    cxLookAndFeelController1->setTouchMode(!cxLookAndFeelController1->touchMode());
}
