/*
 * Brings in the rows not fetched yet by one of two paths: a result with a connection is fetched
 * through CommandExecutor while a timer reports the count, and one without is read on this thread
 * with events processed between blocks. Both report through the navigator's notice and the
 * progress signal, and neither clears the notice afterwards. m_loading keeps loadAll from running
 * inside itself; fetch can also be called directly for a limited number of rows and does not look
 * at that flag.
 */
#include "platform/widgets/GridRowLoader.h"

#include "platform/data/CommandExecutor.h"
#include "platform/data/Connection.h"
#include "platform/data/ResultSet.h"
#include "platform/log/Logger.h"
#include "platform/widgets/GridNavigator.h"
#include "platform/widgets/InputBlocker.h"
#include "platform/widgets/OverrideCursor.h"
#include "platform/widgets/WaitDialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>

namespace {
// When the wait dialog comes up during a fetch, as for a command.
constexpr int kWaitDialogDelayMs = 5000;
} // namespace

GridRowLoader::GridRowLoader(QWidget *rowsView, GridNavigator *navigator)
    : QObject(rowsView)
    , m_rowsView(rowsView)
    , m_navigator(navigator)
    , m_waitDialog(new WaitDialog(rowsView))
{
}

bool GridRowLoader::loadAll(const std::shared_ptr<ResultSet> &rows, const QString &reason)
{
    // No result counts as complete, so the caller can go on as if all rows were there.
    if (!rows || rows->allFetched())
        return true;
    // Events are processed during a load, so a second request can arrive before the first one
    // ends.
    if (m_loading)
        return false;
    m_loading = true;
    // Clears the flag when fetching throws as well; otherwise every later load would be refused.
    const auto done = qScopeGuard([this] { m_loading = false; });
    const bool complete = rows->source()->connection() ? fetch(rows, -1, reason) : loadHere(*rows, reason);
    if (!complete)
        Log().message(QStringLiteral("Loading cancelled after %1 rows").arg(QLocale().toString(static_cast<qlonglong>(rows->rowCount()))));
    return complete;
}

bool GridRowLoader::fetch(const std::shared_ptr<ResultSet> &rows, qsizetype maxRows, const QString &reason)
{
    // Another command has the connection (the view asked for rows while it waits): not now; the
    // view asks again as it scrolls.
    const Connection *connection = rows->source() ? rows->source()->connection() : nullptr;
    if (connection && connection->isBusy())
        return false;
    // The fetch appends to the result set on the worker: nothing here reads it until it is over.
    const bool repaint = m_rowsView->updatesEnabled();
    m_rowsView->setUpdatesEnabled(false);
    const OverrideCursor cursor(Qt::WaitCursor);
    // Atomic so that the count may be stored from the worker while the timer reads it here; the
    // tick shows this number and leaves the result set alone.
    std::atomic<qsizetype> fetched = rows->rowCount();
    QTimer ticker;
    const QLocale locale;
    connect(&ticker, &QTimer::timeout, this, [&] {
        const qsizetype count = fetched;
        m_navigator->setNotice(QStringLiteral("Loading all rows %1... %2 (Esc cancels)")
                                   .arg(reason, locale.toString(static_cast<qlonglong>(count))));
        Q_EMIT progress(count);
    });
    // A fetch of a limited number of rows shows no notice and reports no progress.
    if (maxRows < 0)
        ticker.start(100);
    // Puts back the earlier state rather than true, so a view whose updates were already off stays
    // so, also when Fetch throws.
    const auto restore = qScopeGuard([view = m_rowsView, repaint] { view->setUpdatesEnabled(repaint); });
    const bool complete = CommandExecutor::Fetch(rows, maxRows, CommandOptions{kWaitDialogDelayMs, 0}, m_waitDialog,
                                                 [&fetched](qsizetype count) { fetched = count; });
    // The last tick can lag behind the end of the fetch, so the final count is sent once more; the
    // result set can be read again by now.
    if (maxRows < 0)
        Q_EMIT progress(rows->rowCount());
    return complete;
}

bool GridRowLoader::loadHere(ResultSet &rows, const QString &reason)
{
    const OverrideCursor cursor(Qt::WaitCursor);
    const InputBlocker blocker;
    QElapsedTimer clock;
    clock.start();
    qint64 shownAt = 0;
    const QLocale locale;
    // Returning false from the callback asks fetchAll to stop. With blocks ending at 40, 90 and
    // 130 ms only the third shows a notice, and the next comes at 230 ms or later. Esc reaches the
    // blocker through processEvents, so it is noticed at those moments.
    rows.fetchAll([&](qsizetype count) {
        // Now and then the window repaints and Esc gets its chance.
        if (clock.elapsed() - shownAt >= 100) {
            shownAt = clock.elapsed();
            m_navigator->setNotice(QStringLiteral("Loading all rows %1... %2 (Esc cancels)")
                                       .arg(reason, locale.toString(static_cast<qlonglong>(count))));
            Q_EMIT progress(count);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        return !blocker.cancelled();
    });
    Q_EMIT progress(rows.rowCount());
    return !blocker.cancelled();
}
