#include "app/FontChoosers.h"

#include "platform/Exception.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/ColorChooser.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QPlainTextEdit>

FontChoosers::FontChoosers(QPlainTextEdit *editor, QWidget *parent)
    : QObject(parent)
    , BarComboFontName(new QFontComboBox(parent))
    , BarComboFontSize(new QComboBox(parent))
    , BarComboFontColor(new ColorChooser(parent))
    , m_editor(editor)
{
    BarComboFontName->setObjectName(QStringLiteral("BarComboFontName"));
    BarComboFontSize->setObjectName(QStringLiteral("BarComboFontSize"));
    BarComboFontColor->setObjectName(QStringLiteral("BarComboFontColor"));

    const QFontInfo shown(editor->font());
    BarComboFontName->setMaxVisibleItems(12);
    BarComboFontName->setCurrentFont(QFont(shown.family()));
    BarComboFontName->setToolTip(QStringLiteral("Font"));

    BarComboFontSize->setEditable(true);
    BarComboFontSize->addItems(Sizes());
    BarComboFontSize->setInsertPolicy(QComboBox::NoInsert);
    BarComboFontSize->setCurrentText(QString::number(shown.pointSize()));
    BarComboFontSize->setToolTip(QStringLiteral("Font Size"));
    BarComboFontSize->setMinimumContentsLength(3);

    BarComboFontColor->setColor(editor->palette().color(QPalette::Text));

    connect(BarComboFontName, &QFontComboBox::currentFontChanged, this, &FontChoosers::BarComboFontNameChange);
    // A size is taken when picked from the list or confirmed with Enter, not at every key. (The
    // combo box reports Enter only for a text of its list.)
    connect(BarComboFontSize, &QComboBox::activated, this, &FontChoosers::BarComboFontSizeChange);
    connect(BarComboFontSize->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (BarComboFontSize->findText(BarComboFontSize->currentText()) < 0)
            BarComboFontSizeChange();
    });
    connect(BarComboFontColor, &ColorChooser::colorChanged, this, &FontChoosers::BarComboFontColorChange);
}

QStringList FontChoosers::Sizes()
{
    return {QStringLiteral("8"),  QStringLiteral("9"),  QStringLiteral("10"), QStringLiteral("11"),
            QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
            QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"), QStringLiteral("26"),
            QStringLiteral("28"), QStringLiteral("36"), QStringLiteral("48"), QStringLiteral("72")};
}

void FontChoosers::BarComboFontNameChange()
{
    QFont font = m_editor->font();
    font.setFamily(BarComboFontName->currentText());
    m_editor->setFont(font);
}

void FontChoosers::BarComboFontSizeChange()
{
    const QString text = BarComboFontSize->currentText();
    bool ok = false;
    const int points = text.trimmed().toInt(&ok);
    if (!ok || points <= 0) {
        const QString message = ok ? QStringLiteral("'%1' is not a valid font size").arg(text)
                                   : QStringLiteral("'%1' is not a valid integer value").arg(text);
        Application::ShowException(std::make_exception_ptr(ConversionError(message)));
        BarComboFontSize->setCurrentText(QString::number(QFontInfo(m_editor->font()).pointSize()));
        return;
    }
    QFont font = m_editor->font();
    font.setPointSize(points);
    m_editor->setFont(font);
}

void FontChoosers::BarComboFontColorChange()
{
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Text, BarComboFontColor->color());
    m_editor->setPalette(palette);
}
