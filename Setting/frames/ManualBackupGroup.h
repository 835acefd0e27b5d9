#pragma once

#include <QGroupBox>

class FolderNameEdit;
class QCheckBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDMDatabase;

// The settings frame's "Manual backup" group: the backup folder, the backup command file (a row
// kept hidden), the buttons of the database module's Backup, Copy... and Truncate Log commands,
// which they mirror, and the offer to back up before disconnecting. Each editor writes its setting
// of the behaviour record at once; nothing is saved here.
class TManualBackupGroup : public QGroupBox
{
    Q_OBJECT
public:
    TManualBackupGroup(TDMDatabase &module, QWidget *parent);

    // Shows the backup folder, the command file name and the offer from the behaviour record.
    void ApplySettings();

    FolderNameEdit *EditBackupFolder = nullptr;
    QLineEdit *EditBackupCommandFileName = nullptr;
    QToolButton *ButtonBrowseBackupCommandFileName = nullptr;
    QPushButton *ButtonBackup = nullptr;
    QPushButton *ButtonCopy = nullptr;
    QPushButton *ButtonTruncateLog = nullptr;
    QCheckBox *CheckBoxPromptForBackupOnDisconnect = nullptr;

private:
    void ButtonBrowseBackupCommandFileNameClick();

    QFormLayout *m_rows = nullptr;
};
