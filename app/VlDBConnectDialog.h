#pragma once

#include <QDialog>

class QAction;
class TDMDatabase;
class TFrameSettingsDataSource;

// The "Connect" dialog: the data-source settings frame with its Connection group and the
// information tabs. Connect closes the dialog (accepted) once the connection is open and leaves
// it open, with what was typed, when the connect fails; Disconnect keeps it open. The frame
// lives exactly as long as the dialog and stores the typed settings when it goes.
class TVlDBConnectDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TVlDBConnectDialog(TDMDatabase &module, QWidget *parent = nullptr);
    ~TVlDBConnectDialog() override;

    void ActionDataSourceConnectExecute();
    void ActionDataSourceDisconnectExecute();

    TFrameSettingsDataSource *Frame = nullptr;
    QAction *ActionDataSourceConnect = nullptr;
    QAction *ActionDataSourceDisconnect = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
