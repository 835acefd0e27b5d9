/*
 * Checks how the system module sets up and changes the application's look, display formats and
 * usage reporting, and how the look survives from one run to the next. A test that needs a stored
 * state writes the ini file before SystemModule() builds the module, and reads the file again
 * after FreeSystemModule(); restart() joins the two to stand for a new program run. Results are
 * read from process-wide objects, such as the application's style and palette, DisplayFormats and
 * PrintEngineLook, and from captured log lines. The readability tests work on skin palettes alone,
 * without the module.
 */
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/ColorChooser.h"
#include "platform/widgets/ColorContrast.h"
#include "platform/widgets/DataGridModel.h"
#include "platform/widgets/DisplayFormats.h"
#include "platform/widgets/GridNavigator.h"
#include "platform/widgets/GroupByBox.h"
#include "platform/widgets/LookAndFeelController.h"
#include "platform/widgets/LookAndFeelSkins.h"
#include "platform/widgets/LookStyle.h"
#include "platform/widgets/PrintEngineLook.h"
#include "system/DMSystem.h"
#include "system/UsageAnalytics.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>

#include <algorithm>

namespace {

// Gives each test its own home folder, so that an appearance file stored by one test is not read
// by another. The helpers build on home() and are therefore usable only once SetUp() has run.
class Appearance : public IsolatedTest
{
protected:
    [[nodiscard]] QString appearanceFile() const
    {
        return home() + QStringLiteral("/Documents/Veltrano/Quillon 1.0/system.ini");
    }

    // Replaces the whole file. Call it while no module exists: one that is already built has done
    // its reading.
    void writeAppearanceFile(const QByteArray &content) const
    {
        QDir().mkpath(QFileInfo(appearanceFile()).absolutePath());
        QFile file(appearanceFile());
        // A failed ASSERT leaves only this helper; the calling test goes on with whatever the file
        // held before.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // The module as the program builds it at start-up, after the previous run's module is gone.
    static TDMSystem *restart()
    {
        // Pointers into the previous module must not be used after this call, so callers take the
        // returned one.
        FreeSystemModule();
        return SystemModule();
    }

    // The style the application draws with, below the look's own layer.
    static QString appliedBaseStyleName()
    {
        // The cast gives null when no LookStyle is installed; the application's style is then
        // itself the base.
        const auto *look = qobject_cast<const LookStyle *>(QApplication::style());
        return look ? look->baseStyle()->name() : QApplication::style()->name();
    }
};

// ---------------------------------------------------------------------------------------------
// Regional formats

TEST_F(Appearance, the_grid_shows_the_fixed_forms_again_after_the_desktop_locale_changes)
{
    // The capture starts before the module is requested, because the records checked below are
    // written while the module is built.
    LogCapture log;
    TDMSystem *system = SystemModule();
    for (const char *line :
         {"[enter] RestoreApplicationSettings()", "[message] DateSeparator: -",
          "[message] ShortDateFormat: yyyy-MM-dd", "[message] LongDateFormat: yyyy-MM-dd",
          "[message] ShortTimeFormat: hh:mm:ss", "[message] LongTimeFormat: hh:mm:ss am/pm",
          "[message] TimeAMString: am", "[message] TimePMString: pm", "[exit] RestoreApplicationSettings()"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << line;
    EXPECT_EQ(PrintEngineLook::instance().previewDialogStyle(), "Advanced");

    Connection connection;
    connection.setDriverId(QStringLiteral("SQLite"));
    connection.params().add(QStringLiteral("Database"), home() + QStringLiteral("/stamps.sqlite"));
    connection.open();
    Query setup(&connection);
    setup.setPreprocessing(false);
    setup.setSql(
        QStringLiteral("CREATE TABLE stamps(d DATE, t TIME, dt DATETIME);"
                       "INSERT INTO stamps VALUES ('2018-07-31', '14:05:09', '2018-07-31 14:05:09.000');"));
    setup.execute();
    Query query(&connection);
    query.setSql(QStringLiteral("SELECT d, t, dt FROM stamps"));
    query.open();
    DataGridModel model;
    model.setResultSet(query.sharedResultSet());
    model.setColumns(
        {{"d", "d", {}, 100, 20, true}, {"t", "t", {}, 100, 20, true}, {"dt", "dt", {}, 100, 20, true}});
    // Reads the display role, so each call gives the text as the current formats make it, while
    // the edit role read further down gives the time value itself.
    auto shown = [&model] {
        return QStringList{model.index(0, 0).data().toString(), model.index(0, 1).data().toString(),
                           model.index(0, 2).data().toString()};
    };
    // The date-time is stored with milliseconds, .000, which the fixed form leaves out.
    const QStringList fixedForms{"2018-07-31", "14:05:09", "2018-07-31 14:05:09"};
    EXPECT_EQ(shown(), fixedForms);
    // The same 14:05:09 goes through the long form, hh:mm:ss am/pm, and so turns into 02:05:09
    // with the pm text.
    EXPECT_EQ(DisplayFormats::instance().formatLongTime(model.index(0, 1).data(Qt::EditRole).toTime()),
              "02:05:09 pm");

    // The process's formats have followed a German desktop; the desktop tells the application.
    const QLocale previous;
    // The default locale is shared by the whole process, so the copy in previous is put back as
    // soon as the event has been handled.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    DisplayFormats::Values german;
    german.dateSeparator = QStringLiteral(".");
    german.shortDateFormat = QLocale().dateFormat(QLocale::ShortFormat);
    // Keeps what stands before the first space, such as HH:mm:ss, and so drops the time zone part
    // that ends the German long form.
    german.shortTimeFormat = QLocale().timeFormat(QLocale::LongFormat).section(QLatin1Char(' '), 0, 0);
    DisplayFormats::instance().setValues(german);
    // Without a visible change here, finding the fixed forms again after the event would prove
    // nothing.
    ASSERT_NE(shown(), fixedForms);
    // Both spies start after setValues(), so they count only what the locale event causes.
    QSignalSpy repaint(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy printers(&PrintEngineLook::instance(), &PrintEngineLook::printersChanged);
    QEvent localeChange(QEvent::LocaleChange);
    // sendEvent() returns after the event has been handled, so the effects can be checked without
    // running an event loop.
    QCoreApplication::sendEvent(qApp, &localeChange);
    QLocale::setDefault(previous);

    EXPECT_EQ(shown(), fixedForms);
    EXPECT_EQ(repaint.count(), 1);
    EXPECT_EQ(printers.count(), 1);
    // contains() searches all captured lines joined by newlines, so this one text also checks that
    // the three records follow each other directly and in this order.
    EXPECT_TRUE(
        log.contains("[message] Section: intl\n[message] Flag: 0\n[enter] RestoreApplicationSettings()"));
    EXPECT_EQ(system->ViewStyleFlat->text(), "Flat"); // the module is still the one of the start
}

// Calls the handler with three notices. A wrong flag or a wrong section must leave the formats
// alone, and only the last round, intl with flag 0, brings the fixed ones back.
TEST_F(Appearance, only_an_intl_notice_with_flag_zero_sets_the_formats_but_every_notice_refreshes_printers)
{
    struct Notice
    {
        const char *section;
        int flag;
        bool restores;
    };
    TDMSystem *system = SystemModule();
    QSignalSpy printers(&PrintEngineLook::instance(), &PrintEngineLook::printersChanged);
    int expectedRefreshes = 0;
    for (const Notice notice :
         {Notice{"intl", 1, false}, Notice{"Windows", 0, false}, Notice{"intl", 0, true}}) {
        SCOPED_TRACE(std::string(notice.section) + " " + std::to_string(notice.flag));
        // Each round starts from a date form other than the fixed one, so yyyy-MM-dd afterwards
        // can only come from the notice.
        DisplayFormats::Values other;
        other.shortDateFormat = QStringLiteral("dd/MM/yyyy");
        DisplayFormats::instance().setValues(other);
        LogCapture log;
        system->ApplicationEvents1SettingChange(QString::fromLatin1(notice.section), notice.flag);
        EXPECT_EQ(DisplayFormats::instance().values().shortDateFormat == "yyyy-MM-dd", notice.restores);
        // The spy lives across the rounds, so the expected count climbs with them: 1, 2, 3.
        EXPECT_EQ(printers.count(), ++expectedRefreshes);
        EXPECT_TRUE(log.contains(QStringLiteral("[message] Section: %1\n[message] Flag: %2")
                                     .arg(QString::fromLatin1(notice.section))
                                     .arg(notice.flag)));
    }
}

// ---------------------------------------------------------------------------------------------
// Style commands

struct StyleCase
{
    // Also ends the generated test's name, so it must be unique and hold only characters that
    // GoogleTest accepts there.
    const char *name;
    // A pointer to member, not an action, because the cases are built before a module exists; the
    // test binds it to the module it has started.
    QAction *TDMSystem::*command;
    bool controllerNative;
    LookAndFeelKind kind; // of all three after the command
    // Kept apart from controllerNative because the two differ for Flat, where the dialogs are
    // native and the controller is not.
    bool dialogsNative;
    EffectiveLook::Base applied;
};

// Uses WithParamInterface because Appearance already derives from testing::Test, which
// TestWithParam would bring in a second time.
class StyleCommand : public Appearance, public testing::WithParamInterface<StyleCase>
{
};

TEST_P(StyleCommand, turns_skins_off_and_sets_controller_dialogs_and_holder)
{
    const StyleCase &c = GetParam();
    // A skin in use, and everything in Office 11, so that "Native" shows that it keeps the kind.
    writeAppearanceFile(
        "[dxSkinController1]\nKind=Office11\nNativeStyle=false\nSkinName=Dark\nUseSkins=true\n"
        "[dxPSEngineController1]\nDialogsLookAndFeel.Kind=Office11\n"
        "DialogsLookAndFeel.NativeStyle=false\nDialogsLookAndFeel.SkinName=Dark\n");
    TDMSystem *system = SystemModule();
    // Makes sure that the stored skin really took effect; otherwise the command would have nothing
    // to turn off.
    ASSERT_EQ(LookAndFeelController::appliedLook().base, EffectiveLook::Base::Skin);
    EXPECT_FALSE(system->ViewStyleLookAndFeel->isChecked());
    QAction *command = system->*c.command;
    // The mark is compared with its earlier state, not with a fixed value, so the check holds for
    // a command that flips its mark.
    const bool wasChecked = command->isChecked();

    command->trigger();

    const LookAndFeelController *controller = system->dxSkinController1;
    EXPECT_FALSE(controller->useSkins());
    EXPECT_EQ(controller->skinName(), "");
    EXPECT_EQ(controller->nativeStyle(), c.controllerNative);
    EXPECT_EQ(controller->kind(), c.kind);
    const LookAndFeel expectedDialogs{c.kind, c.dialogsNative, QString()};
    EXPECT_EQ(PrintEngineLook::instance().dialogsLookAndFeel(), expectedDialogs);
    // The dialogs' look is held in two places, the process-wide print engine look and the module's
    // own component, and a command must leave both alike.
    EXPECT_EQ(system->dxPSEngineController1.dialogsLookAndFeel, expectedDialogs);
    EXPECT_NE(command->isChecked(), wasChecked);
    for (QAction *other : {system->ViewStyleFlat, system->ViewStyleOffice11, system->ViewStyleStandard}) {
        if (other != command) {
            EXPECT_FALSE(other->isChecked()) << other->text().toStdString();
        }
    }

    EXPECT_EQ(LookAndFeelController::appliedLook().base, c.applied);
    // The three cases that are not native are all drawn over Fusion, so the style name alone
    // cannot tell them apart; the applied base checked above does. Both names are lowered because
    // their letter case may differ.
    const QString expectedStyle = c.applied == EffectiveLook::Base::Native
                                      ? DesktopLook::styleName().toLower()
                                      : QStringLiteral("fusion");
    EXPECT_EQ(appliedBaseStyleName().toLower(), expectedStyle);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              LookAndFeelController::appliedLook().palette().color(QPalette::Window));

    // What the command chose is what the next start shows.
    restart();
    // system, controller and command belong to the module that restart() freed, so these checks
    // ask for the new one.
    EXPECT_EQ(PrintEngineLook::instance().dialogsLookAndFeel(), expectedDialogs);
    EXPECT_EQ(SystemModule()->dxSkinController1->kind(), c.kind);
    // Holds for each of the four commands, even those that choose a look other than native: at
    // start the mark tells only that no skin is in use.
    EXPECT_TRUE(SystemModule()->ViewStyleLookAndFeel->isChecked());
}

INSTANTIATE_TEST_SUITE_P(
    Appearance, StyleCommand,
    testing::Values(StyleCase{"Flat", &TDMSystem::ViewStyleFlat, false, LookAndFeelKind::UltraFlat, true,
                              EffectiveLook::Base::Flat},
                    StyleCase{"Native", &TDMSystem::ViewStyleLookAndFeel, true, LookAndFeelKind::Office11,
                              true, EffectiveLook::Base::Native},
                    StyleCase{"Office11", &TDMSystem::ViewStyleOffice11, false, LookAndFeelKind::Office11,
                              false, EffectiveLook::Base::Office11},
                    StyleCase{"Standard", &TDMSystem::ViewStyleStandard, false, LookAndFeelKind::Standard,
                              false, EffectiveLook::Base::Standard}),
    [](const testing::TestParamInfo<StyleCase> &test) { return std::string(test.param.name); });

TEST_F(Appearance, style_commands_are_captioned_and_their_check_marks_flip_on_their_own)
{
    TDMSystem *system = SystemModule();
    EXPECT_EQ(system->ViewStyleFlat->text(), "Flat");
    EXPECT_EQ(system->ViewStyleLookAndFeel->text(), "Native");
    EXPECT_EQ(system->ViewStyleOffice11->text(), "Office 11");
    EXPECT_EQ(system->ViewStyleStandard->text(), "Standard");
    EXPECT_EQ(system->ViewTouchMode->text(), "Touch Mode");

    // Two triggers flip the mark on and off again, yet the flat look stays in force: the mark does
    // not tell which look is applied.
    system->ViewStyleFlat->trigger();
    system->ViewStyleFlat->trigger();
    EXPECT_FALSE(system->ViewStyleFlat->isChecked());
    EXPECT_EQ(system->dxSkinController1->kind(), LookAndFeelKind::UltraFlat);
    EXPECT_FALSE(system->dxSkinController1->nativeStyle());
    EXPECT_TRUE(PrintEngineLook::instance().dialogsLookAndFeel().nativeStyle);
    const auto *flat = qobject_cast<const LookStyle *>(QApplication::style());
    ASSERT_NE(flat, nullptr);
    EXPECT_TRUE(flat->isFlat());

    // The commands do not exclude each other: both marks stay on, although only the later command,
    // Standard, decides the kind.
    system->ViewStyleOffice11->trigger();
    system->ViewStyleStandard->trigger();
    EXPECT_TRUE(system->ViewStyleOffice11->isChecked());
    EXPECT_TRUE(system->ViewStyleStandard->isChecked());
    EXPECT_EQ(system->dxSkinController1->kind(), LookAndFeelKind::Standard);

    // Native behaves differently from the other three: it is checked from the start and repeated
    // triggers leave it checked.
    ASSERT_TRUE(system->ViewStyleLookAndFeel->isChecked());
    for (int run = 0; run < 2; ++run) {
        system->ViewStyleLookAndFeel->trigger();
        EXPECT_TRUE(system->ViewStyleLookAndFeel->isChecked());
    }
    // Even with the mark taken away by hand, a trigger sets it again and applies the desktop's
    // style.
    system->ViewStyleLookAndFeel->setChecked(false);
    system->ViewStyleLookAndFeel->trigger();
    EXPECT_TRUE(system->ViewStyleLookAndFeel->isChecked());
    EXPECT_EQ(appliedBaseStyleName(), DesktopLook::styleName());
}

// ---------------------------------------------------------------------------------------------
// Touch mode, skins and the appearance file

TEST_F(Appearance, touch_mode_toggles_and_survives_a_restart)
{
    TDMSystem *system = SystemModule();
    EXPECT_FALSE(system->ViewTouchMode->isChecked());
    EXPECT_FALSE(system->cxLookAndFeelController1->touchMode());
    // The size depends on the style in use, so the test compares against this starting value
    // instead of a fixed number.
    const int iconSize = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);

    // One trigger must reach both controllers, as each keeps a touch mode flag of its own.
    system->ViewTouchMode->trigger();
    EXPECT_TRUE(system->ViewTouchMode->isChecked());
    EXPECT_TRUE(system->cxLookAndFeelController1->touchMode());
    EXPECT_TRUE(system->dxSkinController1->touchMode());
    EXPECT_GT(QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize), iconSize);

    system = restart();
    EXPECT_TRUE(system->cxLookAndFeelController1->touchMode());
    EXPECT_TRUE(system->ViewTouchMode->isChecked());
    EXPECT_GT(QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize), iconSize);

    // The way back is tested through a restart too, since a stored true that is never overwritten
    // would show only at the next start.
    system->ViewTouchMode->trigger();
    EXPECT_FALSE(system->ViewTouchMode->isChecked());
    system = restart();
    EXPECT_FALSE(system->cxLookAndFeelController1->touchMode());
    EXPECT_FALSE(system->ViewTouchMode->isChecked());
    EXPECT_EQ(QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize), iconSize);
}

TEST_F(Appearance, a_skin_chosen_in_the_gallery_is_stored_and_restored_in_a_recreated_file)
{
    TDMSystem *system = SystemModule();
    EXPECT_TRUE(system->ViewStyleLookAndFeel->isChecked());
    EXPECT_EQ(system->SkinName(), "");
    {
        // The inner block ends the guard's life before the applied look is checked.
        LookAndFeelController::UpdateGuard batch(*system->dxSkinController1);
        system->dxSkinController1->setNativeStyle(false);
        system->ViewStyleLookAndFeel->setChecked(false);
        system->dxSkinController1->setSkinName(QStringLiteral("Dark"));
        system->dxSkinController1->setUseSkins(true);
        // The print dialogs keep their own look, so setting the controller's skin alone would
        // leave them out of what is stored.
        PrintEngineLook::instance().setDialogsLookAndFeel(
            {LookAndFeelKind::UltraFlat, false, QStringLiteral("Dark")});
    }
    EXPECT_EQ(LookAndFeelController::appliedLook().base, EffectiveLook::Base::Skin);
    // Lightness runs from 0 to 255, so a value below 100 means that the dark palette has reached
    // the application.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 100);
    FreeSystemModule();

    // Opened only after the module is freed, so that it reads what that run left behind. QSettings
    // addresses a key by its section, a slash and its name.
    QSettings stored(appearanceFile(), QSettings::IniFormat);
    EXPECT_EQ(stored.value("dxSkinController1/SkinName").toString(), "Dark");
    EXPECT_EQ(stored.value("dxPSEngineController1/DialogsLookAndFeel.SkinName").toString(), "Dark");
    EXPECT_EQ(stored.value("dxPSEngineController1/PreviewDialogStyle").toString(), "Advanced");
    // The file is written afresh: a key nothing reads is gone after the next run.
    stored.setValue("Leftover/Key", 1);
    // QSettings may hold a change in memory for a while; sync() puts the key into the file before
    // the next module starts.
    stored.sync();

    system = SystemModule();
    EXPECT_EQ(system->SkinName(), "Dark");
    EXPECT_TRUE(system->dxSkinController1->useSkins());
    EXPECT_FALSE(system->ViewStyleLookAndFeel->isChecked());
    EXPECT_EQ(PrintEngineLook::instance().dialogsLookAndFeel(),
              (LookAndFeel{LookAndFeelKind::UltraFlat, false, QStringLiteral("Dark")}));
    EXPECT_EQ(LookAndFeelController::appliedLook().skin, "Dark");
    FreeSystemModule();
    EXPECT_FALSE(QSettings(appearanceFile(), QSettings::IniFormat).contains("Leftover/Key"));
}

TEST_F(Appearance, native_is_checked_at_start_exactly_when_no_skin_is_in_use)
{
    struct Start
    {
        const char *file; // null: no file
        bool nativeChecked;
    };
    // The four starts are no file, a skin in use, a skin named but switched off, and values that
    // cannot be understood.
    for (const Start start :
         {Start{nullptr, true},
          Start{"[dxSkinController1]\nSkinName=Blue\nUseSkins=true\nNativeStyle=false\n", false},
          Start{"[dxSkinController1]\nSkinName=Blue\nUseSkins=false\n", true},
          Start{"[dxSkinController1]\nSkinName=Blue\nUseSkins=maybe\nKind=Sideways\n", true}}) {
        SCOPED_TRACE(start.file ? start.file : "no file");
        // The module goes first, because freeing it can write the file again and would undo the
        // removal.
        FreeSystemModule();
        QFile::remove(appearanceFile());
        if (start.file)
            writeAppearanceFile(start.file);
        TDMSystem *system = SystemModule();
        EXPECT_EQ(system->ViewStyleLookAndFeel->isChecked(), start.nativeChecked);
        // Sideways is no known kind and leaves the default, UltraFlat, just as a start without a
        // file does; in the same way "maybe" does not switch skins on.
        EXPECT_EQ(system->dxSkinController1->kind(), LookAndFeelKind::UltraFlat);
        // The skin's name is kept even where skins are not in use, so being named and being
        // applied are separate states.
        EXPECT_EQ(system->dxSkinController1->skinName(), start.file ? "Blue" : "");
    }
}

TEST_F(Appearance, the_gallery_lists_skins_with_previews_and_every_window_is_skinned)
{
    const QStringList names = LookAndFeelController::skinNames();
    for (const char *name : {"Light", "Dark", "Blue", "High Contrast"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    QList<QImage> previews;
    for (const QString &name : names) {
        const QIcon icon = LookAndFeelController::skinPreviewIcon(name, QSize(32, 32));
        ASSERT_FALSE(icon.isNull()) << name.toStdString();
        previews << icon.pixmap(QSize(32, 32)).toImage();
    }
    // Two differing previews show that the icons are drawn per skin and are not one shared
    // picture.
    EXPECT_NE(previews.first(), previews.at(1));
    // A name outside the gallery gives a null icon, not a substitute.
    EXPECT_TRUE(LookAndFeelController::skinPreviewIcon(QStringLiteral("Office2010Blue")).isNull());

    // The skin query: every main window and dialog is skinned, and named in the log.
    SystemModule();
    LogCapture log;
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("FormConnect"));
    // Makes Qt polish the dialog without showing it. The object name must be set before this,
    // because the log record made on the way contains it.
    dialog.ensurePolished();
    EXPECT_TRUE(log.contains("[message] Form: FormConnect"));
    EXPECT_EQ(dialog.style(), QApplication::style());
}

// The most any pixel of the image contrasts with the background: what a mark drawn there shows.
double MostContrast(const QImage &image, const QColor &background, const QRect &area = {})
{
    // A null area, the default, means the whole image; any other is clipped to it, so pixelColor()
    // is never asked for a point outside.
    const QRect within = area.isNull() ? image.rect() : area.intersected(image.rect());
    // 1 is the lowest contrast ratio there is, so an image with nothing but background, or with no
    // pixel that counts, gives 1.
    double most = 1;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Skips pixels that are largely transparent: their colour is returned without the
            // blending the eye would see, so they would overstate the contrast.
            if (pixel.alpha() > 200)
                most = std::max(most, ContrastRatio(pixel, background));
        }
    return most;
}

// Needs nothing but a palette looked up by the skin's name, so it does without the home folder and
// the module of the other fixture.
class SkinReadability : public ::testing::TestWithParam<const char *>
{
protected:
    [[nodiscard]] QPalette Palette() const
    {
        return LookAndFeelSkins::palette(QString::fromLatin1(GetParam()));
    }
};

// The text colours of the skin read on their backgrounds, and what the grid and the editor's
// ribbon draw themselves shows on them too: the group strip's prompt, the navigator's arrows,
// the font colour button's letter and colour bar, and the colour swatches.
TEST_P(SkinReadability, texts_prompts_arrows_and_swatches_stand_out_from_their_backgrounds)
{
    const QPalette palette = Palette();
    // Running text must reach a ratio of 4.5; the marks drawn further down are held to 3.0.
    EXPECT_GE(ContrastRatio(palette.color(QPalette::Text), palette.color(QPalette::Base)), 4.5);
    EXPECT_GE(ContrastRatio(palette.color(QPalette::WindowText), palette.color(QPalette::Window)), 4.5);
    EXPECT_GE(ContrastRatio(palette.color(QPalette::ButtonText), palette.color(QPalette::Button)), 4.5);
    EXPECT_GE(ContrastRatio(palette.color(QPalette::HighlightedText), palette.color(QPalette::Highlight)),
              4.5);

    GroupByBox strip;
    strip.setPalette(palette);
    strip.resize(400, strip.sizeHint().height());
    const QImage stripImage = strip.grab().toImage();
    // The background is read from the strip itself, just inside its corner, so the check follows
    // whatever the strip paints there and relies on the prompt keeping clear of that point.
    EXPECT_GE(MostContrast(stripImage, stripImage.pixelColor(1, 1)), 3.0) << "the group strip's prompt";

    GridNavigator navigator;
    navigator.setPalette(palette);
    navigator.setPosition(2, 10, false);
    for (QToolButton *arrow : {navigator.First, navigator.Next}) {
        const QImage image = arrow->icon().pixmap(QSize(16, 16)).toImage();
        EXPECT_GE(MostContrast(image, palette.color(QPalette::Button)), 3.0)
            << arrow->objectName().toStdString();
    }

    ColorChooser chooser;
    chooser.setPalette(palette);
    // The button's own background colour is the hard case: a bar filled with it would vanish
    // unless something else sets it off.
    for (const QColor &color : {palette.color(QPalette::Button), palette.color(QPalette::ButtonText)}) {
        chooser.setColor(color);
        const QImage icon = chooser.icon().pixmap(QSize(16, 16)).toImage();
        // The icon is measured in two bands, rows 0 to 10 for the letter and rows 12 to 15 for the
        // bar, so a clear letter cannot hide a faint bar.
        EXPECT_GE(MostContrast(icon, palette.color(QPalette::Button), QRect(0, 0, 16, 11)), 3.0)
            << "the letter";
        EXPECT_GE(MostContrast(icon, palette.color(QPalette::Button), QRect(0, 12, 16, 4)), 3.0)
            << "the colour bar in " << color.name().toStdString();
    }
    const QList<QToolButton *> swatches =
        chooser.menu()->findChildren<QToolButton *>(QStringLiteral("ColorSwatch"));
    // With no swatch found, the loop below would pass without having checked anything.
    ASSERT_FALSE(swatches.isEmpty());
    for (QToolButton *swatch : swatches) {
        const QImage image = swatch->icon().pixmap(QSize(16, 16)).toImage();
        // Swatches are compared with the window colour, not the button colour used for the icon
        // above.
        EXPECT_GE(MostContrast(image, palette.color(QPalette::Window)), 3.0)
            << swatch->toolTip().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EverySkin, SkinReadability,
                         ::testing::Values("Light", "Dark", "Blue", "High Contrast"),
                         [](const ::testing::TestParamInfo<const char *> &skin) {
                             // GoogleTest does not allow spaces in test names, so "High Contrast"
                             // becomes HighContrast.
                             QString name = QString::fromLatin1(skin.param);
                             name.remove(QLatin1Char(' '));
                             return name.toStdString();
                         });

// ---------------------------------------------------------------------------------------------
// Usage analytics

TEST_F(Appearance, analytics_is_off_by_default_and_on_only_through_the_file_reporting_the_screen_size)
{
    // Picks the usage records out of everything logged, so other start-up records do not disturb
    // the counts.
    auto usageEvents = [](const LogCapture &log) {
        return log.lines().filter(QStringLiteral("Usage event"));
    };
    {
        // The first run has a block of its own, so its capture ends before the second run begins.
        LogCapture log;
        EXPECT_FALSE(SystemModule()->AppAnalytics1->isActive());
        EXPECT_TRUE(usageEvents(log).isEmpty());
        FreeSystemModule();
    }
    // The default is written out when the module is freed, so a user finds the key in the file and
    // can change it there.
    EXPECT_EQ(QSettings(appearanceFile(), QSettings::IniFormat).value("AppAnalytics1/Active").toString(),
              "false");

    writeAppearanceFile("[AppAnalytics1]\nActive=true\n");
    LogCapture log;
    EXPECT_TRUE(SystemModule()->AppAnalytics1->isActive());
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Qt gives the size in device-independent pixels, while the event reports physical ones:
    // 1280x720 at a ratio of 1.5 becomes 1920x1080.
    const QSize size = (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize();
    const QStringList events = usageEvents(log);
    // Stops the test unless there is exactly one event, as first() must not be called on an empty
    // list.
    ASSERT_EQ(events.size(), 1);
    // Compares only the end of the line, which leaves room for whatever the log's format puts
    // before the message.
    EXPECT_TRUE(
        events.first().endsWith(QStringLiteral("Usage event: category \"metrics\", action \"MonitorSize\", "
                                               "label \"%1x%2\"")
                                    .arg(size.width())
                                    .arg(size.height())))
        << events.first().toStdString();
}

} // namespace
