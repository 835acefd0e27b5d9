/*
 * Holds one set of look settings for the whole process and pushes what they come to into
 * QApplication. A setter ignores an equal value; otherwise it writes to the shared root and calls
 * stateChanged, which either marks the change as pending while an update is open or applies it and
 * has each controller emit changed. The applied look is remembered, so the application is restyled
 * only when the result differs. Apart from this, a controller with a form handler filters
 * application events and gives refused forms the native look.
 */
#include "platform/widgets/LookAndFeelController.h"

#include "platform/widgets/LookAndFeelSkins.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QStyle>
#include <QWidget>

namespace {

struct Root
{
    LookAndFeel look;
    bool useSkins = false;
    bool touch = false;
    bool imageSet = false;
    int updates = 0;
    // Set when a change arrives during an open update; endUpdate consumes it.
    bool pending = false;
    // The application starts in the desktop's own look.
    EffectiveLook applied;
    // Not owned: the constructor adds a controller and the destructor takes it out.
    QList<LookAndFeelController *> controllers;
};

Root &root()
{
    static Root state;
    return state;
}

} // namespace

LookAndFeelController::LookAndFeelController(QObject *parent)
    : QObject(parent)
{
    // Has to come before this controller can change anything, because apply replaces the style
    // that capture reads.
    DesktopLook::capture();
    root().controllers.append(this);
}

LookAndFeelController::~LookAndFeelController()
{
    root().controllers.removeOne(this);
}

LookAndFeelKind LookAndFeelController::kind() const
{
    return root().look.kind;
}

void LookAndFeelController::setKind(LookAndFeelKind kind)
{
    if (root().look.kind == kind)
        return;
    root().look.kind = kind;
    stateChanged();
}

bool LookAndFeelController::nativeStyle() const
{
    return root().look.nativeStyle;
}

void LookAndFeelController::setNativeStyle(bool on)
{
    if (root().look.nativeStyle == on)
        return;
    root().look.nativeStyle = on;
    stateChanged();
}

QString LookAndFeelController::skinName() const
{
    return root().look.skinName;
}

void LookAndFeelController::setSkinName(const QString &name)
{
    if (root().look.skinName == name)
        return;
    root().look.skinName = name;
    stateChanged();
}

bool LookAndFeelController::useSkins() const
{
    return root().useSkins;
}

void LookAndFeelController::setUseSkins(bool on)
{
    if (root().useSkins == on)
        return;
    root().useSkins = on;
    stateChanged();
}

bool LookAndFeelController::touchMode() const
{
    return root().touch;
}

void LookAndFeelController::setTouchMode(bool on)
{
    if (root().touch == on)
        return;
    root().touch = on;
    stateChanged();
}

bool LookAndFeelController::useImageSet() const
{
    return root().imageSet;
}

void LookAndFeelController::setUseImageSet(bool on)
{
    if (root().imageSet == on)
        return;
    root().imageSet = on;
    stateChanged();
}

LookAndFeel LookAndFeelController::lookAndFeel() const
{
    return root().look;
}

void LookAndFeelController::restoreDefaults()
{
    // Joins the six setters into at most one restyle and one round of signals; if everything is at
    // its default already, nothing is sent.
    UpdateGuard batch(*this);
    setKind(LookAndFeelKind::UltraFlat);
    setNativeStyle(true);
    setSkinName(QString());
    setUseSkins(false);
    setTouchMode(false);
    setUseImageSet(false);
}

void LookAndFeelController::beginUpdate()
{
    ++root().updates;
}

void LookAndFeelController::endUpdate()
{
    Root &state = root();
    Q_ASSERT(state.updates > 0);
    // With two updates open, the inner end brings the count to 1 and returns; the outer one brings
    // it to 0 and goes on only if something changed in between.
    if (--state.updates > 0 || !state.pending)
        return;
    // Cleared before the signals go out, so an update that a listener opens starts with no pending
    // change.
    state.pending = false;
    stateChanged();
}

EffectiveLook LookAndFeelController::effectiveLook()
{
    const Root &state = root();
    return EffectiveLook::of(state.look, state.useSkins, state.touch);
}

EffectiveLook LookAndFeelController::appliedLook()
{
    return root().applied;
}

void LookAndFeelController::stateChanged()
{
    Root &state = root();
    if (state.updates > 0) {
        state.pending = true;
        return;
    }
    // Runs before the signals, so listeners already see the new appliedLook.
    apply();
    // A copy: a listener may create or destroy a controller.
    const QList<LookAndFeelController *> controllers = state.controllers;
    for (LookAndFeelController *controller : controllers)
        Q_EMIT controller->changed();
}

void LookAndFeelController::apply()
{
    Root &state = root();
    const EffectiveLook look = effectiveLook();
    // Changing the kind while the native style is on ends here: both looks have Base::Native. The
    // changed signal is still sent by stateChanged.
    if (look == state.applied)
        return;
    // Recorded even without a QApplication, so appliedLook follows the settings there too.
    state.applied = look;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // QApplication takes ownership of the style. The palette follows it so that the look's colours
    // prevail over the new style's own.
    QApplication::setStyle(look.createStyle());
    QApplication::setPalette(look.palette());
}

void LookAndFeelController::setSkinFormHandler(SkinFormHandler handler)
{
    const bool had = static_cast<bool>(m_skinForm);
    m_skinForm = std::move(handler);
    QCoreApplication *application = QCoreApplication::instance();
    // The filter is touched only when going from no handler to one or back; swapping one handler
    // for another keeps the installed filter.
    if (!application || had == static_cast<bool>(m_skinForm))
        return;
    if (m_skinForm)
        application->installEventFilter(this);
    else
        application->removeEventFilter(this);
}

bool LookAndFeelController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Polish || !m_skinForm || !watched->isWidgetType())
        return false;
    auto *form = static_cast<QWidget *>(watched);
    // Popups, tool windows and tool tips have other window types and are passed over, as are child
    // widgets.
    const Qt::WindowType type = form->windowType();
    if (!form->isWindow() || (type != Qt::Window && type != Qt::Dialog))
        return false;
    if (!m_skinForm(form)) {
        // A default EffectiveLook is the native base; only touch mode is carried over, as it
        // stands at this moment.
        EffectiveLook native;
        native.touch = root().touch;
        QStyle *style = native.createStyle();
        // QWidget::setStyle does not take ownership, so the form is made the parent and deletes
        // the style with itself.
        style->setParent(form);
        form->setStyle(style);
        form->setPalette(native.palette());
    }
    // The event is only observed; the form still has to receive its Polish event.
    return false;
}

QStringList LookAndFeelController::skinNames()
{
    return LookAndFeelSkins::names();
}

QIcon LookAndFeelController::skinPreviewIcon(const QString &name, const QSize &size)
{
    return LookAndFeelSkins::previewIcon(name, size);
}
