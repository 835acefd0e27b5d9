/*
 * Wraps the data-source settings frame in a dialog and puts the dialog's own Connect and
 * Disconnect actions in front of the frame's. A click runs the dialog's action, which triggers the
 * frame's and then reads the frame's enabled state; changed signals also carry that state to the
 * dialog. The line above the frame has a path of its own: DataSourceStatus signals a change and
 * FollowConnection rewrites or hides the line.
 */
#include "app/VlDBConnectDialog.h"

#include "Setting/frames/FrameSettingsDataSource.h"
#include "app/DataSourceStatus.h"
#include "database/DMDatabase.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

TVlDBConnectDialog::TVlDBConnectDialog(TDMDatabase &module, QWidget *parent, DataSourceStatus *status)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("VlDBConnectDialog"));
    setWindowTitle(QStringLiteral("Connect"));
    Frame = new TFrameSettingsDataSource(module, this);

    ActionDataSourceConnect = new QAction(QStringLiteral("Connect"), this);
    ActionDataSourceConnect->setObjectName(QStringLiteral("ActionDataSourceConnect"));
    ActionDataSourceDisconnect = new QAction(QStringLiteral("Disconnect"), this);
    ActionDataSourceDisconnect->setObjectName(QStringLiteral("ActionDataSourceDisconnect"));
    connect(ActionDataSourceConnect, &QAction::triggered, this,
            &TVlDBConnectDialog::ActionDataSourceConnectExecute);
    connect(ActionDataSourceDisconnect, &QAction::triggered, this,
            &TVlDBConnectDialog::ActionDataSourceDisconnectExecute);

    // Holds back painting while tabs and groups are rearranged; the matching call with true below
    // is needed, or the frame would stay unpainted.
    Frame->setUpdatesEnabled(false);
    Frame->GroupTop->setCurrentIndex(0);
    Frame->GroupTop->setUsesScrollButtons(false); // the dialog is as wide as its tabs
    Frame->ActionViewDataSourceConnectionExecute();
    // A tool button with more than one action would offer them as a menu: the frame's command
    // leaves the button that the dialog's takes over.
    auto bind = [](QToolButton *button, QAction *command) {
        // actions() returns the list by value, so removing actions from the button does not
        // disturb the loop.
        for (QAction *previous : button->actions())
            button->removeAction(previous);
        button->setDefaultAction(command);
    };
    bind(Frame->ButtonConnect, ActionDataSourceConnect);
    bind(Frame->ButtonDisconnect, ActionDataSourceDisconnect);
    // The dialog's commands mirror the frame's, which follow the database module's.
    auto follow = [this] {
        ActionDataSourceConnect->setEnabled(Frame->ActionDataSourceConnect->isEnabled());
        ActionDataSourceDisconnect->setEnabled(Frame->ActionDataSourceDisconnect->isEnabled());
    };
    // Run once by hand, since changed reports only later changes.
    follow();
    connect(Frame->ActionDataSourceConnect, &QAction::changed, this, follow);
    connect(Frame->ActionDataSourceDisconnect, &QAction::changed, this, follow);
    Frame->SetGroupVisible(Frame->GroupTools, false);
    Frame->SetGroupVisible(Frame->GroupManualBackup, false);
    Frame->SetGroupVisible(Frame->GroupConfirmations, false);
    Frame->SetGroupVisible(Frame->GroupInfo, true);
    Frame->setUpdatesEnabled(true);

    LabelConnectedSource = new QLabel(this);
    LabelConnectedSource->setObjectName(QStringLiteral("LabelConnectedSource"));
    LabelConnectedSource->setWordWrap(true);
    LabelConnectedSource->setContentsMargins(8, 6, 8, 2);
    LabelConnectedSource->setTextFormat(Qt::PlainText);
    // A status made here is the dialog's child and ends with it; one passed in is only observed.
    if (!status)
        status = new DataSourceStatus(module, this);
    FollowConnection(*status, module);
    // The lambda holds module by reference, so the module must outlive the dialog. The connection
    // ends when either the status or the dialog is destroyed.
    connect(status, &DataSourceStatus::Changed, this,
            [this, status, &module] { FollowConnection(*status, module); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(LabelConnectedSource);
    layout->addWidget(Frame);
}

void TVlDBConnectDialog::FollowConnection(const DataSourceStatus &status, const TDMDatabase &module)
{
    const DataSourceDescription &source = status.Description();
    // A hidden label takes no room in the layout, so its margins vanish too while nothing is
    // connected.
    LabelConnectedSource->setVisible(source.IsConnected());
    if (!source.IsConnected()) {
        LabelConnectedSource->clear();
    } else if (!module.OpenedDatabaseFile().path.isEmpty()) {
        // A file opened by name: the fields hold the stored settings, not what is connected.
        LabelConnectedSource->setText(
            QStringLiteral(
                "Connected to %1, opened as a file. The fields show the stored connection settings; "
                "Disconnect unlocks them to connect with them instead.")
                .arg(source.Text()));
    } else {
        LabelConnectedSource->setText(
            QStringLiteral(
                "Connected to %1. Disconnect unlocks the fields to connect to another data source.")
                .arg(source.Text()));
    }
}

// Left to the base class, the frame would be deleted only after this class's part of the dialog
// had ended. Deleting it here also takes it out of the dialog's children, so it is not deleted
// twice.
TVlDBConnectDialog::~TVlDBConnectDialog()
{
    // The frame stores the typed settings as it goes; it goes first, while the dialog is whole.
    delete Frame;
}

void TVlDBConnectDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *place = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(place->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Success is read from the frame's action: disabled after the trigger means connected, and the
// dialog closes; still enabled means the connect failed, and it stays open. This relies on the
// frame finishing its attempt within trigger().
void TVlDBConnectDialog::ActionDataSourceConnectExecute()
{
    Frame->ActionDataSourceConnect->trigger();
    if (!Frame->ActionDataSourceConnect->isEnabled())
        accept();
}

void TVlDBConnectDialog::ActionDataSourceDisconnectExecute()
{
    Frame->ActionDataSourceDisconnect->trigger();
    // Read back directly, so Connect is up to date on return even without a changed signal.
    ActionDataSourceConnect->setEnabled(Frame->ActionDataSourceConnect->isEnabled());
}
