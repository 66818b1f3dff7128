// The main window's view options: the ribbon's and the menus' controls for labels, WIN filters,
// opacities, tracing and inactivity, each bound to its stored preference.

#include "app/mainwindow.h"
#include "app/mainwindow_p.h"
#include "ui_mainwindow.h"

#include "app/actionmanager.h"
#include "app/vornsetting.h"
#include "common/utils.h"
#include "document/document.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

using MainWindowDetail::preference;
using MainWindowDetail::storePreference;

namespace {

// View options and the value each shows while nothing is stored.
const char kShowAnchorNameKey[] = "show_anchor_name";
const char kShowAnchorMacKey[] = "show_anchor_mac";
const char kShowTrackableNameKey[] = "show_trackable_name";
const char kShowTrackableMacKey[] = "show_trackable_mac";
const char kShowWinlocNameKey[] = "show_winloc_name";
const char kShowWinlocMacKey[] = "show_winloc_mac";
const char kShowWinlocUnresponsiveKey[] = "show_winloc_unresponsive";
const char kShowWinlocUnassociatedKey[] = "show_winloc_unassociated";
const char kOpacityImageKey[] = "opacity_image";
const char kOpacityZonesKey[] = "opacity_zones";
const char kTracingKey[] = "tko_tracing";
const char kInactivityKey[] = "inactivity_timeout";
// Above the sliders' maximum on purpose: an unset opacity shows as fully opaque.
const int kDefaultOpacity = 128;
// Doubles as the fallback index in initTracing, which works because item n of the tracing box
// stands for n steps.
const int kDefaultTracing = 5;
const int kDefaultInactivity = 0;
const int kMaxTracingSteps = 10;

// Stores and announces the option's new value; false when it is the value already stored,
// which is how the controls of one option stop echoing each other's changes.
bool changeOption(const char *key, bool on)
{
    // An option not stored yet counts as on, the same default bindOptionBox shows. Switching an
    // unset option on therefore stores nothing and returns false.
    if (preference(key, true) == on)
        return false;
    // Stored before the caller emits its signal: a twin control that follows the signal comes back
    // here, finds the value equal and ends the round.
    storePreference(QLatin1String(key), on);
    return true;
}

// The default has to be the one the control was filled with. For an unset opacity it is 128, which
// no slider position from 0 to 100 equals, so the first move is stored whatever its value.
bool changeOption(const char *key, int value, int defaultValue)
{
    if (VornSetting::getInstance()->getInt(QLatin1String(key), defaultValue) == value)
        return false;
    storePreference(QLatin1String(key), value);
    return true;
}

// A check box of a show option and its menu twin follow the option both ways.
void bindOptionBox(MainWindow *window, QCheckBox *box, const char *key, void (MainWindow::*slot)(bool),
                   void (MainWindow::*signal)(bool))
{
    // Checked before the connections exist, so showing the stored value does not run the slot. Any
    // stored number but 0 shows as checked.
    box->setChecked(VornSetting::getInstance()->getInt(QLatin1String(key), 1) != 0);
    QObject::connect(box, &QCheckBox::toggled, window, slot);
    // This closes the loop between twins: one box toggles, the slot stores the value and emits the
    // signal, and the other box follows. Its own toggled then reaches the slot too, where
    // changeOption returns false. setChecked on a box already in that state emits nothing.
    QObject::connect(window, signal, box, &QCheckBox::setChecked);
}

void bindOptionSlider(MainWindow *window, QSlider *slider, const char *key, void (MainWindow::*slot)(int),
                      void (MainWindow::*signal)(int))
{
    // The range comes before the value because setValue clamps to the range in force: the default
    // 128 becomes 100 here, but would end at 99 under a slider's initial range of 0 to 99.
    slider->setRange(0, 100);
    // Set before connecting: showing the stored value must not write it back.
    slider->setValue(VornSetting::getInstance()->getInt(QLatin1String(key), kDefaultOpacity));
    // With a slider's default tracking, valueChanged fires while the handle is dragged, so
    // intermediate positions are stored and announced as well.
    QObject::connect(slider, &QSlider::valueChanged, window, slot);
    QObject::connect(window, signal, slider, &QSlider::setValue);
}

// Combo boxes of one option hold the same choices in the same order, so an index chosen in
// one selects the same choice in every other.
void bindOptionCombo(MainWindow *window, QComboBox *box, void (MainWindow::*slot)(int),
                     void (MainWindow::*signal)(int))
{
    // The box must be filled and set to its stored choice before this call; otherwise filling it
    // would run the slot and write a preference. What travels between the boxes is the index, not
    // the value behind it.
    QObject::connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), window, slot);
    QObject::connect(window, signal, box, &QComboBox::setCurrentIndex);
}

// A menu entry of controls: an indented column under its title.
QVBoxLayout *newMenuEntry(QWidget *parent, const QString &title, int spacing)
{
    // The window is the parent just for now: setDefaultWidget in insertMenuEntry hands the widget
    // over to its action.
    auto *entry = new QWidget(parent);
    auto *layout = new QVBoxLayout(entry);
    layout->setContentsMargins(36, 2, 2, 2);
    layout->setSpacing(spacing);
    layout->addWidget(new QLabel(title, entry));
    // Callers get the layout alone and reach the widget through parentWidget(), both to parent
    // further controls and to insert the entry.
    return layout;
}

// With a before action the entry goes in front of it, followed by a separator, so two calls with
// the same action give: first entry, separator, second entry, separator, action. Without one, a
// separator and then the entry are added at the menu's end.
void insertMenuEntry(QMainWindow *window, QMenu *menu, QAction *before, QLayout *entry)
{
    auto *action = new QWidgetAction(window);
    // The entry has to be the top layout of its widget, as newMenuEntry returns it. The action
    // owns that widget from here on and deletes it with itself.
    action->setDefaultWidget(entry->parentWidget());
    if (before) {
        menu->insertAction(before, action);
        menu->insertSeparator(before);
    } else {
        menu->addSeparator();
        menu->addAction(action);
    }
}

// Two check boxes under the entry's title.
QPair<QCheckBox *, QCheckBox *> addCheckBoxPair(QVBoxLayout *entry, const QString &first, const QString &second)
{
    QWidget *parent = entry->parentWidget();
    auto *firstBox = new QCheckBox(first, parent);
    auto *secondBox = new QCheckBox(second, parent);
    entry->addWidget(firstBox);
    entry->addWidget(secondBox);
    return {firstBox, secondBox};
}

QSlider *addSliderRow(QVBoxLayout *entry, const QString &label)
{
    QWidget *parent = entry->parentWidget();
    // Created without a parent; addLayout below makes it a child of the entry. The label and
    // slider take the entry's widget as parent directly.
    auto *row = new QHBoxLayout();
    row->setContentsMargins(2, 2, 2, 2);
    row->addWidget(new QLabel(label, parent));
    auto *slider = new QSlider(Qt::Horizontal, parent);
    row->addWidget(slider);
    entry->addLayout(row);
    return slider;
}

} // namespace

// Sets up each option's controls in the ribbon and then their twins in a menu. The form's widgets
// must exist by now. The order of the calls is the order within a menu: menu_Nodes gets anchor
// labels, trackable labels, inactivity and tracing.
void MainWindow::initViewOptions()
{
    initShowWinlocAnchors(ui->checkbox_winloc_view_name, ui->checkbox_winloc_view_mac);
    appendShowWinlocAnchors(ui->menu_winloc_view, ui->action_winloc_show_ghosts);
    initFilterWinlocAnchors(ui->checkbox_winloc_view_unresponsive, ui->checkbox_winloc_view_unassociated);
    appendFilterWinlocAnchors(ui->menu_winloc_view, ui->action_winloc_show_ghosts);
    initOpacity(ui->slider_view_opacity_image, ui->slider_view_opacity_zones);
    appendOpacity(ui->menu_Floorplan, ui->action_floorplan_grid_show);
    initShowFloorplanGrid(ui->button_view_floorplan_grid_show);
    initShowAnchors(ui->checkbox_view_anchor_labels_name, ui->checkbox_view_anchor_labels_mac);
    appendShowAnchors(ui->menu_Nodes);
    initShowTracables(ui->checkbox_view_trackable_labels_name, ui->checkbox_view_trackable_labels_mac);
    appendShowTracables(ui->menu_Nodes);
    initInactivity(ui->combobox_view_trackable_inactivity);
    appendInactivity(ui->menu_Nodes);
    initTracing(ui->combobox_view_trackable_tracing);
    appendTracing(ui->menu_Nodes);
}

// Called once for the ribbon's boxes and again by appendShowAnchors for the menu's. Both pairs
// share the same slots and signals, which is what keeps them in step without knowing each other.
void MainWindow::initShowAnchors(QCheckBox *name, QCheckBox *mac)
{
    bindOptionBox(this, name, kShowAnchorNameKey, &MainWindow::onShowAnchorName, &MainWindow::ShowAnchorNameChanged);
    bindOptionBox(this, mac, kShowAnchorMacKey, &MainWindow::onShowAnchorMac, &MainWindow::ShowAnchorMacChanged);
}

void MainWindow::appendShowAnchors(QMenu *menu, QAction *before)
{
    QVBoxLayout *entry = newMenuEntry(this, tr("Anchor labels:"), 0);
    const auto boxes = addCheckBoxPair(entry, tr("Name"), tr("MAC address"));
    initShowAnchors(boxes.first, boxes.second);
    insertMenuEntry(this, menu, before, entry);
}

void MainWindow::initShowTracables(QCheckBox *name, QCheckBox *mac)
{
    bindOptionBox(this, name, kShowTrackableNameKey, &MainWindow::onShowTrackableName,
                  &MainWindow::ShowTrackableNameChanged);
    bindOptionBox(this, mac, kShowTrackableMacKey, &MainWindow::onShowTrackableMac,
                  &MainWindow::ShowTrackableMacChanged);
}

void MainWindow::appendShowTracables(QMenu *menu, QAction *before)
{
    QVBoxLayout *entry = newMenuEntry(this, tr("Trackable labels:"), 0);
    const auto boxes = addCheckBoxPair(entry, tr("Name"), tr("MAC address"));
    initShowTracables(boxes.first, boxes.second);
    insertMenuEntry(this, menu, before, entry);
}

void MainWindow::initShowWinlocAnchors(QCheckBox *name, QCheckBox *mac)
{
    bindOptionBox(this, name, kShowWinlocNameKey, &MainWindow::onShowWinlocItemName,
                  &MainWindow::ShowWinlocItemNameChanged);
    bindOptionBox(this, mac, kShowWinlocMacKey, &MainWindow::onShowWinlocItemMac,
                  &MainWindow::ShowWinlocItemMacChanged);
}

void MainWindow::appendShowWinlocAnchors(QMenu *menu, QAction *before)
{
    QVBoxLayout *entry = newMenuEntry(this, tr("Show labels:"), 0);
    const auto boxes = addCheckBoxPair(entry, tr("Name"), tr("MAC address"));
    initShowWinlocAnchors(boxes.first, boxes.second);
    insertMenuEntry(this, menu, before, entry);
}

// The options say what is shown, not what is hidden: a checked box means such anchors are shown,
// and so does an option not stored yet.
void MainWindow::initFilterWinlocAnchors(QCheckBox *unresponsive, QCheckBox *unassociated)
{
    bindOptionBox(this, unresponsive, kShowWinlocUnresponsiveKey, &MainWindow::onShowWinlocUnresponsive,
                  &MainWindow::ShowWinlocUnresponsiveChanged);
    bindOptionBox(this, unassociated, kShowWinlocUnassociatedKey, &MainWindow::onShowWinlocUnassociated,
                  &MainWindow::ShowWinlocUnassociatedChanged);
}

void MainWindow::appendFilterWinlocAnchors(QMenu *menu, QAction *before)
{
    QVBoxLayout *entry = newMenuEntry(this, tr("Show anchors:"), 0);
    const auto boxes = addCheckBoxPair(entry, tr("Unresponsive"), tr("Unassociated"));
    initFilterWinlocAnchors(boxes.first, boxes.second);
    insertMenuEntry(this, menu, before, entry);
}

// The two sliders are separate options with their own key, slot and signal, so moving one leaves
// the other alone.
void MainWindow::initOpacity(QSlider *image, QSlider *zones)
{
    bindOptionSlider(this, image, kOpacityImageKey, &MainWindow::onImageOpacityChanged,
                     &MainWindow::ImageOpacityChanged);
    bindOptionSlider(this, zones, kOpacityZonesKey, &MainWindow::onZonesOpacityChanged,
                     &MainWindow::ZonesOpacityChanged);
}

void MainWindow::appendOpacity(QMenu *menu, QAction *before)
{
    QVBoxLayout *entry = newMenuEntry(this, tr("Opacity:"), 0);
    QSlider *image = addSliderRow(entry, tr("Floor plan:"));
    QSlider *zones = addSliderRow(entry, tr("Zones:"));
    initOpacity(image, zones);
    insertMenuEntry(this, menu, before, entry);
}

void MainWindow::initTracing(QComboBox *box)
{
    // Emptied first so that the index equals the number of steps: 0 is no tracing, 10 the last
    // entry. It also has to happen before binding, since clearing a bound box reports index -1,
    // whose missing data would be read as 0 and stored.
    box->clear();
    box->addItem(tr("No tracing"), 0);
    box->addItem(tr(" 1 step"), 1);
    // The field width of 2 pads single digits with a space, so that " 2 steps" lines up with "10
    // steps" and with the " 1 step" above.
    for (int steps = 2; steps <= kMaxTracingSteps; ++steps)
        box->addItem(tr("%1 steps").arg(steps, 2), steps);
    // A stored 7 is found at index 7. A stored value outside 0 to 10 gives -1, and the box then
    // shows 5 steps while the stored value stays as it is until the user picks another entry.
    const int index = box->findData(VornSetting::getInstance()->getInt(QLatin1String(kTracingKey), kDefaultTracing));
    box->setCurrentIndex(index >= 0 ? index : kDefaultTracing);
    bindOptionCombo(this, box, &MainWindow::onTracingChanged, &MainWindow::TracingChanged);
}

QComboBox *MainWindow::appendTracing(QMenu *menu, QAction *before)
{
    QVBoxLayout *entry = newMenuEntry(this, tr("Tracing:"), 2);
    auto *box = new QComboBox(entry->parentWidget());
    entry->addWidget(box);
    initTracing(box);
    insertMenuEntry(this, menu, before, entry);
    return box;
}

void MainWindow::initInactivity(QComboBox *box)
{
    // The items need their timeout as integer data, because onInactivityChanged stores
    // currentData() and not the index.
    initInactivityCombobox(box, VornSetting::getInstance()->getInt(QLatin1String(kInactivityKey), kDefaultInactivity));
    bindOptionCombo(this, box, &MainWindow::onInactivityChanged, &MainWindow::InactivityChanged);
}

QComboBox *MainWindow::appendInactivity(QMenu *menu, QAction *before)
{
    QVBoxLayout *entry = newMenuEntry(this, tr("Filter unresponsive trackables:"), 2);
    auto *box = new QComboBox(entry->parentWidget());
    entry->addWidget(box);
    initInactivity(box);
    insertMenuEntry(this, menu, before, entry);
    return box;
}

// The main part of the button toggles the grid, its arrow opens the grid's properties.
void MainWindow::initShowFloorplanGrid(QToolButton *button)
{
    ActionManager::getInstance()->bindButton(button, ui->action_floorplan_grid_show);
    // A tool button does not take ownership of the menu set on it, so the window is made its
    // parent.
    auto *menu = new QMenu(this);
    menu->addAction(ui->action_floorplan_grid_properties);
    button->setMenu(menu);
}

// Reached from the ribbon's box and from the menu's. The signal goes out after the value is
// stored, and just for a real change, so a listener that reads the preference finds the new value.
void MainWindow::onShowAnchorName(bool on)
{
    if (changeOption(kShowAnchorNameKey, on))
        emit ShowAnchorNameChanged(on);
}

void MainWindow::onShowAnchorMac(bool on)
{
    if (changeOption(kShowAnchorMacKey, on))
        emit ShowAnchorMacChanged(on);
}

void MainWindow::onShowTrackableName(bool on)
{
    if (changeOption(kShowTrackableNameKey, on))
        emit ShowTrackableNameChanged(on);
}

void MainWindow::onShowTrackableMac(bool on)
{
    if (changeOption(kShowTrackableMacKey, on))
        emit ShowTrackableMacChanged(on);
}

void MainWindow::onShowWinlocItemName(bool on)
{
    if (changeOption(kShowWinlocNameKey, on))
        emit ShowWinlocItemNameChanged(on);
}

void MainWindow::onShowWinlocItemMac(bool on)
{
    if (changeOption(kShowWinlocMacKey, on))
        emit ShowWinlocItemMacChanged(on);
}

void MainWindow::onShowWinlocUnresponsive(bool on)
{
    if (changeOption(kShowWinlocUnresponsiveKey, on))
        emit ShowWinlocUnresponsiveChanged(on);
}

void MainWindow::onShowWinlocUnassociated(bool on)
{
    if (changeOption(kShowWinlocUnassociatedKey, on))
        emit ShowWinlocUnassociatedChanged(on);
}

// If one slider moves to 60, 60 is stored and announced, and the twin moves to 60. The twin's own
// valueChanged arrives here again, finds 60 stored and stops.
void MainWindow::onImageOpacityChanged(int value)
{
    if (changeOption(kOpacityImageKey, value, kDefaultOpacity))
        emit ImageOpacityChanged(value);
}

void MainWindow::onZonesOpacityChanged(int value)
{
    if (changeOption(kOpacityZonesKey, value, kDefaultOpacity))
        emit ZonesOpacityChanged(value);
}

void MainWindow::onTracingChanged(int index)
{
    // The value is read from the box that sent the signal, so a direct call, which has no sender,
    // changes nothing.
    const auto *box = qobject_cast<QComboBox *>(sender());
    // The item's data is stored but the index is announced, since the other boxes follow through
    // setCurrentIndex.
    if (box && changeOption(kTracingKey, box->currentData().toInt(), kDefaultTracing))
        emit TracingChanged(index);
}

void MainWindow::onInactivityChanged(int index)
{
    // As in onTracingChanged, the sender supplies the value. Here index and stored value need not
    // be the same number, so listeners must not take the signal's argument for the timeout.
    const auto *box = qobject_cast<QComboBox *>(sender());
    if (box && changeOption(kInactivityKey, box->currentData().toInt(), kDefaultInactivity))
        emit InactivityChanged(index);
}

// Parents and schedule connectors are never shown together; drawing a connector needs the
// connectors shown.
void MainWindow::on_action_show_parents_toggled(bool on)
{
    // Hiding the parents does not bring the connectors back; the two may both be off.
    if (!on)
        return;
    ui->action_show_schedule_edges->setChecked(false);
    ui->action_append_schedule_edge->setChecked(false);
}

void MainWindow::on_action_show_schedule_edges_toggled(bool on)
{
    // Unchecking the parents runs their handler with false, which returns at once, so the two
    // handlers do not call each other in circles.
    if (on)
        ui->action_show_parents->setChecked(false);
    else
        ui->action_append_schedule_edge->setChecked(false);
}

void MainWindow::on_action_append_schedule_edge_toggled(bool on)
{
    if (!on)
        return;
    // With the parents shown, checking this command first shows the connectors, whose handler
    // unchecks the parents. Their handler returns early on false, so this command stays checked.
    ui->action_show_schedule_edges->setChecked(true);
    ui->action_show_parents->setChecked(false);
}
