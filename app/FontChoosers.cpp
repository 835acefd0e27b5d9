#include "app/FontChoosers.h"

#include "platform/Exception.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/ColorChooser.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontComboBox>
#include <QFontInfo>
#include <QLineEdit>

#include <cstdlib>

FontChoosers::FontChoosers(QWidget *editor, QWidget *parent)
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

    m_textColor = editor->palette().color(QPalette::Text);
    BarComboFontColor->setColor(m_textColor);
    editor->installEventFilter(this);
    ApplyTextColor();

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
    m_textColor = BarComboFontColor->color();
    ApplyTextColor();
}

void FontChoosers::ApplyTextColor()
{
    // Under a dark skin, a dark colour chosen for a light look (black, the default, above all)
    // would vanish into the background: the skin's text colour stands in for it while the skin
    // lasts. Under a light skin the user's colour is kept as chosen, however light.
    const QPalette look = QApplication::palette(m_editor);
    const QColor base = look.color(QPalette::Base);
    const bool darkSkin = base.lightness() < 128;
    const bool readable = !darkSkin || std::abs(m_textColor.lightness() - base.lightness()) >= 96;
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Text, readable ? m_textColor : look.color(QPalette::Text));
    m_applying = true;
    m_editor->setPalette(palette);
    m_applying = false;
}

bool FontChoosers::eventFilter(QObject *watched, QEvent *event)
{
    // A skin sets the application's palette: the editor, which has a palette of its own, is told
    // with a PaletteChange (ApplicationPaletteChange only reaches widgets without one).
    const bool paletteChange =
        event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange;
    if (watched == m_editor && paletteChange && !m_applying)
        ApplyTextColor();
    return QObject::eventFilter(watched, event);
}
