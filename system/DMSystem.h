#pragma once

#include <QObject>
#include <QString>

class QAction;
class AlertWindowManager;

// The process-wide system module: the system's folders, the alert pop-up and the appearance
// settings. Reached only through SystemModule().
class TDMSystem : public QObject
{
    Q_OBJECT
public:
    TDMSystem();
    ~TDMSystem() override;

    // Known folder + "/Veltrano/" + product title, created level by level on every call; when a
    // level cannot be created the known folder itself is returned instead.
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
    [[nodiscard]] QString SkinName() const { return m_skinName; }
    void SetSkinName(const QString &name) { m_skinName = name; }

    QAction *ActionBrowseForFolder = nullptr;
    // Title of the folder dialogs of the folder-name editors; set back to the command's caption
    // by whoever changes it.
    QString FolderDialogCaption;
    AlertWindowManager *dxAlertWindowManager1 = nullptr;

private:
    static QString BuildDataFolder(const QString &knownFolder);
    void RestoreAppearance();
    void StoreAppearance() const;

    QString m_skinName;
};

// The one system module, created on first use.
TDMSystem *SystemModule();
// Destroys the module if it exists; the next SystemModule() builds a fresh one.
void FreeSystemModule();
