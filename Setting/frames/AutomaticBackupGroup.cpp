/*
 * Shows the automatic backup schedule and installs or removes the backup event when the switch is
 * toggled. ShowSchedule fills the controls from the settings record; a toggle takes the way back,
 * from controls to module and then to record. In both directions the module is asked whether the
 * event exists, and that answer decides whether the schedule can be edited. Code that sets the
 * switch itself goes through SetSwitch, so that it does not count as a user's toggle.
 */
#include "Setting/frames/AutomaticBackupGroup.h"

#include "Setting/VlDBSettings.h"
#include "database/DMDatabase.h"
#include "platform/widgets/FolderNameEdit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>

namespace {

const QString kTimeFormat = QStringLiteral("HH:mm");
const int kMinutesPerDay = 1440;

QTimeEdit *NewTimeEdit(const char *name, QTime initial, QWidget *parent)
{
    auto *edit = new QTimeEdit(initial, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(kTimeFormat);
    return edit;
}

// A row of controls without margins, the spare width at the end.
QWidget *Row(QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    layout->addStretch(1);
    return row;
}

QTime TimeOfMinutes(int minutes)
{
    // Counts from midnight and wraps after a day: 90 gives 01:30, while 1440 would give 00:00,
    // which is why a daily interval is shown by the check box instead.
    return QTime(0, 0).addSecs(qint64(minutes) * 60);
}

} // namespace

// The module is kept by reference and must outlive the group.
TAutomaticBackupGroup::TAutomaticBackupGroup(TDMDatabase &module, QWidget *parent)
    : QGroupBox(QStringLiteral("Automatic backup"), parent)
    , m_module(module)
{
    setObjectName(QStringLiteral("GroupAutomaticBackup"));

    SwitchAutomaticBackup = new QPushButton(QStringLiteral("Off"), this);
    SwitchAutomaticBackup->setObjectName(QStringLiteral("SwitchAutomaticBackup"));
    SwitchAutomaticBackup->setCheckable(true);
    // Keeps Enter in a dialog from pressing the switch and so installing or removing the event.
    SwitchAutomaticBackup->setAutoDefault(false);
    SwitchAutomaticBackup->setMinimumWidth(60);

    EditAutomaticBackupFolder = new FolderNameEdit(this);
    EditAutomaticBackupFolder->setObjectName(QStringLiteral("EditAutomaticBackupFolder"));
    EditAutomaticBackupFolder->setCaption(QStringLiteral("Select Automatic Backup Folder"));
    TimeEditStartTime = NewTimeEdit("TimeEditStartTime", QTime(0, 0), this);
    LabelStartTimeNote =
        new QLabel(QStringLiteral("24-hour format (i.e. 00:00 is midnight,18:00 is 6:00 pm)"), this);
    LabelStartTimeNote->setObjectName(QStringLiteral("LabelStartTimeNote"));
    TimeEditInterval = NewTimeEdit("TimeEditInterval", QTime(12, 0), this);
    LabelIntervalNote = new QLabel(QStringLiteral("hours and minutes"), this);
    LabelIntervalNote->setObjectName(QStringLiteral("LabelIntervalNote"));
    CheckBoxDaily = new QCheckBox(QStringLiteral("Daily (every 24 hours)"), this);
    CheckBoxDaily->setObjectName(QStringLiteral("CheckBoxDaily"));

    auto *rows = new QFormLayout(this);
    rows->addRow(Row(this, {SwitchAutomaticBackup}));
    rows->addRow(QStringLiteral("Folder:"), EditAutomaticBackupFolder);
    rows->addRow(QStringLiteral("Start time:"), Row(this, {TimeEditStartTime, LabelStartTimeNote}));
    rows->addRow(QStringLiteral("Interval:"), Row(this, {TimeEditInterval, LabelIntervalNote}));
    rows->addRow(CheckBoxDaily);

    connect(SwitchAutomaticBackup, &QPushButton::toggled, this,
            &TAutomaticBackupGroup::SwitchAutomaticBackupChange);
    connect(CheckBoxDaily, &QCheckBox::toggled, this, &TAutomaticBackupGroup::CheckBoxDailyChange);
    // The folder is stored on each change of its text, also one made by setText; start time and
    // interval are stored only when the switch is toggled.
    connect(EditAutomaticBackupFolder, &FolderNameEdit::textChanged, this,
            [](const QString &text) { DBSettings()->AutomaticBackupFolder = text; });
}

void TAutomaticBackupGroup::SetSwitch(bool on)
{
    // Without the blocker setChecked would emit toggled and run SwitchAutomaticBackupChange, which
    // calls the module. The caption is set by hand below for the same reason.
    const QSignalBlocker blocker(SwitchAutomaticBackup);
    SwitchAutomaticBackup->setChecked(on);
    SwitchAutomaticBackup->setText(on ? QStringLiteral("On") : QStringLiteral("Off"));
}

void TAutomaticBackupGroup::ShowSchedule()
{
    const TVlDBSettings *behaviour = DBSettings();
    SetSwitch(behaviour->AutomaticBackupEnabled);
    SwitchAutomaticBackup->setEnabled(m_module.IsConnected());
    {
        // Blocked so that showing the folder does not write it back to the record.
        const QSignalBlocker blocker(EditAutomaticBackupFolder);
        EditAutomaticBackupFolder->setText(behaviour->AutomaticBackupFolder);
    }
    // A stored time that does not parse, such as an empty one or "25:00", is shown as midnight.
    const QTime start = QTime::fromString(behaviour->AutomaticBackupStartTime, kTimeFormat);
    TimeEditStartTime->setTime(start.isValid() ? start : QTime(0, 0));
    if (behaviour->AutomaticBackupInterval == kMinutesPerDay) {
        CheckBoxDaily->setChecked(true);
    } else {
        CheckBoxDaily->setChecked(false);
        TimeEditInterval->setTime(TimeOfMinutes(behaviour->AutomaticBackupInterval));
    }
    // Comes last because it enables the interval editor according to the daily box set above.
    SetScheduleEditable(!(m_module.AutomaticBackupEventExists()));
}

int TAutomaticBackupGroup::IntervalMinutes() const
{
    if (CheckBoxDaily->isChecked())
        return kMinutesPerDay;
    // 01:30 is 5400000 milliseconds, which gives 90; the editor's 00:00 gives 0.
    return TimeEditInterval->time().msecsSinceStartOfDay() / 60000;
}

void TAutomaticBackupGroup::SwitchAutomaticBackupChange(bool on)
{
    SwitchAutomaticBackup->setText(on ? QStringLiteral("On") : QStringLiteral("Off"));
    // Read once, before the module is called, so that the module and the record get the same
    // schedule.
    const int minutes = IntervalMinutes();
    const QString startTime = TimeEditStartTime->time().toString(kTimeFormat);
    if (minutes != 0)
        m_module.SetAutomaticBackup(on, startTime, QString::number(minutes));

    TVlDBSettings *behaviour = DBSettings();
    // The edit's own changes are already in the record, so a difference here means the record was
    // changed from elsewhere; the record wins.
    if (EditAutomaticBackupFolder->text() != behaviour->AutomaticBackupFolder)
        EditAutomaticBackupFolder->setText(behaviour->AutomaticBackupFolder);
    // The switch follows what the database holds, not what was clicked: if no event came of
    // switching on, it falls back to "Off" and the schedule stays editable. With an interval of 0
    // the module was not called, so the switch returns to the state the event is in.
    const bool exists = m_module.AutomaticBackupEventExists();
    SetSwitch(exists);
    behaviour->AutomaticBackupEnabled = exists;
    behaviour->AutomaticBackupFolder = EditAutomaticBackupFolder->text();
    behaviour->AutomaticBackupStartTime = startTime;
    behaviour->AutomaticBackupInterval = minutes;
    SetScheduleEditable(!exists);
}

void TAutomaticBackupGroup::CheckBoxDailyChange(bool daily)
{
    // Unticking does not bring the earlier interval back: the editor stays at 00:00, and
    // IntervalMinutes gives 0, until a time is set.
    if (daily)
        TimeEditInterval->setTime(QTime(0, 0));
    FollowInterval();
}

void TAutomaticBackupGroup::SetScheduleEditable(bool editable)
{
    // Remembered because FollowInterval also runs when only the daily box changes and must still
    // respect the lock.
    m_scheduleEditable = editable;
    for (QWidget *control :
         {static_cast<QWidget *>(EditAutomaticBackupFolder), static_cast<QWidget *>(TimeEditStartTime),
          static_cast<QWidget *>(LabelStartTimeNote), static_cast<QWidget *>(CheckBoxDaily)})
        control->setEnabled(editable);
    // The interval editor and its note are left out of the loop above since they depend on the
    // daily box too.
    FollowInterval();
}

void TAutomaticBackupGroup::FollowInterval()
{
    // A daily schedule has no interval of its own; the note goes with its editor.
    const bool enabled = m_scheduleEditable && !CheckBoxDaily->isChecked();
    TimeEditInterval->setEnabled(enabled);
    LabelIntervalNote->setEnabled(enabled);
}
