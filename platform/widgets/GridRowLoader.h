#pragma once

#include <QObject>
#include <QString>

#include <memory>

class GridNavigator;
class QWidget;
class ResultSet;
class WaitDialog;

// Brings the rows of a grid's result that are not fetched yet. Rows of a result on a connection
// come on a worker while the window waits, as for a command (the wait dialog after a while, Esc
// and Cancel stop it), and the rows view is not painted meanwhile: the result set is appended to
// on the worker and must not be read here. Rows of a result without a connection come here, with
// Esc polled between blocks. A load of all rows shows its progress on the navigator.
class GridRowLoader : public QObject
{
    Q_OBJECT
public:
    // Both widgets must outlive the loader, which is a child of rowsView.
    GridRowLoader(QWidget *rowsView, GridNavigator *navigator);

    // The rest of the rows; false when the user stopped it, or a load already runs. reason says
    // why ("to sort", ...). Throws DataError when fetching fails.
    bool loadAll(const std::shared_ptr<ResultSet> &rows, const QString &reason);
    // Up to maxRows more (all when < 0) on the worker; false when the user stopped it or another
    // command has the connection (nothing is fetched then). Throws DataError.
    bool fetch(const std::shared_ptr<ResultSet> &rows, qsizetype maxRows, const QString &reason);

Q_SIGNALS:
    // Rows loaded so far during a load of all rows.
    void progress(qsizetype rows);

private:
    bool loadHere(ResultSet &rows, const QString &reason);

    QWidget *m_rowsView;
    GridNavigator *m_navigator;
    WaitDialog *m_waitDialog;
    bool m_loading = false;
};
