#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

// A named list of images addressed by index, shared by everything that shows the same pictures.
// A list registers itself under its name for as long as it exists; find() returns it or null.
class ImageList : public QObject
{
    Q_OBJECT
public:
    explicit ImageList(const QString &name, QObject *parent = nullptr);
    ~ImageList() override;

    [[nodiscard]] static ImageList *find(const QString &name);

    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] int count() const { return static_cast<int>(m_icons.size()); }
    // The image at index, or a null icon when the index is out of range.
    [[nodiscard]] QIcon icon(int index) const;
    // Places an image at index, growing the list with null icons as needed.
    void setIcon(int index, const QIcon &icon);
    int add(const QIcon &icon);

private:
    QString m_name;
    QList<QIcon> m_icons;
};
