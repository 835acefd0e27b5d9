/*
 * Builds the controls for a backup started by hand and ties them to two places: the buttons to
 * actions of the database module, the editors to the record that DBSettings() returns. The
 * constructor creates and connects everything but loads no stored values; ApplySettings() copies
 * them from the record into the editors. After that, control runs the other way, and an edit by
 * the user goes straight into the record. Code that changes the record elsewhere has to call
 * ApplySettings() again for the editors to show it.
 */
#include "Setting/frames/ManualBackupGroup.h"

#include "Setting/VlDBSettings.h"
#include "database/DMDatabase.h"
#include "platform/widgets/FolderNameEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// A push button that mirrors a command: its caption (a tool button would drop the "..." of
// "Copy...") and its enabled state.
QPushButton *CommandButton(const char *name, QAction *command, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // In a dialog, Enter presses an auto-default button; with this off, Enter in a nearby editor
    // cannot start a backup.
    button->setAutoDefault(false);
    button->setMinimumWidth(90);
    // Captures both pointers by value because the connection below keeps using the lambda after
    // this function returns. The first call already replaces the given caption with the action's
    // own text.
    auto follow = [button, command] {
        button->setText(command->text());
        button->setEnabled(command->isEnabled());
    };
    follow();
    // The button is the context object, so the connection ends with the button even if the action
    // lives on.
    QObject::connect(command, &QAction::changed, button, follow);
    QObject::connect(button, &QPushButton::clicked, command, &QAction::trigger);
    return button;
}

} // namespace

TManualBackupGroup::TManualBackupGroup(TDMDatabase &module, QWidget *parent)
    : QGroupBox(QStringLiteral("Manual backup"), parent)
{
    setObjectName(QStringLiteral("GroupManualBackup"));

    EditBackupFolder = new FolderNameEdit(this);
    EditBackupFolder->setObjectName(QStringLiteral("EditBackupFolder"));
    EditBackupFolder->setCaption(QStringLiteral("Select Manual Backup Folder"));

    EditBackupCommandFileName = new QLineEdit(this);
    EditBackupCommandFileName->setObjectName(QStringLiteral("EditBackupCommandFileName"));
    EditBackupCommandFileName->setReadOnly(true);
    ButtonBrowseBackupCommandFileName = new QToolButton(this);
    ButtonBrowseBackupCommandFileName->setObjectName(QStringLiteral("ButtonBrowseBackupCommandFileName"));
    ButtonBrowseBackupCommandFileName->setText(QStringLiteral("..."));
    // Wrapping the editor and its browse button in one widget makes them a single form field,
    // which can be hidden as a unit.
    auto *commandFile = new QWidget(this);
    auto *commandFileLayout = new QHBoxLayout(commandFile);
    commandFileLayout->setContentsMargins(0, 0, 0, 0);
    commandFileLayout->addWidget(EditBackupCommandFileName, 1);
    commandFileLayout->addWidget(ButtonBrowseBackupCommandFileName);

    // CommandButton() reads the action and connects to it at once, so the module must have created
    // its actions before this group is built.
    ButtonBackup = CommandButton("ButtonBackup", module.ActionDatabaseBackup,
                                 QStringLiteral("Backup"), this);
    ButtonCopy = CommandButton("ButtonCopy", module.ActionDatabaseCopy,
                               QStringLiteral("Copy..."), this);
    ButtonTruncateLog =
        CommandButton("ButtonTruncateLog", module.ActionDatabaseTruncateLog,
                      QStringLiteral("Truncate Log"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonBackup);
    buttons->addWidget(ButtonCopy);
    buttons->addWidget(ButtonTruncateLog);
    buttons->addStretch(1);

    CheckBoxPromptForBackupOnDisconnect =
        new QCheckBox(QStringLiteral("Prompt user to backup before disconnecting from Data Source"), this);
    CheckBoxPromptForBackupOnDisconnect->setObjectName(QStringLiteral("CheckBoxPromptForBackupOnDisconnect"));

    m_rows = new QFormLayout(this);
    m_rows->addRow(QStringLiteral("Folder:"), EditBackupFolder);
    m_rows->addRow(QStringLiteral("Command file name:"), commandFile);
    // Works only after the row has been added; naming the field hides its label with it.
    m_rows->setRowVisible(commandFile, false);
    m_rows->addRow(buttons);
    m_rows->addRow(CheckBoxPromptForBackupOnDisconnect);

    connect(EditBackupFolder, &FolderNameEdit::textChanged, this,
            [](const QString &text) { DBSettings()->BackupFolder = text; });
    connect(ButtonBrowseBackupCommandFileName, &QToolButton::clicked, this,
            &TManualBackupGroup::ButtonBrowseBackupCommandFileNameClick);
    // Listens to clicked, not toggled: setChecked() in ApplySettings() does not emit clicked, so
    // this box needs no signal blocker there.
    connect(CheckBoxPromptForBackupOnDisconnect, &QCheckBox::clicked, this,
            [](bool checked) { DBSettings()->PromptForBackupOnDisconnect = checked; });
}

void TManualBackupGroup::ApplySettings()
{
    const TVlDBSettings *behaviour = DBSettings();
    {
        // Showing the stored folder is no change of it.
        const QSignalBlocker blocker(EditBackupFolder);
        EditBackupFolder->setText(behaviour->BackupFolder);
    }
    EditBackupCommandFileName->setText(behaviour->BackupCommandFileName);
    CheckBoxPromptForBackupOnDisconnect->setChecked(behaviour->PromptForBackupOnDisconnect);
}

void TManualBackupGroup::ButtonBrowseBackupCommandFileNameClick()
{
    const QString current = EditBackupCommandFileName->text();
    // The dialog opens beside the current file only if its path is absolute: "/data/sql/full.sql"
    // gives "/data/sql", while "full.sql" or no name at all gives the home folder.
    const QString folder = current.isEmpty() || QFileInfo(current).isRelative()
                               ? QDir::homePath()
                               : QFileInfo(current).absolutePath();
    const QString path = QFileDialog::getOpenFileName(
        this, QString(), folder, QStringLiteral("SQL (*.sql);;Text (*.txt);;All files (*)"));
    // Cancelling yields an empty path; the record and the editor then keep the previous name.
    if (path.isEmpty())
        return;
    DBSettings()->BackupCommandFileName = path;
    EditBackupCommandFileName->setText(path);
}
