#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class RibbonGroup;

// One page of a ribbon: groups laid out left to right, each followed by a dividing line.
class RibbonTab final : public QWidget
{
    Q_OBJECT

public:
    explicit RibbonTab(const QString &title, QWidget *parent = nullptr);

    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &title);

    // The group is owned by this tab.
    RibbonGroup *addGroup(const QString &title);
    [[nodiscard]] QList<RibbonGroup *> groups() const { return m_groups; }

Q_SIGNALS:
    void titleChanged(const QString &title);

private:
    QString m_title;
    QList<RibbonGroup *> m_groups;
    QHBoxLayout *m_layout;
};
