#pragma once

#include <QDialog>

class DataSourceStatus;
class QAction;
class QLabel;
class TDMDatabase;
class TFrameSettingsDataSource;

// The "Connect" dialog: the data-source settings frame with its Connection group and the
// information tabs. Connect closes the dialog (accepted) once the connection is open and leaves
// it open, with what was typed, when the connect fails; Disconnect keeps it open. The frame
// lives exactly as long as the dialog and stores the typed settings when it goes. While connected,
// a line above the frame names the data source and says why the fields are locked.
class TVlDBConnectDialog : public QDialog
{
    Q_OBJECT
public:
    // status: the window's description of the connected source; without one the dialog describes
    // the module's connection itself.
    explicit TVlDBConnectDialog(TDMDatabase &module, QWidget *parent = nullptr,
                                DataSourceStatus *status = nullptr);
    ~TVlDBConnectDialog() override;

    void ActionDataSourceConnectExecute();
    void ActionDataSourceDisconnectExecute();

    TFrameSettingsDataSource *Frame = nullptr;
    QLabel *LabelConnectedSource = nullptr; // shown only while connected
    QAction *ActionDataSourceConnect = nullptr;
    QAction *ActionDataSourceDisconnect = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FollowConnection(const DataSourceStatus &status, const TDMDatabase &module);
};
