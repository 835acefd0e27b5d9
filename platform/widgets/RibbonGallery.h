#pragma once

#include <QIcon>
#include <QWidget>

class QListWidget;
class QListWidgetItem;

// A ribbon gallery: a strip of pictures with their names, one of them marked as the current one.
// Choosing an item (click, or Enter on it) marks it and emits itemChosen with its name, also when
// it was current already.
class RibbonGallery : public QWidget
{
    Q_OBJECT
public:
    explicit RibbonGallery(QWidget *parent = nullptr);

    void addItem(const QString &name, const QIcon &icon);
    [[nodiscard]] QStringList names() const;
    [[nodiscard]] QString currentName() const;
    // Marks the item of that name without emitting; an unknown name marks none.
    void setCurrentName(const QString &name);
    // Chooses the item as a click would.
    void choose(const QString &name);

Q_SIGNALS:
    void itemChosen(const QString &name);

private:
    QListWidget *m_list;
};
