#pragma once

#include "database/DataSourceDescription.h"

#include <QObject>
#include <QString>

class QLabel;
class TDMDatabase;

// The connected data source as the window tells it: the description, gathered once per connect
// (never on a repaint or a transaction change, so no statement of ours meets the user's work),
// and a mark while the connection holds uncommitted changes. Follows the module's connect,
// disconnect and transaction signals.
class DataSourceStatus : public QObject
{
    Q_OBJECT
public:
    // Describes the module's connection at once when it is open.
    explicit DataSourceStatus(TDMDatabase &module, QObject *parent = nullptr);

    [[nodiscard]] const DataSourceDescription &Description() const { return m_description; }
    [[nodiscard]] bool HasUncommittedChanges() const { return m_uncommitted; }
    // The description, after "● " while changes are uncommitted.
    [[nodiscard]] QString Text() const;
    // The details, what the mark means, and that a click opens the Connect dialog.
    [[nodiscard]] QString ToolTip() const;
    // Keeps the panel's text (shortened in the middle when long), tooltip and accessible
    // description current from now on.
    void ShowOn(QLabel *panel);

Q_SIGNALS:
    void Changed();

private:
    void Describe();
    void FollowTransaction();

    TDMDatabase &m_module;
    DataSourceDescription m_description;
    bool m_uncommitted = false;
};
