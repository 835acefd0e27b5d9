#pragma once

#include <QSpinBox>

#include <initializer_list>

class QAbstractItemModel;
class QCheckBox;
class QLineEdit;
class QTableView;

// Controls the settings frame and its groups build alike.
namespace FrameControls {

// A number editor whose Page Up and Page Down move by a page of its own size rather than by ten
// single steps.
class PagedSpinBox : public QSpinBox
{
public:
    PagedSpinBox(int minimum, int maximum, int step, int page, int initial, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_pageSteps;
};

[[nodiscard]] QLineEdit *NewEdit(const char *name, QWidget *parent);
[[nodiscard]] QCheckBox *NewCheckBox(const char *name, const QString &caption, QWidget *parent);

// A read-only grid over the model that selects whole rows, one at a time, without row numbers.
[[nodiscard]] QTableView *NewRowGrid(const char *name, QAbstractItemModel *model, QWidget *parent);

// A row of widgets without margins, for a form row that holds more than one control; the
// widgets listed in `stretching` take the spare width, else a stretch at the end does.
[[nodiscard]] QWidget *Row(QWidget *parent, std::initializer_list<QWidget *> widgets,
                           std::initializer_list<QWidget *> stretching = {});

} // namespace FrameControls
