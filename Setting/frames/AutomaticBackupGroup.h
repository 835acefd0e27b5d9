#pragma once

#include <QGroupBox>

class FolderNameEdit;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimeEdit;
class TDMDatabase;

// The settings frame's "Automatic backup" group: the switch that installs or removes the database's
// periodic backup event, and the schedule it is installed with (folder, start time, interval or
// daily). While the event exists the schedule is locked: it is the one the event runs on.
//
// Works on the database module it is given. The schedule reaches
// the behaviour record at once; the record is saved by the module when it installs or removes the
// event.
class TAutomaticBackupGroup : public QGroupBox
{
    Q_OBJECT
public:
    TAutomaticBackupGroup(TDMDatabase &module, QWidget *parent);

    // Shows the stored switch state and schedule without installing anything, and locks the
    // schedule when the event exists. Asks the module whether it does.
    void ShowSchedule();
    // Sets the switch without its change reaction.
    void SetSwitch(bool on);

    // The minutes the schedule asks for: 1440 when daily, else the interval's hours and minutes.
    [[nodiscard]] int IntervalMinutes() const;

    QPushButton *SwitchAutomaticBackup = nullptr; // checkable: "Off" / "On"
    FolderNameEdit *EditAutomaticBackupFolder = nullptr;
    QTimeEdit *TimeEditStartTime = nullptr;
    QLabel *LabelStartTimeNote = nullptr;
    QTimeEdit *TimeEditInterval = nullptr;
    QLabel *LabelIntervalNote = nullptr;
    QCheckBox *CheckBoxDaily = nullptr;

private:
    // Installs (on) or removes (off) the event with the schedule shown, then shows whether the
    // event exists and stores the schedule. An interval of 00:00 installs and removes nothing.
    void SwitchAutomaticBackupChange(bool on);
    void CheckBoxDailyChange(bool daily);
    void SetScheduleEditable(bool editable);
    void FollowInterval();

    TDMDatabase &m_module;
    bool m_scheduleEditable = true;
};
