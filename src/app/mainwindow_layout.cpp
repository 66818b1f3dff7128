// The main window's layout and style: the stored geometry and dock state, the default layout, the
// dock commands, the ribbon or menu-bar style and the screen it is shown on.

#include "app/mainwindow.h"
#include "app/mainwindow_p.h"
#include "ui_mainwindow.h"

#include "app/toolbarribbon.h"
#include "app/vornsetting.h"
#include "common/promptservice.h"
#include "common/windowgeometry.h"
#include "coverage/coveragedialog.h"
#include "document/document.h"
#include "document/eappmode.h"
#include "itdiagram/itdiagramwidget.h"
#include "views/splitter.h"

#include <QAbstractItemView>
#include <QDockWidget>
#include <QHeaderView>
#include <QLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

using MainWindowDetail::kStateVersion;

namespace {

// The answers of the questions a user silenced with "Do not show this message again".
const char *const kDoNotShowKeys[] = {"do_not_show_commit", "do_not_show_reset", "do_not_show_calc",
                                      "do_not_show_old_version"};

const char kLayoutGroup[] = "MainWindow";
// The share of the window's width the docks beside the plan take at most in the default layout.
constexpr double kDefaultDocksShare = 0.35;
const char kGeometryKey[] = "geometry";
const char kStateKey[] = "state";

// Every window and dialog of the application opens with its default geometry next time.
void removeSavedGeometries()
{
    QSettings settings;
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys) {
        if (key.endsWith(QLatin1String("/geometry")))
            settings.remove(key);
    }
}

} // namespace

void MainWindow::initStyleSwitch()
{
    connect(ui->action_style_ribbon, &QAction::toggled, this, &MainWindow::onStyleChanged);
    connect(ui->action_style_standard, &QAction::toggled, this, &MainWindow::onStyleChanged);
}

void MainWindow::wrapRibbonPages()
{
    QTabWidget *tabs = ui->toolbar_tab;
    for (int i = 0; i < tabs->count(); ++i)
        new ToolBarRibbon(tabs->widget(i));
    // Out of the ribbon until the self-localisation mode, but as wide as any page.
    if (tabs->indexOf(ui->tab_winloc) < 0)
        new ToolBarRibbon(ui->tab_winloc);
}

void MainWindow::letDockViewsShrink()
{
    for (QDockWidget *dock : findChildren<QDockWidget *>()) {
        for (QAbstractItemView *view : dock->findChildren<QAbstractItemView *>()) {
            // A least height a form gave on purpose stays.
            if (view->minimumHeight() > 0)
                continue;
            const QHeaderView *header = nullptr;
            if (const auto *table = qobject_cast<QTableView *>(view))
                header = table->horizontalHeader();
            else if (const auto *tree = qobject_cast<QTreeView *>(view))
                header = tree->header();
            const int least = (header && !header->isHidden() ? header->sizeHint().height() : 0)
                              + view->horizontalScrollBar()->sizeHint().height() + 2 * view->frameWidth();
            if (least < view->minimumSizeHint().height())
                view->setMinimumHeight(least);
        }
    }
}

void MainWindow::initScreenHandling()
{
    connect(qApp, &QGuiApplication::screenRemoved, this, &MainWindow::onHandleScreen);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &MainWindow::onHandleScreen);
}

bool MainWindow::readSettings()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kLayoutGroup));
    const QByteArray geometry = settings.value(QLatin1String(kGeometryKey)).toByteArray();
    const QByteArray state = settings.value(QLatin1String(kStateKey)).toByteArray();
    restoreGeometry(geometry);
    restoreState(state, kStateVersion);
    const QVariant style = m_storedRibbon.read(settings);
    const bool ribbon = style.isValid() ? style.toBool() : !isLowResulitionScreen();
    // A style that none stored yet is written at exit: a later start on a smaller screen asks
    // before it leaves the ribbon used here.
    m_storedRibbon.take(style.isValid() ? QVariant(ribbon) : QVariant());
    settings.endGroup();

    // Both style commands start unchecked, so this check always applies a style.
    if (ribbon)
        ui->action_style_ribbon->setChecked(true);
    else
        ui->action_style_standard->setChecked(true);
    return !geometry.isEmpty() && !state.isEmpty();
}

void MainWindow::writeSettings()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kLayoutGroup));
    settings.setValue(QLatin1String(kGeometryKey), saveGeometry());
    // The self-localisation mode's layout is no layout to start with (every run starts
    // without the mode): a run that ends in the mode keeps the one from before it.
    const bool inWinloc = ui->widget->getMode() == eWinlocMode && !m_winlocState.isEmpty();
    settings.setValue(QLatin1String(kStateKey), inWinloc ? m_winlocState : saveState(kStateVersion));
    m_storedRibbon.save(settings, ui->action_style_ribbon->isChecked());
    settings.endGroup();
}

// Anchors above nodes on the right, the other table docks behind them as tabs, the
// parameters below the plan; only the anchors and nodes are open.
void MainWindow::setDefaultDockGeometry()
{
    const QList<QDockWidget *> closed = {ui->dock_anchors, ui->dock_tracks,    ui->dock_zones, ui->dock_log,
                                         ui->dock_serial,  ui->dock_nodes,     ui->dock_schedules,
                                         ui->dock_params,  ui->dock_websocket, ui->dock_api};
    for (QDockWidget *dock : closed)
        dock->close();

    addDockWidget(Qt::RightDockWidgetArea, ui->dock_anchors);
    splitDockWidget(ui->dock_anchors, ui->dock_nodes, Qt::Vertical);
    for (QDockWidget *dock : {ui->dock_tracks, ui->dock_zones, ui->dock_serial, ui->dock_websocket, ui->dock_api})
        tabifyDockWidget(ui->dock_anchors, dock);
    for (QDockWidget *dock : {ui->dock_schedules, ui->dock_log})
        tabifyDockWidget(ui->dock_nodes, dock);
    // Its two wide tables want the window's width, not a corner of the screen over the site tree.
    addDockWidget(Qt::BottomDockWidgetArea, ui->dock_params);

    for (QDockWidget *dock : closed)
        dock->setFloating(false);

    ui->dock_anchors->show();
    ui->dock_nodes->show();
    resizeDocks({ui->dock_anchors, ui->dock_nodes}, {30, 30}, Qt::Vertical);
    // On a small window their tables and tool rows would take more width than it has to spare:
    // they are narrowed so that the plan keeps the larger part of it, never widened.
    const int limit = int(width() * kDefaultDocksShare);
    if (ui->dock_anchors->width() > limit)
        resizeDocks({ui->dock_anchors}, {limit}, Qt::Horizontal);

    ui->widget->setDefaultLayout();
    removeSavedGeometries();
    const QList<Splitter *> splitters = findChildren<Splitter *>();
    for (Splitter *splitter : splitters)
        splitter->applyDefaultSizes();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // A window made narrower takes its width from the docks at its sides as much as from the
    // plan between them, which would otherwise lose it all.
    const int was = event->oldSize().width();
    const int now = event->size().width();
    if (was > 0 && now > 0 && now != was)
        followSideDocks(was, now);
}

void MainWindow::followSideDocks(int wasWidth, int nowWidth)
{
    QMap<int, QDockWidget *> columns;
    const QList<QDockWidget *> docks = findChildren<QDockWidget *>();
    for (const Qt::DockWidgetArea area : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea}) {
        // The widest dock of a side stands for it: the docks tabbed or stacked with it share its
        // width.
        QDockWidget *widest = nullptr;
        for (QDockWidget *dock : docks) {
            if (dock->isVisible() && !dock->isFloating() && dockWidgetArea(dock) == area
                && (!widest || dock->width() > widest->width()))
                widest = dock;
        }
        if (widest)
            columns.insert(area, widest);
    }
    QMap<int, int> widths;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        widths.insert(it.key(), it.value()->width());
    // Docks the user resized, opened or closed since this last set them keep what they have
    // now as the widths given, at the width the window had.
    if (m_sideDocksWindowWidth <= 0 || widths != m_sideDocksSet) {
        m_sideDocksWindowWidth = wasWidth;
        m_sideDocksGiven = widths;
    }
    QList<QDockWidget *> changed;
    QList<int> targets;
    QMap<int, int> set;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        const int given = m_sideDocksGiven.value(it.key());
        const int target = nowWidth >= m_sideDocksWindowWidth
                               ? given
                               : qMax(1, qRound(double(given) * nowWidth / m_sideDocksWindowWidth));
        set.insert(it.key(), target);
        if (target != it.value()->width()) {
            changed.append(it.value());
            targets.append(target);
        }
    }
    m_sideDocksSet = set;
    if (!changed.isEmpty())
        resizeDocks(changed, targets, Qt::Horizontal);
}

bool MainWindow::isLowResulitionScreen() const
{
    const QScreen *screen = QGuiApplication::screenAt(mapToGlobal(rect().center()));
    if (!screen)
        return false;
    const QRect geometry = screen->geometry();
    return geometry.width() < 1700 || geometry.height() < 700;
}

void MainWindow::onStyleChanged()
{
    // Each switch unchecks the other command too; that half does nothing here.
    auto *sender = qobject_cast<QAction *>(this->sender());
    if (!sender || !sender->isChecked())
        return;

    bool ribbon = true;
    if (sender == ui->action_style_standard) {
        ribbon = false;
        if (ui->action_style_ribbon->isChecked())
            ui->action_style_ribbon->setChecked(false);
        if (!ui->action_style_standard->isChecked())
            ui->action_style_standard->setChecked(true);
    } else if (sender == ui->action_style_ribbon && !m_constructing && isLowResulitionScreen()) {
        // Yes takes the style recommended, No keeps the ribbon chosen.
        const QString text = tr("We recommend the standard toolbar view for your display resolution.")
                             + QLatin1Char(' ') + tr("Would you like to switch to the standard toolbar view?");
        ribbon = PromptService::getInstance()->message(QMessageBox::Warning, this, tr("Low display resolution"),
                                                      text, QMessageBox::Yes | QMessageBox::No)
                 != QMessageBox::Yes;
        ui->action_style_ribbon->setChecked(ribbon);
        ui->action_style_standard->setChecked(!ribbon);
    } else if (sender == ui->action_style_ribbon) {
        ui->action_style_ribbon->setChecked(true);
        ui->action_style_standard->setChecked(false);
    } else {
        return;
    }

    // The chosen style cannot be unchecked by choosing it again.
    ui->action_style_ribbon->setEnabled(!ribbon);
    ui->action_style_standard->setEnabled(ribbon);
    ui->toolbar_ribbon->setVisible(ribbon);
    ui->menuBar->setVisible(!ribbon);
    // The ribbon is taller than the menu bar: a window the screen held may now reach past its
    // bottom, taking the status bar with it. Brought back once it has the height it needs.
    if (!m_constructing && isVisible()) {
        QTimer::singleShot(0, this, [this] {
            QWidget *top = window();
            if (QLayout *layout = top->layout())
                layout->activate();
            WindowGeometry::keepOnScreen(top);
        });
    }
}

void MainWindow::onHandleScreen(QScreen *screen)
{
    Q_UNUSED(screen)
    removeSavedGeometries();
}

void MainWindow::on_action_dock_log_triggered()
{
    setDockVisible(ui->dock_log, ui->logTextEdit, sender());
}

void MainWindow::on_action_dock_anchors_triggered()
{
    setDockVisible(ui->dock_anchors, ui->anchors_view, sender());
}

void MainWindow::on_action_dock_tracks_triggered()
{
    setDockVisible(ui->dock_tracks, ui->tracks_view, sender());
}

void MainWindow::on_action_dock_zones_triggered()
{
    setDockVisible(ui->dock_zones, ui->zones_view, sender());
}

void MainWindow::on_action_dock_nodes_triggered()
{
    setDockVisible(ui->dock_nodes, ui->nodes_view, sender());
}

void MainWindow::on_action_dock_schedules_triggered()
{
    setDockVisible(ui->dock_schedules, ui->schedules_view, sender());
}

void MainWindow::on_action_dock_params_triggered()
{
    setDockVisible(ui->dock_params, ui->params_view, sender());
}

void MainWindow::on_action_dock_serial_triggered()
{
    setDockVisible(ui->dock_serial, ui->serial_view, sender());
}

void MainWindow::on_action_dock_websocket_triggered()
{
    setDockVisible(ui->dock_websocket, ui->websocket_view, sender());
}

void MainWindow::on_action_dock_api_triggered()
{
    setDockVisible(ui->dock_api, ui->api_view, sender());
}

void MainWindow::on_action_dock_clusters_triggered()
{
    setDockVisible(ui->dock_clusters, ui->clusters_view, sender());
}

void MainWindow::on_action_dock_ranges_triggered()
{
    setDockVisible(ui->dock_ranges, nullptr, sender());
}

void MainWindow::setDockVisible(QDockWidget *dock, QWidget *focus, QObject *sender)
{
    // The command was checked or unchecked by the trigger itself: it tells what the user wants.
    const auto *action = qobject_cast<QAction *>(sender);
    if (action && !action->isChecked()) {
        dock->hide();
        return;
    }
    dock->show();
    dock->raise();
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

void MainWindow::on_action_default_layout_triggered()
{
    setDefaultDockGeometry();

    // Every question the user silenced is asked again; nothing needs to hear of it.
    VornSetting *setting = VornSetting::getInstance();
    for (const char *key : kDoNotShowKeys)
        setting->remove(QLatin1String(key));

    // The editing panels come back to the middle of the window.
    const QPoint centre = mapToGlobal(rect().center());
    const QList<QWidget *> panels = {findChild<CoverageDialog *>(), findChild<ITDiagramWidget *>()};
    for (QWidget *panel : panels) {
        if (panel)
            panel->move(centre - QPoint(panel->width() / 2, panel->height() / 2));
    }
}
