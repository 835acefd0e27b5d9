#pragma once

#include "platform/widgets/LookAndFeel.h"

#include <QIcon>
#include <QObject>
#include <QSize>
#include <QStringList>

#include <functional>

class QWidget;

// The application's look and feel. Every controller of the process reads and writes one shared
// state (kind, native style, skin name, whether skins are used, touch mode, image set), as the
// look-and-feel controllers of a desktop toolkit share one root look and feel; only the tag and
// the object name belong to each controller. Whenever what the state comes to on screen changes
// (EffectiveLook), the controller sets the application's style and palette: the desktop's own
// style and palette for the native style, a skin's palette over Fusion while skins are used and
// the skin name is known, else the kind (Standard, UltraFlat "Flat", Office11) over Fusion; touch
// mode makes controls and icons larger (LookStyle). Nothing is applied while the state comes to
// the look the application started with.
//
// A gallery of skins offers skinNames() with skinPreviewIcon(); choosing skin N there is, in order:
//   setNativeStyle(false) (when nativeStyle()), setSkinName(N), setUseSkins(true) (when not
//   useSkins()), inside one beginUpdate()/endUpdate() (or an UpdateGuard) so the look changes once.
class LookAndFeelController : public QObject
{
    Q_OBJECT
public:
    explicit LookAndFeelController(QObject *parent = nullptr);
    ~LookAndFeelController() override;

    [[nodiscard]] LookAndFeelKind kind() const;
    void setKind(LookAndFeelKind kind);
    [[nodiscard]] bool nativeStyle() const;
    void setNativeStyle(bool on);
    [[nodiscard]] QString skinName() const;
    void setSkinName(const QString &name);
    [[nodiscard]] bool useSkins() const;
    void setUseSkins(bool on);
    [[nodiscard]] bool touchMode() const;
    void setTouchMode(bool on);
    // Whether skins draw with their image set; kept and stored, drawn the same either way.
    [[nodiscard]] bool useImageSet() const;
    void setUseImageSet(bool on);
    // The kind, native style and skin name together.
    [[nodiscard]] LookAndFeel lookAndFeel() const;

    [[nodiscard]] int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Puts the shared state back to the defaults: ultra-flat, native style on, no skin name,
    // skins not used, touch mode off, no image set.
    void restoreDefaults();

    // Changes made between these (on any controller; they nest) are applied once, at the last end.
    void beginUpdate();
    void endUpdate();
    class UpdateGuard
    {
    public:
        explicit UpdateGuard(LookAndFeelController &controller)
            : m_controller(controller)
        {
            m_controller.beginUpdate();
        }
        ~UpdateGuard() { m_controller.endUpdate(); }
        UpdateGuard(const UpdateGuard &) = delete;
        UpdateGuard &operator=(const UpdateGuard &) = delete;

    private:
        LookAndFeelController &m_controller;
    };

    // What the shared state comes to now, and what the application was last given.
    [[nodiscard]] static EffectiveLook effectiveLook();
    [[nodiscard]] static EffectiveLook appliedLook();

    // Asked once for each main window and dialog before it is first shown: true gives it the
    // application's look, false keeps the desktop's native style and palette for it. Without a
    // handler every window takes the application's look.
    using SkinFormHandler = std::function<bool(QWidget *form)>;
    void setSkinFormHandler(SkinFormHandler handler);

    [[nodiscard]] static QStringList skinNames();
    [[nodiscard]] static QIcon skinPreviewIcon(const QString &name, const QSize &size = QSize(48, 48));

Q_SIGNALS:
    // The shared state changed (through any controller).
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Records a change of the shared state: applies it (unless an update is open) and tells every
    // controller.
    static void stateChanged();
    static void apply();

    int m_tag = 0;
    SkinFormHandler m_skinForm;
};
