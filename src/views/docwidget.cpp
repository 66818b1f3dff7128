/*
 * The workspace of one document: a tree of places beside either the site overview or a floor plan.
 * setDocument ties it to the place model, the nodes model and the web socket. Place events then
 * choose the view and what is redrawn, while the first live socket status starts two loaders on
 * their own threads, whose results go to the nodes model. An "sf" parameter coming back from that
 * model renews the icon of the location service action. The loaders have to end before the
 * document is let go.
 */
#include "views/docwidget.h"
#include "project/projecttokendialog.h"
#include "ui_docwidget.h"

#include "app/actionmanager.h"
#include "common/log.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "network/paramsloader.h"
#include "network/websocket.h"
#include "storage/itransfer.h"
#include "sync/lsbdialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QHeaderView>
#include <QIcon>
#include <QPointer>
#include <QSettings>

namespace {
// These names are the keys of the stored layout: renaming one drops what users have saved under
// it.
const QString kSettingsGroup = QStringLiteral("DocWidget");
const QString kGeometry = QStringLiteral("geometry");
const QString kSplitter1Geometry = QStringLiteral("splitter1_geometry");
const QString kSplitter1State = QStringLiteral("splitter1_state");
const QString kSplitter2Geometry = QStringLiteral("splitter2_geometry");
const QString kSplitter2State = QStringLiteral("splitter2_state");
const QString kHeaderGeometry = QStringLiteral("header_geometry");
const QString kHeaderState = QStringLiteral("header_state");

const QString kLsbAction = QStringLiteral("action_lsb");
const QString kImageEditorAction = QStringLiteral("action_image_editor");
// The open window is looked up among this widget's children by this object name instead of being
// held in a member.
const QString kLsbDialogName = QStringLiteral("LsbDialog");

const QString kMacAddress = QStringLiteral("mac_address");
const QString kUid = QStringLiteral("uid");

// Parameters asked of the anchors; "sf" is also the key onParameterReceived waits for.
const QStringList kAnchorFields{QStringLiteral("sf"), QStringLiteral("nwk_cfg"), QStringLiteral("sync_slot"),
                                QStringLiteral("sf_info")};
const QStringList kNodeFields{QStringLiteral("fw_str"), QStringLiteral("hw_info"), QStringLiteral("host_fw")};

// Partial and Error share the yellow flag. There is no default label, so a compiler can warn about
// a state added without an icon; a value outside the list gets an empty icon.
QIcon lsbIcon(LSB::eLsbState state)
{
    switch (state) {
    case LSB::NotAvailable:
        return QIcon(QStringLiteral(":/images/flag_clear_24.png"));
    case LSB::On:
        return QIcon(QStringLiteral(":/images/flag_green_24.png"));
    case LSB::Off:
        return QIcon(QStringLiteral(":/images/flag_red_24.png"));
    case LSB::Partial:
    case LSB::Error:
        return QIcon(QStringLiteral(":/images/flag_yellow_24.png"));
    }
    return QIcon();
}

// Acts only when a pane has size 0, so that sizes the user chose for open panes are kept.
void reopenCollapsed(Splitter *splitter, const QList<int> &sizes)
{
    if (splitter->sizes().contains(0))
        splitter->applySizes(sizes);
}
}

// fitTreeToNames reads this pair as a proportion: the tree gets 100 parts of 700, a seventh of the
// width.
const QList<int> DocWidget::DefaultSplitter1Sizes{100, 600};
const QList<int> DocWidget::DefaultSplitter2Sizes{300, 100};
const QList<int> DocWidget::ReopenedSplitter1Sizes{100, 1000};
const QList<int> DocWidget::ReopenedSplitter2Sizes{500, 100};

DocWidget::DocWidget(QWidget *parent, Document *document)
    : QWidget(parent)
    , ui(new Ui::DocWidget)
{
    ui->setupUi(this);

    ui->sideBarLeft->setOrientation(GraphicsGridSideBar::Vertical);
    ui->sideBarBot->setOrientation(GraphicsGridSideBar::Horizontal);
    for (GraphicsGridSideBar *sideBar : {ui->sideBarLeft, ui->sideBarBot}) {
        sideBar->hide();
        connect(ui->view_sublocation, &GraphicsView::gridPainted, sideBar, &GraphicsGridSideBar::onPaintGrid);
        connect(ui->view_sublocation, &GraphicsView::sigViewVisible, sideBar, &GraphicsGridSideBar::onViewVisible);
    }
    connect(ui->locationsTree, &LocationTreeView::PlanItemChanged, this, &DocWidget::onPlanItemChanged);

    setDocument(document);
    // Closing the widget deletes it, and with that runs the destructor, which saves the settings.
    setAttribute(Qt::WA_DeleteOnClose);

    ui->splitter_1->setDefaultSizes(DefaultSplitter1Sizes);
    ui->splitter_2->setDefaultSizes(DefaultSplitter2Sizes);
    // A moved handle makes the layout the user's own, and fitTreeToNames stops resizing the tree.
    connect(ui->splitter_1, &QSplitter::splitterMoved, this, [this] { m_defaultLayout = false; });
    if (loadSettings()) {
        ui->splitter_1->updateHandle();
        ui->splitter_2->updateHandle();
    } else {
        setDefaultLayout();
    }

    // Done last, so that the workspace opens on the overview whatever setDocument brought up
    // before.
    ui->view_sublocation->hide();
    ui->view_location->show();
    ui->view_sublocation->setCurrentDragMode();
}

DocWidget::~DocWidget()
{
    // The window's closing hook reads this workspace: close it while the workspace is whole.
    delete findChild<LsbDialog *>(kLsbDialogName);
    // Waits for the loader threads to end, so that none is still at work while the widget is taken
    // apart.
    stopLoaders();
    // Reads the widgets behind ui, so it has to come before the delete.
    saveSettings();
    delete ui;
}

// --- settings and layout ---------------------------------------------------------------------

void DocWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Sizes set before the first layout are not what the panes get: a pane can read 0
    // there and decorate its handle although it ends up open. Look again once laid out.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    ui->splitter_1->updateHandle();
    ui->splitter_2->updateHandle();
}

bool DocWidget::loadSettings()
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    const QByteArray geometry = settings.value(kGeometry).toByteArray();
    restoreGeometry(geometry);
    ui->splitter_1->restoreGeometry(settings.value(kSplitter1Geometry).toByteArray());
    ui->splitter_1->restoreState(settings.value(kSplitter1State).toByteArray());
    ui->splitter_2->restoreGeometry(settings.value(kSplitter2Geometry).toByteArray());
    ui->splitter_2->restoreState(settings.value(kSplitter2State).toByteArray());
    QHeaderView *header = ui->locationsTree->header();
    header->restoreGeometry(settings.value(kHeaderGeometry).toByteArray());
    header->restoreState(settings.value(kHeaderState).toByteArray());
    // On a first run the arrays are empty and the restore calls change nothing. Only the widget's
    // own geometry decides whether settings count as present; without it the constructor applies
    // the default layout.
    return !geometry.isEmpty();
}

// Writes the same keys that loadSettings reads: a value added to one needs its counterpart in the
// other.
void DocWidget::saveSettings()
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    settings.setValue(kGeometry, saveGeometry());
    settings.setValue(kSplitter1Geometry, ui->splitter_1->saveGeometry());
    settings.setValue(kSplitter1State, ui->splitter_1->saveState());
    settings.setValue(kSplitter2Geometry, ui->splitter_2->saveGeometry());
    settings.setValue(kSplitter2State, ui->splitter_2->saveState());
    QHeaderView *header = ui->locationsTree->header();
    settings.setValue(kHeaderGeometry, header->saveGeometry());
    settings.setValue(kHeaderState, header->saveState());
}

void DocWidget::setDefaultLayout()
{
    for (Splitter *splitter : {ui->splitter_1, ui->splitter_2})
        splitter->applyDefaultSizes();
    // Visibility follows the mode, not the layout: resetting the sizes must not bring up the
    // second splitter in eWinlocMode.
    ui->splitter_2->setVisible(m_mode != eWinlocMode);
    // Lets fitTreeToNames resize the tree until the user moves the handle.
    m_defaultLayout = true;
}

// Widens the tree pane to fit its names within limits. It is called again when a place is
// selected, as the names' width can have changed by then.
void DocWidget::fitTreeToNames()
{
    const QList<int> sizes = ui->splitter_1->sizes();
    const int total = sizes.size() == 2 ? sizes.at(0) + sizes.at(1) : 0;
    // Without any width there is nothing to divide.
    if (total <= 0)
        return;
    const int base = DefaultSplitter1Sizes.at(0);
    const int standard = total * base / (base + DefaultSplitter1Sizes.at(1));
    // The names get what they need, but no less than the standard share and no more than half.
    // With a total of 1400 the standard is 200: names of 350 give 350, names of 120 give 200 and
    // names of 900 give 700.
    const int left = qMax(standard, qMin(ui->locationsTree->namesWidth(), total / 2));
    // The new default is recorded even when the current sizes are left alone, so that a later
    // return to the defaults uses it.
    ui->splitter_1->setDefaultSizes({left, total - left});
    // A folded or user-set tree stays as it is.
    if (m_defaultLayout && sizes.at(0) > 0 && sizes.at(0) != left)
        ui->splitter_1->applyDefaultSizes();
}

void DocWidget::setMode(eAppMode mode)
{
    ui->splitter_2->setVisible(mode != eWinlocMode);
    // Kept for setDefaultLayout, which sets the visibility by it again.
    m_mode = mode;
    ui->view_sublocation->setMode(mode);
}

// Opens folded panes when the tree reports a changed plan item, so that the plan does not stay
// behind a closed pane.
void DocWidget::onPlanItemChanged()
{
    reopenCollapsed(ui->splitter_1, ReopenedSplitter1Sizes);
    reopenCollapsed(ui->splitter_2, ReopenedSplitter2Sizes);
}

void DocWidget::refresh()
{
    ui->view_location->refresh();
    ui->locationsTree->refresh();
}

void DocWidget::refreshLocations()
{
    ui->locationsTree->refresh();
}

// --- document --------------------------------------------------------------------------------

void DocWidget::setDocument(Document *document)
{
    if (m_document) {
        // A loader reads its document from its own thread: it must end before the
        // document may go.
        stopLoaders();
        // Otherwise events of the former document would go on steering the views of the new one.
        disconnect(m_document->getPlaceModel(), &PlaceModel::NotifyEvent, this, &DocWidget::onNotifyPlaceEvent);
        disconnect(m_document->getNodesModel(), &NodesModel::ParameterReceived, this,
                   &DocWidget::onParameterReceived);
        // Disconnected before the socket is closed, so that a status sent during closing cannot
        // reach onSocketStatusChanged and start loaders again.
        if (WebSocket *socket = m_document->getWebSocket())
            disconnect(socket, nullptr, this, nullptr);
        m_document->closeWebSocket();
    }

    m_document = document;
    ui->locationsTree->setDocument(document);
    ui->view_sublocation->setDocument(document);

    if (document) {
        setWindowTitle(document->getShortTitle());
        connect(document->getPlaceModel(), &PlaceModel::NotifyEvent, this, &DocWidget::onNotifyPlaceEvent);
        connect(document->getNodesModel(), &NodesModel::ParameterReceived, this, &DocWidget::onParameterReceived);
        // Each document gets its own load: the next status of 1 or more starts the loaders for it.
        m_loadersStarted = false;
        if (WebSocket *socket = document->openWebSocket())
            connect(socket, &WebSocket::StatusChanged, this, &DocWidget::onSocketStatusChanged);
    } else {
        setWindowTitle(QString());
    }

    // The flag keeps this to one lookup and one connection however often setDocument runs; with a
    // second connection each trigger would call the slot twice.
    if (!m_imageEditorLookedUp) {
        m_imageEditorLookedUp = true;
        m_imageEditorAction = ActionManager::getInstance()->findAction(kImageEditorAction);
        if (m_imageEditorAction)
            connect(m_imageEditorAction, &QAction::triggered, this, &DocWidget::onFloorplanImageEditor);
    }
    if (QAction *lsb = ActionManager::getInstance()->findAction(kLsbAction)) {
        // Qt::UniqueConnection keeps repeated calls from adding connections here, where the action
        // is looked up each time.
        connect(lsb, &QAction::triggered, this, &DocWidget::onLSB, Qt::UniqueConnection);
        lsb->setEnabled(document != nullptr);
    }

    refresh();

    LocationTreeView *tree = ui->locationsTree;
    // A selection the tree already has is kept; otherwise the model's current place is taken, and
    // the first entry as a last resort.
    if (!tree->getCurrentItem() && document) {
        if (IProperties *place = document->getPlaceModel()->getCurrentPlace())
            tree->setCurrentItem(place);
    }
    if (!tree->getCurrentItem())
        tree->setCurrentFirst();
    // Comes after the refresh, as the width is measured from the names in the tree.
    fitTreeToNames();

    // An open window was created in onLSB for the document held at that time.
    if (auto *dialog = findChild<LsbDialog *>(kLsbDialogName))
        dialog->destroy();
    // Starts from the clear flag without calculating anything; the state is worked out once an
    // "sf" parameter arrives.
    updateLsbAction(LSB::NotAvailable, QString());
}

void DocWidget::showOverview()
{
    ui->view_sublocation->hide();
    // The hidden view keeps no plan, so showPlanView sets it afresh the next time.
    ui->view_sublocation->setFloorPlan(nullptr);
    ui->view_location->refresh();
    ui->view_location->show();
}

void DocWidget::showPlanView()
{
    ui->view_location->hide();
    ui->view_sublocation->show();
    FloorPlan *plan = m_document ? m_document->getPlaceModel()->getCurrentFloorPlan() : nullptr;
    // A plan already on show is not set again, while a null plan is passed on to empty the view.
    if (!plan || plan != ui->view_sublocation->getFloorPlan())
        ui->view_sublocation->setFloorPlan(plan);
}

void DocWidget::onNotifyPlaceEvent(eNotify code, IProperties *item)
{
    GraphicsView *view = ui->view_sublocation;
    switch (code) {
    case Select:
        // Only a site leads to the overview; an area, a plan or null goes to the plan view.
        if (auto *site = dynamic_cast<Location *>(item)) {
            ui->locationsTree->setCurrentItem(site);
            showOverview();
        } else {
            showPlanView();
            ui->locationsTree->setCurrentItem(item);
        }
        // The areas' counts have come in meanwhile.
        fitTreeToNames();
        break;
    case Insert:
        // The tree adds its own rows.
        break;
    case Remove:
        ui->locationsTree->deleteItem(item);
        break;
    case Update:
        ui->locationsTree->updateItem(item);
        // For a null item only the tree is updated, as the views below need to know which item
        // changed.
        if (!item)
            break;
        if (dynamic_cast<Location *>(item)) {
            ui->view_location->refresh();
        } else if (auto *plan = dynamic_cast<FloorPlan *>(item)) {
            if (view->getFloorPlan() == plan)
                view->refresh();
        } else if (auto *area = dynamic_cast<SubLocation *>(item)) {
            // An edited area has three outcomes: its current plan is on show and is redrawn; it is
            // the current place with another plan or none, and the view switches to that; or it is
            // neither, and the view stays as it is.
            FloorPlan *current = area->getCurFloorPlan();
            if (current && current == view->getFloorPlan())
                view->refresh();
            // Only the area on show may change what the view shows: an edit of another
            // area must not put that area's plan under this one's tree row.
            else if (m_document && m_document->getPlaceModel()->getCurrentPlace() == area)
                view->setFloorPlan(current);
        }
        break;
    case Clear:
    case Refresh:
        refreshLocations();
        // The view lets go of its plan, as the items behind it may have been replaced.
        view->setFloorPlan(nullptr);
        break;
    }
}

void DocWidget::onFloorplanImageEditor(bool on)
{
    // The signal carries the checked state, and switching the action off leaves the selection
    // alone.
    if (!on)
        return;
    auto *area = dynamic_cast<SubLocation *>(ui->locationsTree->getCurrentItem());
    if (!area)
        return;
    // Moves the selection from the area to one of its plans; an area without any keeps the
    // selection.
    if (FloorPlan *plan = area->getCurFloorPlanOrFirst())
        ui->locationsTree->setCurrentItem(plan);
}

// --- parameter loaders -----------------------------------------------------------------------

void DocWidget::onSocketStatusChanged(int status)
{
    // A socket can report its status repeatedly, for instance after reconnecting, but the
    // parameters are loaded once per document.
    if (status < 1 || m_loadersStarted)
        return;
    onLoaderAnchors();
    onLoaderNodes();
    m_loadersStarted = true;
}

void DocWidget::onLoaderAnchors()
{
    if (!m_document || !m_document->getWebSocket())
        return;
    auto *loader = new ParamsLoader(this, m_document, false);
    for (const QString &field : kAnchorFields)
        loader->addField(field);
    NodesModel *nodes = m_document->getNodesModel();
    const QList<Anchor *> anchors = nodes->getAnchors();
    for (const Anchor *anchor : anchors) {
        const QString mac = anchor->value(kMacAddress).toString();
        // An anchor needs both an address and a uid to be asked; onLoaderNodes requires only the
        // address.
        if (anchor->isDeleted() || mac.isEmpty() || anchor->value(kUid).toString().isEmpty())
            continue;
        // An anchor without a matching node is still asked, with an elapsed value of 0.
        const DataNode *node = nodes->findNodeByMac(mac);
        // Answers and stored values name nodes in upper case.
        loader->addNode(mac.toUpper(), node ? node->calcElapsed(0) : 0);
    }
    startLoader(loader);
}

void DocWidget::onLoaderNodes()
{
    if (!m_document || !m_document->getWebSocket())
        return;
    auto *loader = new ParamsLoader(this, m_document, true);
    for (const QString &field : kNodeFields)
        loader->addField(field);
    const QList<DataNode *> nodes = m_document->getNodesModel()->getAllNodes();
    for (const DataNode *node : nodes) {
        const QString mac = node->value(kMacAddress).toString();
        if (node->isDeleted() || mac.isEmpty())
            continue;
        loader->addNode(mac.toUpper(), node->calcElapsed(0));
    }
    startLoader(loader);
}

// Expects m_document to be set, which both callers have checked.
void DocWidget::startLoader(ParamsLoader *loader)
{
    // Connected before the start, so that neither the started signal nor an early result is
    // missed.
    connect(loader, &QThread::started, this, &DocWidget::onLoaderStart);
    connect(loader, &QThread::finished, this, &DocWidget::onLoaderFinish);
    connect(loader, &ParamsLoader::HandleResult, m_document->getNodesModel(), &NodesModel::onLoaderHandleByMac);
    m_loaders.append(loader);
    loader->start(QThread::InheritPriority);
}

// Blocks the calling thread until the loaders have ended. All are told to stop before the first
// wait, so that they wind down side by side and the wait lasts about as long as the slowest one,
// not the sum of them.
void DocWidget::stopLoaders()
{
    for (const QPointer<ParamsLoader> &loader : qAsConst(m_loaders)) {
        if (loader)
            loader->stop();
    }
    for (const QPointer<ParamsLoader> &loader : qAsConst(m_loaders)) {
        if (loader)
            loader->wait();
    }
    // Each is deleted when its queued finished signal arrives.
    m_loaders.clear();
}

void DocWidget::onLoaderStart()
{
    Log::log(LogMessage, QStringLiteral("onUpdateParametersStart"), QStringLiteral("DocWidget"), __LINE__);
}

void DocWidget::onLoaderFinish()
{
    auto *loader = qobject_cast<ParamsLoader *>(sender());
    if (!loader)
        return;
    // After stopLoaders the list is already empty and this removes nothing, but the deletion below
    // is still needed.
    m_loaders.removeAll(loader);
    loader->deleteLater();
    Log::log(LogMessage, QStringLiteral("onUpdateParametersFinish"), QStringLiteral("DocWidget"), __LINE__);
}

// --- location service ------------------------------------------------------------------------

void DocWidget::updateLsbAction()
{
    // The state walks every anchor, which a server job changes from its own thread while it
    // runs: it is taken once the job has none of them half done.
    Document *document = m_document;
    // The callback may come later, when the widget is gone or shows another document. The captured
    // document is therefore only compared with the current one before it is used.
    const QPointer<DocWidget> self(this);
    ITransfer::runWhenSteady(document, [self, document] {
        if (!self || self->m_document != document)
            return;
        QString message;
        const LSB::eLsbState state = LSB::calcLsbState(document, message);
        updateLsbAction(state, message);
    });
}

void DocWidget::updateLsbAction(LSB::eLsbState state, const QString &toolTip)
{
    QAction *action = ActionManager::getInstance()->findAction(kLsbAction);
    if (!action)
        return;
    const QIcon icon = lsbIcon(state);
    action->setIcon(icon);
    action->setToolTip(toolTip);
    // The action's buttons are set as well, so that none is left showing the former state.
    const QList<QAbstractButton *> buttons = ActionManager::getInstance()->getButtons(action);
    for (QAbstractButton *button : buttons) {
        button->setIcon(icon);
        button->setToolTip(toolTip);
    }
}

void DocWidget::onParameterReceived(DataNode *node, QString key, QJsonValue value, bool changed)
{
    // The state is worked out over the whole document, so neither the node nor the value matters,
    // and an unchanged "sf" renews the icon too.
    Q_UNUSED(node)
    Q_UNUSED(value)
    Q_UNUSED(changed)
    if (m_document && key == QLatin1String("sf"))
        updateLsbAction();
}

void DocWidget::onLSB()
{
    // The action is taken from the sender, so a direct call does nothing.
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    // A click toggles a checkable action, so clicking again with the window open would uncheck it;
    // it is to stay checked as long as the window exists.
    action->setChecked(true);
    if (auto *dialog = findChild<LsbDialog *>(kLsbDialogName)) {
        // QDialog::open would make the window modal from now on: it stays a window beside
        // the workspace, only brought to the front.
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        dialog->setFocus(Qt::OtherFocusReason);
        return;
    }
    // It reads the anchors' state from the server as it opens.
    if (!ProjectTokenDialog::logInFirst(this, m_document)) {
        // No window opens, so the check set above is taken back.
        action->setChecked(false);
        return;
    }
    auto *dialog = new LsbDialog(this, m_document);
    // Guarded, as the action may be gone before the window is.
    QPointer<QAction> lsbAction(action);
    // Runs during the window's destruction and so touches nothing of the window itself. When the
    // workspace closes, its destructor deletes the window first, while the members used here are
    // still whole.
    connect(
        dialog, &QObject::destroyed, this,
        [this, lsbAction] {
            if (lsbAction)
                lsbAction->setChecked(false);
            // The state is calculated anew, as it may have changed while the window was open.
            updateLsbAction();
        },
        Qt::DirectConnection);
    dialog->show();
}
