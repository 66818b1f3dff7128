/*
 * Checks that the view options (label boxes, opacity sliders, tracing and inactivity choices) show
 * the same state in the menus, on the ribbon and in the stored preferences. TestViewOptions builds
 * a MainWindow without showing it, changes one control, and reads back its twin control, the
 * stored value and the announcements caught by a signal spy. Both classes share the one
 * preferences object of the process, so it is emptied before each test and a stored value has to
 * be put in before the window is built. ScreenChecks needs real pixels: the screenshots test
 * starts it in a child process, passes a folder, and then looks for the picture saved there.
 */
#include "app/actionmanager.h"
#include "app/mainwindow.h"
#include "app/vornsetting.h"
#include "support/homescreencloser.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QSettings>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest>

namespace {
VornSetting *preferences()
{
    return VornSetting::getInstance();
}

// The widget entry of the menu whose title label reads title; null when there is none.
QWidget *menuEntry(const QMenu *menu, const QString &title)
{
    // The first match in menu order wins, and the title has to match exactly, colon included. An
    // entry may hold further labels, as the opacity entry does with "Floor plan:" and "Zones:", so
    // this depends on findChild meeting the title label before those.
    for (QAction *action : menu->actions()) {
        auto *entry = qobject_cast<QWidgetAction *>(action);
        if (!entry || !entry->defaultWidget())
            continue;
        const auto *label = entry->defaultWidget()->findChild<QLabel *>();
        if (label && label->text() == title)
            return entry->defaultWidget();
    }
    return nullptr;
}

// The first control of type T in the entry, or with a text given, the first whose text equals it.
// A miss ends the process through qFatal instead of returning null, so callers use the result
// unchecked. The entry itself must not be null.
template <class T>
T *entryControl(const QWidget *entry, const QString &text = QString())
{
    const QList<T *> controls = entry->findChildren<T *>();
    for (T *control : controls) {
        // Reading the text as a dynamic property lets the template compile for sliders and combo
        // boxes, which have no text(). For them the property is missing and reads as an empty
        // string, so they are found only when no text is asked for.
        if (text.isEmpty() || control->property("text").toString() == text)
            return control;
    }
    qFatal("no control %s in the menu entry", qPrintable(text));
    return nullptr;
}

// What a menu shows, one word per entry: the action's text, "---" for a separator and
// "{title}" for a widget entry.
QStringList menuLayout(const QMenu *menu)
{
    QStringList entries;
    for (QAction *action : menu->actions()) {
        // A separator is recognised first, and a widget entry before a plain action, because a
        // QWidgetAction is itself a QAction and would otherwise be listed by its text.
        if (action->isSeparator()) {
            entries.append(QStringLiteral("---"));
        } else if (auto *entry = qobject_cast<QWidgetAction *>(action)) {
            const auto *label = entry->defaultWidget()->findChild<QLabel *>();
            entries.append(QLatin1Char('{') + (label ? label->text() : QString()) + QLatin1Char('}'));
        } else {
            // The text keeps its mnemonic mark, so the expected layouts have to spell "&Neighbors"
            // and not "Neighbors".
            entries.append(action->text());
        }
    }
    return entries;
}

// The announcements of one key since the spy started.
QVariantList announced(const QSignalSpy &spy, const QString &key)
{
    // Argument 0 of SettingChanged is the key and argument 1 the value. The spy's order is kept,
    // so a box switched off and on again gives {false, true}, and a value announced twice appears
    // twice.
    QVariantList values;
    for (const QList<QVariant> &arguments : spy) {
        if (arguments.at(0).toString() == key)
            values.append(arguments.at(1));
    }
    return values;
}

// The stored view options as the store gives them back after a restart: numbers as doubles.
void store(const QString &key, const QVariant &value)
{
    // Nothing is converted here: the caller has to pass 40.0 and not 40 to imitate a restart. It
    // has to run before the MainWindow is built if the window is to start from the value.
    preferences()->insert(key, value);
}

// The keys that must stay absent when a window merely shows its defaults. A new view option
// belongs here as well, or an unwanted write of its default goes unnoticed.
const QStringList kViewKeys = {"show_anchor_name",  "show_anchor_mac",          "show_trackable_name",
                               "show_trackable_mac", "show_winloc_name",         "show_winloc_mac",
                               "show_winloc_unresponsive", "show_winloc_unassociated", "opacity_image",
                               "opacity_zones",      "tko_tracing",              "inactivity_timeout"};

// Object names of the ribbon boxes, in the order of the first eight keys above. They are ticked by
// default, which startsFromTheDefaults checks and viewPage relies on.
const char *const kCheckBoxes[] = {"checkbox_view_anchor_labels_name",   "checkbox_view_anchor_labels_mac",
                                   "checkbox_view_trackable_labels_name", "checkbox_view_trackable_labels_mac",
                                   "checkbox_winloc_view_name",           "checkbox_winloc_view_mac",
                                   "checkbox_winloc_view_unresponsive",   "checkbox_winloc_view_unassociated"};

// Lightness runs from 0 (black) to 255 (white), so this accepts the pixels of dark text and leaves
// out a light background. Used as the predicate for pixelShare.
bool dark(const QColor &colour)
{
    return colour.lightness() < 90;
}
}

// Checks that draw on a screen; each runs in a child process on a virtual screen
// (TestViewOptions::screenshots starts them).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each check. Both the settings store and the preferences object are
    // emptied, so what a window shows comes from its defaults or from the check's own store()
    // calls.
    void init()
    {
        QSettings().clear();
        preferences()->clear();
    }

    // Arguments: the folder for the picture. The View page with one label box unticked by
    // the stored preferences and the others ticked, full sliders and the two combo boxes.
    void viewPage()
    {
        const QDir folder(screenCheckArguments().value(0));
        // Both values go in before the window exists. opacity_image is left unset on purpose of
        // contrast: it stays at its default of 100, which gives the slider checks below one full
        // slider and one empty one.
        store(QStringLiteral("show_trackable_mac"), false);
        store(QStringLiteral("opacity_zones"), 0.0);
        ScriptedPrompts prompts;
        MainWindow window;
        {
            // The closer's scope covers start() alone, so it is gone again before the window is
            // shown and grabbed.
            HomeScreenCloser home;
            window.start();
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *tabs = child<QTabWidget>(&window, "toolbar_tab");
        // The View tab has to be the current one before the grab. On another tab its boxes would
        // count as not visible, the loop below would skip them, and only the later visibility
        // checks of the sliders would fail.
        tabs->setCurrentWidget(child<QWidget>(&window, "tab_view"));
        // Lets the layout and painting caused by the tab change finish, so that the picture and
        // the geometry read afterwards agree.
        QCoreApplication::processEvents();
        const QImage shot = window.grab().toImage();
        // Saved before the pixel checks, so the picture is there to look at when one of them
        // fails.
        QVERIFY(shot.save(folder.filePath(QStringLiteral("view_page.png"))));

        for (const char *name : kCheckBoxes) {
            const auto *box = child<QCheckBox>(&window, name);
            if (!box->isVisible())
                continue; // the WIN page is out of the ribbon
            // Two separate checks: the drawing has to agree with the box's state, and the state
            // with the stored preference. For checkbox_view_trackable_labels_mac qstrcmp gives 0,
            // so false is expected; for the other names it gives non-zero, so true is expected.
            QVERIFY2(showsTicked(shot, box, &window) == box->isChecked(), name);
            QCOMPARE(box->isChecked(), qstrcmp(name, "checkbox_view_trackable_labels_mac") != 0);
        }

        // A full slider has its handle at the right end, an empty one at the left.
        for (const char *name : {"slider_view_opacity_image", "slider_view_opacity_zones"}) {
            const auto *slider = child<QSlider>(&window, name);
            QVERIFY2(slider->isVisible(), name);
            // QSlider::initStyleOption is protected, so the option is filled by hand. The style
            // computes the handle's place from the range, the position and the orientation;
            // leaving one out would give a rectangle that does not match the drawn slider.
            QStyleOptionSlider option;
            option.initFrom(slider);
            option.minimum = slider->minimum();
            option.maximum = slider->maximum();
            option.sliderPosition = slider->value();
            option.sliderValue = slider->value();
            option.orientation = slider->orientation();
            const QRect handle =
                slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
            // The image slider stands at 100 and the zones slider at 0. With a width of 200, the
            // centre of the first handle has to lie beyond 150 and that of the second before 50.
            const bool full = qstrcmp(name, "slider_view_opacity_image") == 0;
            QVERIFY2(full ? handle.center().x() > slider->width() * 3 / 4 : handle.center().x() < slider->width() / 4,
                     name);
            // The handle is drawn where the style puts it: its outline differs from the groove.
            const QRect drawn = handle.translated(slider->mapTo(&window, QPoint(0, 0)));
            // More than one pixel in twenty of the handle's rectangle has to be darker than 200.
            // The rectangle was first moved from slider to window coordinates, because the picture
            // is of the whole window.
            QVERIFY2(pixelShare(shot, drawn, [](const QColor &c) { return c.lightness() < 200; }) > 0.05, name);
        }

        const auto *tracing = child<QComboBox>(&window, "combobox_view_trackable_tracing");
        const auto *inactivity = child<QComboBox>(&window, "combobox_view_trackable_inactivity");
        // The choice texts are padded to the width of "10 steps", hence the leading space. Neither
        // key was stored, so these are the defaults.
        QCOMPARE(tracing->currentText(), QStringLiteral(" 5 steps"));
        QCOMPARE(inactivity->currentText(), QStringLiteral("Unlimited"));
        for (const QComboBox *box : {tracing, inactivity}) {
            QVERIFY(box->isVisible());
            // The chosen text is written in the box.
            QVERIFY(pixelShare(shot, rectIn(box, &window).adjusted(4, 4, -20, -4), dark) > 0.01);
        }
    }

    // Arguments: the folder for the picture. The View menu's Nodes submenu open, its widget
    // entries drawn with their titles and ticked boxes.
    void nodesMenu()
    {
        // The window is not started here and nothing is stored: after init() the menu shows the
        // defaults, so its label boxes are expected to be ticked.
        const QDir folder(screenCheckArguments().value(0));
        ScriptedPrompts prompts;
        MainWindow window;
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *menu = child<QMenu>(&window, "menu_Nodes");
        // popup() returns at once, whereas exec() would block here until the menu closed and the
        // checks below could not look at it while open.
        menu->popup(window.mapToGlobal(QPoint(100, 100)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QCoreApplication::processEvents();
        const QImage shot = menu->grab().toImage();
        QVERIFY(shot.save(folder.filePath(QStringLiteral("nodes_menu.png"))));

        for (const char *title : {"Anchor labels:", "Trackable labels:"}) {
            QWidget *entry = menuEntry(menu, QLatin1String(title));
            QVERIFY2(entry && entry->isVisible(), title);
            // The open menu has to have taken the entry in as its child: rectIn and mapTo below
            // translate positions into the menu's coordinates, which are those of the picture.
            QCOMPARE(entry->parentWidget(), menu);
            const auto *label = entry->findChild<QLabel *>();
            QVERIFY(pixelShare(shot, rectIn(label, menu), dark) > 0.03);
            // Indented past the menu's icon column.
            QVERIFY(label->mapTo(menu, QPoint(0, 0)).x() >= 36);
            for (const QCheckBox *box : entry->findChildren<QCheckBox *>()) {
                QVERIFY(box->isVisible() && box->isChecked());
                // isChecked() was checked just before, so this fails only when the tick is not
                // drawn, not when the state is wrong.
                QVERIFY2(showsTicked(shot, box, menu), qPrintable(box->text()));
            }
        }
        for (const char *title : {"Filter unresponsive trackables:", "Tracing:"}) {
            QWidget *entry = menuEntry(menu, QLatin1String(title));
            QVERIFY2(entry && entry->isVisible(), title);
            const auto *box = entry->findChild<QComboBox *>();
            QVERIFY(box->isVisible());
            // The whole combo box has to fit inside the menu; visibility alone would also hold for
            // one cut off at the menu's edge.
            QVERIFY(menu->rect().contains(rectIn(box, menu)));
        }
        menu->close();
    }
};

// The windows built in these tests are never shown, so the tests read state such as isChecked()
// and value(), and leave what depends on visibility or drawing to ScreenChecks.
class TestViewOptions : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each data row, not just before each test function, so a value written by one row
    // does not reach the next. The tests create their spies afterwards, so announcements caused by
    // the clearing are not counted.
    void init()
    {
        preferences()->clear();
    }

    void startsFromTheDefaults()
    {
        // Created before the window, unlike in the tests that change a control, because here an
        // announcement made while the window is being built is exactly what must not happen.
        QSignalSpy announcements(preferences(), &VornSetting::SettingChanged);
        MainWindow window;
        for (const char *name : kCheckBoxes)
            QVERIFY2(child<QCheckBox>(&window, name)->isChecked(), name);
        for (const char *name : {"slider_view_opacity_image", "slider_view_opacity_zones"}) {
            const auto *slider = child<QSlider>(&window, name);
            QCOMPARE(slider->value(), 100);
            QCOMPARE(slider->minimum(), 0);
            QCOMPARE(slider->maximum(), 100);
        }

        auto *tracing = child<QComboBox>(&window, "combobox_view_trackable_tracing");
        QStringList texts;
        QVariantList data;
        // Text and data are collected together, so a choice added, dropped or moved fails the
        // comparison. The data equals the number of steps, which is also the value stored under
        // tko_tracing.
        for (int i = 0; i < tracing->count(); ++i) {
            texts.append(tracing->itemText(i));
            data.append(tracing->itemData(i));
        }
        QCOMPARE(texts, QStringList({"No tracing", " 1 step", " 2 steps", " 3 steps", " 4 steps", " 5 steps",
                                     " 6 steps", " 7 steps", " 8 steps", " 9 steps", "10 steps"}));
        QCOMPARE(data, QVariantList({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        QCOMPARE(tracing->currentText(), QStringLiteral(" 5 steps"));
        auto *inactivity = child<QComboBox>(&window, "combobox_view_trackable_inactivity");
        QCOMPARE(inactivity->count(), 21);
        QCOMPARE(inactivity->currentText(), QStringLiteral("Unlimited"));

        // The menu entries show the same.
        const QMenu *nodes = child<QMenu>(&window, "menu_Nodes");
        QCOMPARE(entryControl<QComboBox>(menuEntry(nodes, "Tracing:"))->currentText(), QStringLiteral(" 5 steps"));
        QCOMPARE(entryControl<QComboBox>(menuEntry(nodes, "Filter unresponsive trackables:"))->currentText(),
                 QStringLiteral("Unlimited"));
        // The opacity entry holds two sliders, one for the floor plan and one for the zones, and
        // both start full.
        for (QSlider *slider : menuEntry(child<QMenu>(&window, "menu_Floorplan"), "Opacity:")->findChildren<QSlider *>())
            QCOMPARE(slider->value(), 100);
        // The cast gives both elements the type const QMenu *; a braced list with a const and a
        // non-const pointer has no single type to deduce, and the loop would not compile.
        for (const QMenu *menu : {nodes, const_cast<const QMenu *>(child<QMenu>(&window, "menu_winloc_view"))}) {
            for (QAction *action : menu->actions()) {
                if (auto *entry = qobject_cast<QWidgetAction *>(action)) {
                    for (const QCheckBox *box : entry->defaultWidget()->findChildren<QCheckBox *>())
                        QVERIFY(box->isChecked());
                }
            }
        }

        // Showing the defaults writes none of them.
        for (const QString &key : kViewKeys) {
            // The window has to fall back to its defaults while reading, without storing them.
            // That keeps an option never set distinguishable from one the user chose.
            QVERIFY2(!preferences()->contains(key), qPrintable(key));
            QVERIFY(announced(announcements, key).isEmpty());
        }
    }

    // The rows cover valid values, numbers out of range and values of another type. The last
    // column is what the control has to show, which for the odd values differs from what is
    // stored.
    void storedValuesAreShownAndKept_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QVariant>("shown");
        // Stored numbers come back from the store as doubles.
        QTest::newRow("tracing 0") << "tko_tracing" << QVariant(0.0) << "combobox_view_trackable_tracing"
                                   << QVariant("No tracing");
        QTest::newRow("tracing 10") << "tko_tracing" << QVariant(10.0) << "combobox_view_trackable_tracing"
                                    << QVariant("10 steps");
        // An unknown number of steps is not moved to the nearest choice: 12 shows the default " 5
        // steps" and not "10 steps", and -1 shows the same.
        QTest::newRow("tracing 12") << "tko_tracing" << QVariant(12.0) << "combobox_view_trackable_tracing"
                                    << QVariant(" 5 steps");
        QTest::newRow("tracing -1") << "tko_tracing" << QVariant(-1.0) << "combobox_view_trackable_tracing"
                                    << QVariant(" 5 steps");
        QTest::newRow("inactivity 1 hour") << "inactivity_timeout" << QVariant(3600.0)
                                           << "combobox_view_trackable_inactivity" << QVariant(" 1 Hour");
        // The inactivity choice has two fallbacks: a number that matches no choice shows "10
        // Minutes", while a text that is no number shows "Unlimited", the same as when nothing is
        // stored.
        QTest::newRow("inactivity 45 s") << "inactivity_timeout" << QVariant(45.0)
                                         << "combobox_view_trackable_inactivity" << QVariant("10 Minutes");
        QTest::newRow("inactivity text") << "inactivity_timeout" << QVariant("soon")
                                         << "combobox_view_trackable_inactivity" << QVariant("Unlimited");
        QTest::newRow("image opacity 40") << "opacity_image" << QVariant(40.0) << "slider_view_opacity_image"
                                          << QVariant(40);
        // The sliders, unlike the combo boxes, limit the value to their range of 0 to 100: 500
        // shows 100, and -20 shows 0.
        QTest::newRow("image opacity 500") << "opacity_image" << QVariant(500.0) << "slider_view_opacity_image"
                                           << QVariant(100);
        QTest::newRow("zones opacity -20") << "opacity_zones" << QVariant(-20.0) << "slider_view_opacity_zones"
                                           << QVariant(0);
        QTest::newRow("anchor MAC off") << "show_anchor_mac" << QVariant(false) << "checkbox_view_anchor_labels_mac"
                                        << QVariant(false);
        QTest::newRow("unassociated off") << "show_winloc_unassociated" << QVariant(false)
                                          << "checkbox_winloc_view_unassociated" << QVariant(false);
        // A number counts as a truth value too: 0.0 leaves the box unticked.
        QTest::newRow("trackable name as 0") << "show_trackable_name" << QVariant(0.0)
                                             << "checkbox_view_trackable_labels_name" << QVariant(false);
    }

    void storedValuesAreShownAndKept()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, control);
        QFETCH(QVariant, shown);
        store(key, stored);
        // Placed between store() and the window, so it catches what the window announces while it
        // is built and nothing from the preparation.
        QSignalSpy announcements(preferences(), &VornSetting::SettingChanged);
        MainWindow window;

        QWidget *widget = child<QWidget>(&window, qPrintable(control));
        // The type of the named widget decides how it is read: the text of a combo box, the value
        // of a slider, otherwise the tick of a check box.
        if (auto *box = qobject_cast<QComboBox *>(widget))
            QCOMPARE(box->currentText(), shown.toString());
        else if (auto *slider = qobject_cast<QSlider *>(widget))
            QCOMPARE(slider->value(), shown.toInt());
        else
            QCOMPARE(qobject_cast<QCheckBox *>(widget)->isChecked(), shown.toBool());
        // Showing a value must not correct it in the store. In the row with 500.0 the slider
        // stands at 100, yet the preference still reads 500.0 and nothing is announced.
        QCOMPARE(preferences()->value(key), stored);
        QVERIFY(announced(announcements, key).isEmpty());
    }

    // Each show option: its box in a menu entry and its box on the ribbon.
    void showOptionsFollowEachOther_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ribbonBox");
        QTest::addColumn<QString>("key");
        // The signal of MainWindow in its string form, since a table column cannot hold member
        // pointers of differing signals as simply. A misspelt one leaves the spy without a
        // connection, and the count of emissions then fails the test.
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("anchor name") << "menu_Nodes" << "Anchor labels:" << "Name"
                                     << "checkbox_view_anchor_labels_name" << "show_anchor_name"
                                     << QByteArray(SIGNAL(ShowAnchorNameChanged(bool)));
        QTest::newRow("anchor MAC") << "menu_Nodes" << "Anchor labels:" << "MAC address"
                                    << "checkbox_view_anchor_labels_mac" << "show_anchor_mac"
                                    << QByteArray(SIGNAL(ShowAnchorMacChanged(bool)));
        QTest::newRow("trackable name") << "menu_Nodes" << "Trackable labels:" << "Name"
                                        << "checkbox_view_trackable_labels_name" << "show_trackable_name"
                                        << QByteArray(SIGNAL(ShowTrackableNameChanged(bool)));
        QTest::newRow("trackable MAC") << "menu_Nodes" << "Trackable labels:" << "MAC address"
                                       << "checkbox_view_trackable_labels_mac" << "show_trackable_mac"
                                       << QByteArray(SIGNAL(ShowTrackableMacChanged(bool)));
        QTest::newRow("WIN name") << "menu_winloc_view" << "Show labels:" << "Name" << "checkbox_winloc_view_name"
                                  << "show_winloc_name" << QByteArray(SIGNAL(ShowWinlocItemNameChanged(bool)));
        QTest::newRow("WIN MAC") << "menu_winloc_view" << "Show labels:" << "MAC address"
                                 << "checkbox_winloc_view_mac" << "show_winloc_mac"
                                 << QByteArray(SIGNAL(ShowWinlocItemMacChanged(bool)));
        QTest::newRow("unresponsive") << "menu_winloc_view" << "Show anchors:" << "Unresponsive"
                                      << "checkbox_winloc_view_unresponsive" << "show_winloc_unresponsive"
                                      << QByteArray(SIGNAL(ShowWinlocUnresponsiveChanged(bool)));
        QTest::newRow("unassociated") << "menu_winloc_view" << "Show anchors:" << "Unassociated"
                                      << "checkbox_winloc_view_unassociated" << "show_winloc_unassociated"
                                      << QByteArray(SIGNAL(ShowWinlocUnassociatedChanged(bool)));
    }

    void showOptionsFollowEachOther()
    {
        QFETCH(QString, menu);
        QFETCH(QString, entry);
        QFETCH(QString, text);
        QFETCH(QString, ribbonBox);
        QFETCH(QString, key);
        QFETCH(QByteArray, signal);
        MainWindow window;
        QWidget *menuWidget = menuEntry(child<QMenu>(&window, qPrintable(menu)), entry);
        QVERIFY(menuWidget);
        auto *menuBox = entryControl<QCheckBox>(menuWidget, text);
        auto *ribbon = child<QCheckBox>(&window, qPrintable(ribbonBox));
        // Both spies start after the window is built, so their counts cover the two clicks alone.
        QSignalSpy announcements(preferences(), &VornSetting::SettingChanged);
        QSignalSpy emitted(&window, signal.constData());

        // The box is ticked by default, so this click switches the option off. The ribbon box has
        // to follow, and the window has to emit its own signal once in addition to the preference
        // being stored.
        menuBox->click();
        QVERIFY(!ribbon->isChecked());
        QCOMPARE(preferences()->value(key), QVariant(false));
        QCOMPARE(announced(announcements, key), QVariantList({false}));
        QCOMPARE(emitted.count(), 1);

        // The way back starts from the other control, which shows that the link works in both
        // directions.
        ribbon->click();
        QVERIFY(menuBox->isChecked());
        QCOMPARE(preferences()->value(key), QVariant(true));
        QCOMPARE(announced(announcements, key), QVariantList({false, true}));
        QCOMPARE(emitted.count(), 2);
        // Counts the announcements of all keys: two clicks give two. A third would mean that the
        // box that follows announced the change again, or that another option was touched.
        QCOMPARE(announcements.count(), 2);
    }

    // Each row picks a choice other than the default (" 5 steps" or "Unlimited"), because setting
    // a combo box to its current index emits no change and nothing would be stored.
    void choicesFollowEachOther_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("ribbonBox");
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("3 steps in the menu") << "Tracing:" << "combobox_view_trackable_tracing" << true << " 3 steps"
                                             << "tko_tracing" << QVariant(3);
        QTest::newRow("no tracing on the ribbon") << "Tracing:" << "combobox_view_trackable_tracing" << false
                                                  << "No tracing" << "tko_tracing" << QVariant(0);
        QTest::newRow("1 hour on the ribbon") << "Filter unresponsive trackables:"
                                              << "combobox_view_trackable_inactivity" << false << " 1 Hour"
                                              << "inactivity_timeout" << QVariant(3600);
        // 30 days of 86400 seconds each make the 2592000.
        QTest::newRow("1 month in the menu") << "Filter unresponsive trackables:"
                                             << "combobox_view_trackable_inactivity" << true << " 1 Month"
                                             << "inactivity_timeout" << QVariant(2592000);
    }

    void choicesFollowEachOther()
    {
        QFETCH(QString, entry);
        QFETCH(QString, ribbonBox);
        QFETCH(bool, fromMenu);
        QFETCH(QString, choice);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        MainWindow window;
        auto *menuBox = entryControl<QComboBox>(menuEntry(child<QMenu>(&window, "menu_Nodes"), entry));
        auto *ribbon = child<QComboBox>(&window, qPrintable(ribbonBox));
        QSignalSpy announcements(preferences(), &VornSetting::SettingChanged);

        QComboBox *chosen = fromMenu ? menuBox : ribbon;
        // The match is exact, so the leading space of " 3 steps" counts. A text not found gives
        // -1, which would clear the combo box if it were passed on.
        const int index = chosen->findText(choice);
        QVERIFY(index >= 0);
        chosen->setCurrentIndex(index);

        QCOMPARE(preferences()->value(key), value);
        QCOMPARE(announced(announcements, key), QVariantList({value}));
        QCOMPARE(announcements.count(), 1);
        for (const QComboBox *box : {menuBox, ribbon}) {
            // Comparing the index as well as the text means that the menu and the ribbon have to
            // list their choices in the same order.
            QCOMPARE(box->currentIndex(), index);
            QCOMPARE(box->currentText(), choice);
        }
    }

    // The column "row" is the slider's position in the menu entry: 0 for the floor plan, 1 for the
    // zones. The values avoid the default of 100, since a slider set to the value it already has
    // emits nothing.
    void opacitySlidersFollowEachOther_data()
    {
        QTest::addColumn<QString>("ribbonSlider");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("key");
        QTest::newRow("image to 0 in the menu") << "slider_view_opacity_image" << 0 << true << 0 << "opacity_image";
        QTest::newRow("image to 0 on the ribbon") << "slider_view_opacity_image" << 0 << false << 0 << "opacity_image";
        QTest::newRow("zones to 35 in the menu") << "slider_view_opacity_zones" << 1 << true << 35 << "opacity_zones";
    }

    void opacitySlidersFollowEachOther()
    {
        QFETCH(QString, ribbonSlider);
        QFETCH(int, row);
        QFETCH(bool, fromMenu);
        QFETCH(int, value);
        QFETCH(QString, key);
        MainWindow window;
        QWidget *entry = menuEntry(child<QMenu>(&window, "menu_Floorplan"), "Opacity:");
        QVERIFY(entry);
        // The rows in their order: "Floor plan:", then "Zones:".
        const QList<QSlider *> sliders = entry->findChildren<QSlider *>();
        // Has to come before at(row), which needs a valid index. A third slider would also put the
        // fixed row numbers in doubt.
        QCOMPARE(sliders.size(), 2);
        QSlider *menuSlider = sliders.at(row);
        QSlider *ribbon = child<QSlider>(&window, qPrintable(ribbonSlider));
        QSignalSpy announcements(preferences(), &VornSetting::SettingChanged);

        (fromMenu ? menuSlider : ribbon)->setValue(value);
        QCOMPARE(preferences()->value(key), QVariant(value));
        QCOMPARE(announced(announcements, key), QVariantList({value}));
        // One move gives one announcement, although two sliders change: the one that follows must
        // not announce the value a second time.
        QCOMPARE(announcements.count(), 1);
        QCOMPARE(menuSlider->value(), value);
        QCOMPARE(ribbon->value(), value);
    }

    void menusHoldTheEntries_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("layout");
        // actions() also returns separators that a menu may fold together on screen, so the three
        // in a row are listed one by one. Adding, removing or moving an action means changing this
        // list.
        QTest::newRow("nodes") << "menu_Nodes"
                               << QStringList{"Show parents",
                                              "&Neighbors",
                                              "Show trackables",
                                              "---",
                                              "---",
                                              "---",
                                              "{Anchor labels:}",
                                              "---",
                                              "{Trackable labels:}",
                                              "---",
                                              "{Filter unresponsive trackables:}",
                                              "---",
                                              "{Tracing:}"};
        QTest::newRow("floor plan") << "menu_Floorplan"
                                    << QStringList{"{Opacity:}", "---", "Show grid", "Grid properties"};
        QTest::newRow("WIN view") << "menu_winloc_view"
                                  << QStringList{"{Show labels:}", "---", "{Show anchors:}", "---", "&Original",
                                                 "&Estimated", "---", "&Clusters window", "&Ranges window", "---",
                                                 "&Log"};
    }

    void menusHoldTheEntries()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, layout);
        MainWindow window;
        QCOMPARE(menuLayout(child<QMenu>(&window, qPrintable(menu))), layout);
    }

    // How each entry is laid out: an indented column, its title first.
    void menuEntriesAreIndentedColumns_data()
    {
        // The column "controls" names what follows the title, top to bottom: the text of a check
        // box, the label of a slider row, or the word "combo" for a combo box, which has no
        // caption of its own.
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<QStringList>("controls");
        QTest::newRow("anchor labels") << "menu_Nodes" << "Anchor labels:" << 0 << QStringList{"Name", "MAC address"};
        QTest::newRow("trackable labels") << "menu_Nodes" << "Trackable labels:" << 0
                                          << QStringList{"Name", "MAC address"};
        QTest::newRow("WIN labels") << "menu_winloc_view" << "Show labels:" << 0 << QStringList{"Name", "MAC address"};
        QTest::newRow("WIN filter") << "menu_winloc_view" << "Show anchors:" << 0
                                    << QStringList{"Unresponsive", "Unassociated"};
        QTest::newRow("opacity") << "menu_Floorplan" << "Opacity:" << 0 << QStringList{"Floor plan:", "Zones:"};
        QTest::newRow("tracing") << "menu_Nodes" << "Tracing:" << 2 << QStringList{"combo"};
        QTest::newRow("inactivity") << "menu_Nodes" << "Filter unresponsive trackables:" << 2 << QStringList{"combo"};
    }

    void menuEntriesAreIndentedColumns()
    {
        QFETCH(QString, menu);
        QFETCH(QString, title);
        QFETCH(int, spacing);
        QFETCH(QStringList, controls);
        MainWindow window;
        QWidget *entry = menuEntry(child<QMenu>(&window, qPrintable(menu)), title);
        QVERIFY(entry);
        auto *layout = qobject_cast<QVBoxLayout *>(entry->layout());
        QVERIFY(layout);
        // The left margin of 36 is the indent that nodesMenu measures on the drawn menu, so the
        // two numbers have to change together.
        QCOMPARE(layout->contentsMargins(), QMargins(36, 2, 2, 2));
        QCOMPARE(layout->spacing(), spacing);
        QCOMPARE(qobject_cast<QLabel *>(layout->itemAt(0)->widget())->text(), title);

        QStringList found;
        // Starts at 1 because item 0 is the title checked above. For a nested row item->widget()
        // is null, the first two casts then give null as well, and the layout branch takes it.
        for (int i = 1; i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            if (auto *box = qobject_cast<QCheckBox *>(item->widget())) {
                found.append(box->text());
            } else if (qobject_cast<QComboBox *>(item->widget())) {
                found.append(QStringLiteral("combo"));
            } else if (auto *row = qobject_cast<QHBoxLayout *>(item->layout())) {
                // A labelled slider row.
                QCOMPARE(row->contentsMargins(), QMargins(2, 2, 2, 2));
                // In a slider row the label stands at 0 and the slider at 1; the label's text is
                // what is compared with the expected "Floor plan:" or "Zones:".
                QVERIFY(qobject_cast<QSlider *>(row->itemAt(1)->widget()));
                QCOMPARE(qobject_cast<QSlider *>(row->itemAt(1)->widget())->orientation(), Qt::Horizontal);
                found.append(qobject_cast<QLabel *>(row->itemAt(0)->widget())->text());
            }
        }
        QCOMPARE(found, controls);
    }

    void gridButtonTogglesTheGridAndOffersItsProperties()
    {
        MainWindow window;
        auto *button = child<QToolButton>(&window, "button_view_floorplan_grid_show");
        QAction *show = child<QAction>(&window, "action_floorplan_grid_show");
        QAction *properties = child<QAction>(&window, "action_floorplan_grid_properties");
        QVERIFY(button->menu());
        // The drop-down offers the properties alone. Showing the grid is the button's own click,
        // which MenuButtonPopup keeps apart from the arrow that opens the menu.
        QCOMPARE(button->menu()->actions(), QList<QAction *>({properties}));
        QCOMPARE(button->menu()->actions().first()->text(), QStringLiteral("Grid properties"));
        QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);
        QVERIFY(ActionManager::getInstance()->getButtons(show).contains(button));

        // The starting state is read and not assumed, so the test holds whether the grid begins
        // shown or hidden. It also ends in that state: the click goes from button to action, the
        // trigger from action to button.
        const bool before = show->isChecked();
        button->click();
        QCOMPARE(show->isChecked(), !before);
        QCOMPARE(button->isChecked(), !before);
        show->trigger();
        QCOMPARE(button->isChecked(), before);
    }

    void screenshots_data()
    {
        // "check" has to be the exact name of a slot of ScreenChecks, and "picture" the file name
        // which that slot saves.
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("picture");
        QTest::newRow("View page") << "viewPage" << "view_page.png";
        QTest::newRow("Nodes menu") << "nodesMenu" << "nodes_menu.png";
    }

    void screenshots()
    {
        QFETCH(QString, check);
        QFETCH(QString, picture);
        const QString folder = shotsFolder();
        // The returned text has two uses: with skipped set it is the reason for not running,
        // otherwise a failure, where empty means passed. The flag therefore has to be looked at
        // first.
        bool skipped = false;
        const QString failure = runScreenCheck(QSize(1920, 1080), check, folder, &skipped);
        if (skipped)
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // A passed check is not enough: the picture has to be in the folder handed to the child
        // and load as an image. A missing or unreadable file gives a null QImage.
        QVERIFY(!QImage(QDir(folder).filePath(picture)).isNull());
    }
};

namespace {
// Child process: runs one check of ScreenChecks.
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
}

// One program serves as parent and child: TestViewOptions is what a normal run executes, and
// runChecks is what the process started by runScreenCheck executes.
MORVANDE_TEST_MAIN_WITH_CHILD(TestViewOptions, runChecks)
#include "tst_viewoptions.moc"
