#pragma once

#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class QToolButton;
class TDMDatabase;

// The settings frame's "Connection" page: the connection properties of the record (driver, ODBC
// driver, database, database file with the recent files, server and host, ODBC Advanced, user and
// password), the Connect and Disconnect buttons of the frame's commands, and the connection
// options. The driver choosers and the database-file editor tell the database module of a change;
// every option check box writes its setting at once. The typed texts reach the record only with
// StoreControls().
class TConnectionGroup : public QWidget
{
    Q_OBJECT
public:
    TConnectionGroup(TDMDatabase &module, QAction *connect, QAction *disconnect, QWidget *parent = nullptr);

    // Fills the properties and the connection options from the connection record.
    void ShowSettings();
    // Fills the options kept in the behaviour record.
    void ShowBehaviour();
    // Shows or hides the property rows a driver needs; the user name, password and ODBC Advanced
    // go with the server row.
    void ShowRows(bool odbcDriver, bool database, bool databaseFile, bool server);
    // Puts the typed properties into the connection record (not saved).
    void StoreControls();
    // The properties and the ping can be changed only while disconnected.
    void SetEditable(bool editable);
    // After a connect: the recent files as the module has them, the record's database file shown.
    void ShowDatabaseFile();

    QWidget *GroupConnectionProperties = nullptr;
    QComboBox *ComboBoxDriverName = nullptr;
    QComboBox *ComboBoxODBCDriver = nullptr;
    QLineEdit *EditDatabase = nullptr;
    QComboBox *EditDatabaseFile = nullptr; // editable, with the recent database files
    QToolButton *ButtonBrowseDatabaseFile = nullptr;
    QLineEdit *EditServer = nullptr;
    QLineEdit *EditHostName = nullptr;
    // Shows the values of its password pairs masked; ODBCAdvancedText() is what it stands for.
    QLineEdit *EditODBCAdvanced = nullptr;
    QLineEdit *EditUserName = nullptr;
    QLineEdit *EditPassword = nullptr;
    QToolButton *ButtonConnect = nullptr;
    QToolButton *ButtonDisconnect = nullptr;

    QGroupBox *GroupOptions = nullptr;
    QCheckBox *CheckBoxConnectOnStartup = nullptr;
    QCheckBox *CheckBoxAutoReconnect = nullptr;
    QCheckBox *CheckBoxPromptOnDisconnect = nullptr;
    QCheckBox *CheckBoxPingConnection = nullptr;
    QSpinBox *SpinEditPingInterval = nullptr;

private:
    void CreateProperties();
    void CreateOptions();
    void ComboBoxDriverNameChange();
    void ComboBoxODBCDriverChange();
    void ButtonBrowseDatabaseFileClick();
    void CheckBoxPingConnectionClick(bool checked);
    void FillRecentFiles();
    // The ODBC Advanced text the edit stands for: its masked password values are the real ones.
    [[nodiscard]] QString ODBCAdvancedText() const;
    // Puts a real ODBC Advanced text into the edit, its password values masked.
    void ShowODBCAdvanced(const QString &text);

    TDMDatabase &m_module;
    QFormLayout *m_rows = nullptr;
    QWidget *m_serverRow = nullptr;
    QWidget *m_databaseFileRow = nullptr;
    QString m_odbcAdvanced; // the real text behind EditODBCAdvanced's masked password values
    bool m_filling = false; // the driver lists are being filled: no change reactions
};
