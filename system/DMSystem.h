#pragma once

#include "platform/widgets/PrintEngineLook.h"

#include <QObject>
#include <QString>

#include <optional>

class QAction;
class AlertWindowManager;
class LookAndFeelController;
class QWidget;
class ToolLaunchers;
class UsageAnalytics;
class WindowViewCommands;

// The process-wide system module: the system's folders, the alert pop-up, the fixed date and time
// formats and the appearance (look and feel, style commands, touch mode, skin, the print dialogs'
// look, usage analytics), kept in the appearance file. Reached only through SystemModule().
//
// The appearance file keeps one INI section per component, named after it, with these keys:
//   [AppAnalytics1] Active
//   [cxLookAndFeelController1] TouchMode
//   [dxPSEngineController1] DialogsLookAndFeel.Kind, DialogsLookAndFeel.NativeStyle,
//                           DialogsLookAndFeel.SkinName, PreviewDialogStyle
//   [dxSkinController1] Kind, Name, NativeStyle, SkinName, Tag, TouchMode, UseImageSet, UseSkins
// Kinds are "Standard", "UltraFlat" or "Office11". A missing or unreadable file, and any key that
// is missing or holds no value of its type, leave the defaults.
class TDMSystem : public QObject
{
    Q_OBJECT
public:
    TDMSystem();
    ~TDMSystem() override;

    // The folders of Folders.h, for the callers that hold the module.
    [[nodiscard]] QString GetAppDataFolder() const;
    [[nodiscard]] QString GetAppDocumentsFolder() const;
    [[nodiscard]] QString GetUserDocumentsFolder() const;
    // The user's documents folder itself; nothing is created.
    [[nodiscard]] QString GetPersonalFolder() const;
    // GetAppDocumentsFolder() + "/Grid"; GetAppDataFolder() when that cannot be created.
    [[nodiscard]] QString GetGridFolder() const;

    // Shows a transient pop-up, or adds the message to the pop-up already on screen.
    void ShowAlert(const QString &caption, const QString &text, int imageIndex);

    // The appearance file "system.ini" in the user documents data folder.
    [[nodiscard]] QString AppearanceFileName() const;
    // The skin controller's skin name (the ribbon's colour scheme follows it).
    [[nodiscard]] QString SkinName() const;

    // Sets the fixed date and time formats of DisplayFormats ("-", "yyyy-MM-dd" for both dates,
    // "hh:mm:ss", "hh:mm:ss am/pm", "am", "pm"), which notifies its listeners, and the print
    // engine's preview dialog style "Advanced"; logs each value.
    void RestoreApplicationSettings();
    // The desktop's notice that its settings changed: formats are set again for section "intl"
    // with flag 0; printer lists are refreshed in every case. A locale change reaching the
    // application arrives here as ("intl", 0).
    void ApplicationEvents1SettingChange(const QString &section, int flag);

    QAction *ActionBrowseForFolder = nullptr;
    // Title of the folder dialogs of the folder-name editors; set back to the command's caption
    // by whoever changes it.
    QString FolderDialogCaption;
    AlertWindowManager *dxAlertWindowManager1 = nullptr;

    // The application's look and feel. A skin gallery lists LookAndFeelController::skinNames()
    // with skinPreviewIcon(name), and for the chosen skin N (inside
    // LookAndFeelController::UpdateGuard on dxSkinController1, so the look changes once):
    //   if dxSkinController1->nativeStyle(): dxSkinController1->setNativeStyle(false);
    //   ViewStyleLookAndFeel->setChecked(false);
    //   dxSkinController1->setSkinName(N); if !useSkins(): dxSkinController1->setUseSkins(true);
    //   the print dialogs: PrintEngineLook::instance().setDialogsLookAndFeel() with nativeStyle
    //   off and skinName N.
    LookAndFeelController *dxSkinController1 = nullptr;
    // Shares its state with dxSkinController1; ViewTouchMode toggles its touch mode.
    LookAndFeelController *cxLookAndFeelController1 = nullptr;
    // The copy of the print engine's look that the appearance file keeps; it is copied to the
    // process's PrintEngineLook at construction and taken back from it at destruction.
    PrintEngineSettings dxPSEngineController1;
    UsageAnalytics *AppAnalytics1 = nullptr;

    // Launchers of the desktop's tools and file manager, and the commands that size the main
    // window (its window is set by the main window once it exists).
    ToolLaunchers *ToolLaunchers1 = nullptr;
    WindowViewCommands *WindowViewCommands1 = nullptr;

    // Checkable style commands: "Flat", "Native", "Office 11", "Standard", and "Touch Mode".
    // "Native" ends checked whenever it runs; the other three flip their own check mark on each
    // run and form no group. Each style turns skins off and clears the skin name.
    QAction *ViewStyleFlat = nullptr;
    QAction *ViewStyleLookAndFeel = nullptr;
    QAction *ViewStyleOffice11 = nullptr;
    QAction *ViewStyleStandard = nullptr;
    QAction *ViewTouchMode = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateAppearanceComponents();
    void RestoreAppearance();
    void StoreAppearance() const;
    void ViewStyleFlatExecute();
    void ViewStyleLookAndFeelExecute();
    void ViewStyleOffice11Execute();
    void ViewStyleStandardExecute();
    void ViewTouchModeExecute();
    // Steps 1 to 6 of the style commands: kind empty for "Native" (kind unchanged).
    void ApplyStyle(std::optional<LookAndFeelKind> kind, bool nativeStyle, bool dialogsNativeStyle);
    bool dxSkinController1SkinForm(QWidget *form);
};

// The one system module, created on first use.
TDMSystem *SystemModule();
// Destroys the module if it exists; the next SystemModule() builds a fresh one.
void FreeSystemModule();
