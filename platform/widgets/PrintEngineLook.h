#pragma once

#include "platform/widgets/LookAndFeel.h"

#include <QObject>
#include <QString>

class QWidget;

// What a print engine's look is made of: the look and feel of its dialogs (print, page setup,
// preview) and the style of its preview dialog. A plain record, for whoever keeps a copy.
struct PrintEngineSettings
{
    LookAndFeel dialogsLookAndFeel;
    QString previewDialogStyle = QStringLiteral("Advanced");
    bool operator==(const PrintEngineSettings &) const = default;
};

// The process's print engine look: the print code gives each dialog it shows this look with
// applyTo(). One per process (instance()).
class PrintEngineLook : public QObject
{
    Q_OBJECT
public:
    static PrintEngineLook &instance();

    [[nodiscard]] const PrintEngineSettings &settings() const { return m_settings; }
    [[nodiscard]] const LookAndFeel &dialogsLookAndFeel() const { return m_settings.dialogsLookAndFeel; }
    void setDialogsLookAndFeel(const LookAndFeel &look);
    [[nodiscard]] QString previewDialogStyle() const { return m_settings.previewDialogStyle; }
    void setPreviewDialogStyle(const QString &style);

    // Gives a dialog of the print engine the dialogs' look (style and palette; the style object
    // belongs to the dialog). Touch mode follows the application's look and feel.
    void applyTo(QWidget *dialog) const;

    // Asks whoever lists printers to read them again: Qt reads the printers afresh on every
    // QPrinterInfo call, so only lists kept by views go stale.
    void refreshPrinters();

Q_SIGNALS:
    void changed();
    void printersChanged();

private:
    PrintEngineLook() = default;

    PrintEngineSettings m_settings;
};
