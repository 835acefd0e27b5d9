#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

// A folder name typed or picked: an edit box with the buttons "Open", which asks for a folder
// starting at the one in the box, and "Clear", which empties the box. "Open" is the editor's
// default button (Ctrl+Return in the box).
//
// The picker and the title it shows are replaceable: the owner decides what the dialog says, and
// tests answer the dialog without showing one.
class FolderNameEdit : public QWidget
{
    Q_OBJECT
public:
    // Asks for a folder; answers "" when the user cancels.
    using FolderPicker =
        std::function<QString(QWidget *parent, const QString &caption, const QString &startFolder)>;

    explicit FolderNameEdit(QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;
    void setText(const QString &text);

    // The title of the picker. Without one the picker shows no title of its own.
    void setCaption(const QString &caption) { m_caption = caption; }
    [[nodiscard]] const QString &caption() const { return m_caption; }
    // By default QFileDialog::getExistingDirectory.
    void setFolderPicker(FolderPicker picker);

    // Runs the picker; a folder other than the one in the box replaces it.
    void open();
    void clear();

    QLineEdit *Edit = nullptr;
    QPushButton *OpenButton = nullptr;
    QPushButton *ClearButton = nullptr;

Q_SIGNALS:
    // Typed, picked or cleared; also when set by the program. "Clear" sends it even when the box
    // was empty; picking the folder already in the box sends nothing.
    void textChanged(const QString &text);
    // The keyboard focus came into the editor (its box or a button) from elsewhere, and left it.
    void entered();
    void left();

private:
    void buttonClicked(int index);
    void focusMoved(QWidget *from, QWidget *to);
    [[nodiscard]] bool holds(const QWidget *widget) const;

    QString m_caption;
    FolderPicker m_picker;
};
