#include "app/DataSourceStatus.h"

#include "database/DMDatabase.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStringList>

namespace {

// Characters of average width the panel shows at most.
const int kWidestText = 72;

} // namespace

DataSourceStatus::DataSourceStatus(TDMDatabase &module, QObject *parent)
    : QObject(parent)
    , m_module(module)
{
    connect(&module, &TDMDatabase::Connected, this, &DataSourceStatus::Describe);
    connect(&module, &TDMDatabase::Disconnected, this, &DataSourceStatus::Describe);
    connect(&module, &TDMDatabase::TransactionStateChanged, this, &DataSourceStatus::FollowTransaction);
    Describe();
}

void DataSourceStatus::Describe()
{
    m_description = DataSourceDescription::Of(m_module);
    m_uncommitted = m_module.FDConnection1.inTransaction();
    Q_EMIT Changed();
}

void DataSourceStatus::FollowTransaction()
{
    // Told on the owning thread once the worker is done with the connection, so its state may be
    // read here.
    const bool uncommitted = m_module.FDConnection1.inTransaction();
    if (uncommitted == m_uncommitted)
        return;
    m_uncommitted = uncommitted;
    Q_EMIT Changed();
}

QString DataSourceStatus::Text() const
{
    const QString text = m_description.Text();
    return m_uncommitted ? QStringLiteral("● ") + text : text;
}

QString DataSourceStatus::ToolTip() const
{
    QStringList lines;
    if (m_description.IsConnected()) {
        lines << m_description.Text() << m_description.Details();
        if (m_uncommitted)
            lines << QString()
                  << QStringLiteral("● Uncommitted changes: COMMIT keeps them, ROLLBACK undoes them.");
    } else {
        lines << QStringLiteral("No data source is connected.");
    }
    lines << QString() << QStringLiteral("Click to open the Connect dialog.");
    return lines.join(QLatin1Char('\n'));
}

void DataSourceStatus::ShowOn(QLabel *panel)
{
    auto show = [this, panel] {
        // A long server path or name must not widen the window: the middle gives way, and the
        // tooltip keeps the whole text.
        const QFontMetrics metrics = panel->fontMetrics();
        panel->setText(metrics.elidedText(Text(), Qt::ElideMiddle, metrics.averageCharWidth() * kWidestText));
        panel->setToolTip(ToolTip());
        panel->setAccessibleDescription(ToolTip());
    };
    show();
    connect(this, &DataSourceStatus::Changed, panel, show);
}
