#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QWidget;

// Takes drops of local files on the widgets it watches (a window and, say, an editor that would
// otherwise paste the files' names as text) and hands the paths over once the drop has ended.
// Drops of anything else go to the widgets as before.
class FileDropFilter final : public QObject
{
public:
    FileDropFilter(std::function<void(const QStringList &paths)> open, QObject *parent);

    void watch(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(const QStringList &paths)> m_open;
};
