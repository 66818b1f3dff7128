/*
 * Carries out the anchor commands of a floor-plan scene on the current document. Cut and copy fill
 * a clipboard of owned anchor copies, and paste copies those entries once more into the current
 * area, so one clipboard serves many pastes. The paste counts, the cut flag and the area flag are
 * set when the clipboard is filled and decide where a paste lands and whether node associations
 * are reopened. The document change handler wires the shared actions to the slots, and the lock
 * action is brought up to date after changes of document, selection or blocking.
 */
#include "views/nodemanager.h"

#include "app/actionmanager.h"
#include "common/promptservice.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoasettings.h"
#include "graphics/graphicsscene.h"
#include "views/deletedarea.h"

#include <QAction>
#include <QKeyEvent>
#include <QWidget>

namespace {

const QString kUid = QStringLiteral("uid");
const QString kLocked = QStringLiteral("locked");
const QString kLocX = QStringLiteral("loc_x");
const QString kLocY = QStringLiteral("loc_y");
const QString kAreaUid = QStringLiteral("sublocation_uid");
const QString kMacAddress = QStringLiteral("mac_address");
const QString kAssocUid = QStringLiteral("assoc_uid");
const QString kPoint = QStringLiteral("point");
// Every further paste into an area lies this much further in x and lower in y.
constexpr int kPasteStepMm = 1000;

QAction *findAction(const char *name)
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

// An action that is not registered counts as unchecked.
bool isActionChecked(const char *name)
{
    const QAction *action = findAction(name);
    return action && action->isChecked();
}

Document *currentDocument()
{
    return DocumentsManager::Instance()->getCurrentDocument();
}

// Why the anchors cannot go; one anchor is named.
QString syncRefusalText(const QList<Anchor *> &anchors, bool cut)
{
    if (anchors.size() == 1) {
        const QString name = anchors.first()->getName();
        return cut ? NodeManager::tr("You cannot cut the anchor '%1' because it is used in the current (saved) "
                                     "sync configuration.").arg(name)
                   : NodeManager::tr("You cannot delete the anchor '%1' because it is used in the current (saved) "
                                     "sync configuration.").arg(name);
    }
    return NodeManager::tr("You cannot delete all selected items because some of them are used in the current "
                           "(saved) sync configuration.");
}

// Whether the saved sync configuration names an anchor of the list as master or distributor.
bool hasSyncRole(const Document *document, const QList<Anchor *> &anchors)
{
    // Any role but client counts, so a single master or distributor in the list is enough.
    const TDOASettings &settings = document->getTDOAModel()->getSettings();
    for (const Anchor *anchor : anchors) {
        if (settings.getRole(anchor) != LSB::Client)
            return true;
    }
    return false;
}

} // namespace

// Dialogs use the scene's parent when it is a widget; with any other parent the pointer is null
// and warn stays silent.
NodeManager::NodeManager(GraphicsScene *scene)
    : QObject(scene)
    , m_dialogParent(qobject_cast<QWidget *>(scene->parent()))
    , m_map(scene)
{
    setObjectName(QStringLiteral("NodeManager"));
    connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
            &NodeManager::onCurrentDocumentChanged);
    // A document that became current before this object existed sends no signal for it, so it is
    // taken up here by hand, with no previous one.
    if (Document *document = currentDocument())
        onCurrentDocumentChanged(document, nullptr);
}

NodeManager::~NodeManager()
{
    clearClipboard();
}

// ---------------------------------------------------------------------------------------
// Confirmations

bool NodeManager::deleteAnchors(QWidget *parent, const QList<Anchor *> &anchors)
{
    // Checks run from cheapest to last: empty list, no document, sync role, then the question. One
    // anchor with a sync role refuses the whole list, so either each anchor of the list is removed
    // or none is. The caller gets the same false for a refusal and for the answer No.
    PromptService *prompts = PromptService::getInstance();
    const QString title = tr("Deleting...");
    if (anchors.isEmpty()) {
        prompts->message(QMessageBox::Warning, parent, title, tr("No item selected."), QMessageBox::Ok);
        return false;
    }
    Document *document = currentDocument();
    if (!document)
        return false;
    if (hasSyncRole(document, anchors)) {
        prompts->message(QMessageBox::Warning, parent, title, syncRefusalText(anchors, false), QMessageBox::Ok,
                         QMessageBox::NoButton, Qt::PlainText);
        return false;
    }
    // One anchor is named, so that the user sees which one goes; its name is shown as typed.
    const QString question =
        anchors.size() == 1
            ? tr("Would you like to delete the anchor '%1'?").arg(anchors.first()->getName())
            : tr("Would you like to delete %Ln selected items?", nullptr, anchors.size());
    const QMessageBox::StandardButton answer =
        prompts->message(QMessageBox::Warning, parent, title, question, QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::No, Qt::PlainText);
    if (answer != QMessageBox::Yes)
        return false;
    NodesModel *nodes = document->getNodesModel();
    for (Anchor *anchor : anchors)
        nodes->removeAnchor(anchor, true);
    return true;
}

// The wording and the outcome depend on the saved sync configuration. Without a master or
// distributor among the nodes the plain question is asked; with one, version 1 refuses outright,
// and other versions ask the same question with a warning in front. For example, five nodes with
// one distributor under version 1 close no association, not even those of the other four.
bool NodeManager::unassociate(QWidget *parent, const QList<DataNode *> &nodes)
{
    Document *document = currentDocument();
    if (!document || nodes.isEmpty())
        return false;
    const TDOASettings &settings = document->getTDOAModel()->getSettings();
    bool inSync = false;
    for (const DataNode *node : nodes) {
        const LSB::eRole role = settings.getRole(node);
        if (role == LSB::Distributor || role == LSB::Master)
            inSync = true;
    }

    PromptService *prompts = PromptService::getInstance();
    const QString title = tr("Closing associations...");
    const QString question = tr("Would you like to close association for %Ln selected items?", nullptr, nodes.size());
    // The refusing branch leaves this value as it is, so the test for Yes below also ends that
    // case.
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    if (!inSync) {
        answer = prompts->message(QMessageBox::Warning, parent, title, question, QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No);
    } else if (settings.getLSBVersion() == 1) {
        prompts->message(QMessageBox::Warning, parent, title,
                         tr("You cannot close association for all selected items, as some of them are included in "
                            "the list of autorun devices (LSB)."),
                         QMessageBox::Ok);
    } else {
        answer = prompts->message(QMessageBox::Warning, parent, title,
                                  tr("One or more of the selected items is used in the synchronization configuration "
                                     "(as master or distributor).")
                                      + QLatin1Char('\n') + question,
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    }
    if (answer != QMessageBox::Yes)
        return false;
    NodesModel *model = document->getNodesModel();
    for (DataNode *node : nodes)
        model->deleteAssociation(node);
    return true;
}

// ---------------------------------------------------------------------------------------
// Clipboard

void NodeManager::warn(const QString &title, const QString &text) const
{
    if (m_dialogParent)
        PromptService::getInstance()->message(QMessageBox::Warning, m_dialogParent, title, text, QMessageBox::Cancel);
}

// The clipboard owns its anchors, so they are deleted before the list is emptied.
void NodeManager::clearClipboard()
{
    qDeleteAll(m_clipboard);
    m_clipboard.clear();
}

// The old entries are deleted before the new copies are made, so the list passed in must not hold
// pointers taken from the clipboard itself. The copies keep the clipboard usable after the
// originals change or go.
void NodeManager::setPasteAnchors(QList<Anchor *> anchors)
{
    clearClipboard();
    for (const Anchor *anchor : anchors)
        m_clipboard.append(new Anchor(*anchor));
}

// Positions are rounded to whole millimetres first and the mean is rounded again. Anchors at (0,
// 0) and (1000, 501) sum to (1000, 501) and give (500, 251).
QPoint NodeManager::anchorsCenter(const QList<Anchor *> &anchors) const
{
    if (anchors.isEmpty())
        return QPoint();
    int x = 0;
    int y = 0;
    for (const Anchor *anchor : anchors) {
        const QPointF position = anchor->getPosition();
        x += qRound(position.x());
        y += qRound(position.y());
    }
    return QPoint(qRound(x / double(anchors.size())), qRound(y / double(anchors.size())));
}

// Both refusals come before anything is changed, so a failed cut or copy leaves the earlier
// clipboard, its paste counts and the paste action as they were.
bool NodeManager::takeSelection(const QString &title, bool cut)
{
    Document *document = currentDocument();
    if (!document)
        return false;
    const QList<Anchor *> selection = document->getNodesModel()->getSelectedAnchors();
    if (selection.isEmpty()) {
        warn(title, tr("No anchor selected!"));
        return false;
    }
    // A pasted anchor gets a new uid: the sync configuration would go on naming the cut one.
    if (cut && hasSyncRole(document, selection)) {
        warn(title, syncRefusalText(selection, true));
        return false;
    }
    if (QAction *paste = findAction("action_anchor_paste"))
        paste->setEnabled(true);
    // The copies must be taken before a cut removes the originals, because the removal closes the
    // associations and the paste needs the MAC addresses kept in the copies.
    setPasteAnchors(selection);
    m_pasteCounts.clear();
    // The current place may be something other than an area; the cast then gives null, and paste
    // switches to placing anchors one by one.
    const IProperties *place = document->getPlaceModel()->getCurrentPlace();
    const auto *area = dynamic_cast<const SubLocation *>(place);
    m_area = area != nullptr;
    if (!cut) {
        // The originals already stand in this area, so they count as the first paste: the next one
        // gets 1 * 1000 and lands at +1000, -1000 instead of on top of them. After a cut from an
        // area the count starts at 0 and the first paste there returns the anchors to their old
        // coordinates.
        if (area)
            m_pasteCounts.insert(area->getString(kUid), 1);
        m_cut = false;
        return true;
    }
    NodesModel *nodes = document->getNodesModel();
    for (Anchor *anchor : selection)
        nodes->removeAnchor(anchor, true);
    // Tells the next paste that the nodes lost their associations and should get them back.
    m_cut = true;
    return true;
}

void NodeManager::onAnchorCut()
{
    takeSelection(tr("Cut anchors"), true);
}

void NodeManager::onAnchorCopy()
{
    takeSelection(tr("Copy anchors"), false);
}

// Works in three steps: refuse when there is no document, clipboard content or usable area; find
// the offset, from the clicked point or from the paste count; then insert an adjusted copy of each
// clipboard entry.
void NodeManager::onAnchorPaste()
{
    Document *document = currentDocument();
    if (!document)
        return;
    const QString title = tr("Paste anchors");
    if (m_clipboard.isEmpty()) {
        warn(title, tr("No anchor is copied!"));
        return;
    }
    const IProperties *area = dynamic_cast<const SubLocation *>(document->getPlaceModel()->getCurrentPlace());
    if (!area) {
        warn(title, tr("No area is selected!"));
        return;
    }
    if (DeletedArea::refuses(m_dialogParent, title, area))
        return;
    const QString target = area->getString(kUid);
    const int count = m_pasteCounts.value(target, 0);

    int dx = 0;
    int dy = 0;
    bool atPoint = false;
    // The sender is the paste action when the slot runs from its signal. A direct call has no
    // sender and so falls back to the counted offset.
    if (const auto *action = qobject_cast<const QAction *>(sender())) {
        const QVariant point = action->property("point");
        // A null point means that no point was given, so (0, 0) in the scene, or a click that maps
        // to (0, 0) in the model, also uses the counted offset.
        if (point.canConvert<QPointF>() && !point.toPointF().isNull()) {
            const QPointF model = m_map->mapToModel(point.toPointF());
            const QPoint clicked(qRound(model.x()), qRound(model.y()));
            if (!clicked.isNull()) {
                // One offset moves the centre of the group to the click and keeps the anchors'
                // arrangement. With the centre at (500, 251) and a click at (2000, 1000) each
                // anchor moves by (1500, 749).
                const QPoint offset = clicked - anchorsCenter(m_clipboard);
                dx = offset.x();
                dy = offset.y();
                atPoint = true;
            }
        }
    }
    if (!atPoint) {
        // A count of 2 gives +2000 in x and -2000 in y; a count of 0 keeps the stored coordinates.
        dx = count * kPasteStepMm;
        dy = -count * kPasteStepMm;
    }
    // A clipboard filled away from an area is placed anchor by anchor: the anchors that come
    // from the target area move on from the copies already there.
    const bool perAnchor = !atPoint && !m_area;

    NodesModel *nodes = document->getNodesModel();
    for (const Anchor *source : qAsConst(m_clipboard)) {
        auto *anchor = new Anchor(*source);
        // The name is checked while the copy is still outside the model, so that it is compared
        // with the anchors already there.
        nodes->checkAnchorNameUniqueness(anchor);
        // The copy must not go into the model under the uid of its source.
        anchor->remove(kUid);
        QString mac;
        if (m_cut) {
            // The cut closed the node's association; it is opened again below, for the new
            // anchor, on both sides.
            mac = anchor->getString(kMacAddress);
            // The children are listed first, because removing them changes the anchor's own list.
            const QList<IProperties *> children = anchor->getChildren();
            for (IProperties *child : children)
                anchor->removeChild(child);
            anchor->remove(kMacAddress);
        } else {
            // After a copy the node still belongs to the original anchor, so the new one must
            // carry neither its MAC address, nor the association uid, nor the node itself.
            anchor->remove(kAssocUid);
            anchor->remove(kMacAddress);
            if (DataNode *node = anchor->getChildNode())
                anchor->removeChild(node);
        }
        anchor->insert(kAreaUid, target);
        // The source is asked for its area, since the copy's area was overwritten just above.
        if (perAnchor && source->getString(kAreaUid) == target) {
            // No count was preset for such a clipboard, so one is added here: the first paste,
            // with count 0, moves the anchor by +1000, -1000 from its source.
            dx = (count + 1) * kPasteStepMm;
            dy = -(count + 1) * kPasteStepMm;
        }
        // A missing coordinate counts as 0. The offset is added to the clipboard's values, which
        // stay unchanged for the next paste.
        anchor->insert(kLocX, dx + source->value(kLocX, 0).toInt());
        anchor->insert(kLocY, dy + source->value(kLocY, 0).toInt());
        nodes->insertAnchor(anchor, true);
        // The anchor is inserted before it is associated. The MAC address is empty except after a
        // cut, and the node may have gone since then, in which case the anchor stays without one.
        if (!mac.isEmpty() && nodes->findNodeByMac(mac))
            nodes->createAssociation(anchor, mac);
    }
    // Pastes at a clicked point are counted too, so a later paste without a point moves on past
    // that number.
    m_pasteCounts.insert(target, count + 1);
    // Associations are reopened by the first paste after a cut only; further pastes of the same
    // clipboard act like pastes of a copy and drop the MAC address.
    m_cut = false;
    emit RefreshScene(false);
}

// ---------------------------------------------------------------------------------------
// Locking and blocking

void NodeManager::updateLockAnchorsAction()
{
    // Blocking comes first and shows the action as checked but disabled, whatever is selected. The
    // slot that locks anchors listens to triggered, which setChecked does not emit, so updating
    // the action here changes no anchor.
    if (!m_lockAction)
        return;
    if (m_blocked) {
        m_lockAction->setChecked(true);
        m_lockAction->setEnabled(false);
        return;
    }
    Document *document = currentDocument();
    // Without a project there is nothing to lock.
    if (!document || document->getNodesModel()->getSelectedAnchors().isEmpty()) {
        m_lockAction->setChecked(false);
        m_lockAction->setEnabled(false);
        return;
    }
    // One unlocked anchor among three leaves the action unchecked, so the next click checks it and
    // locks all three; a click when all are locked unlocks them.
    bool allLocked = true;
    for (const Anchor *anchor : document->getNodesModel()->getSelectedAnchors())
        allLocked = allLocked && anchor->getBool(kLocked);
    m_lockAction->setEnabled(true);
    m_lockAction->setChecked(allLocked);
}

// Any one of the three editors is enough to block. The model is told only when the combined state
// changes, so switching from one editor to another without a gap sends nothing, while the lock
// action is updated on each call.
void NodeManager::handleBlockAnchors()
{
    const bool blocked = isActionChecked("action_edit_coverage") || isActionChecked("action_edit_diagram")
                         || isActionChecked("action_append_schedule_edge");
    if (blocked != m_blocked) {
        m_blocked = blocked;
        if (Document *document = currentDocument())
            document->getNodesModel()->blockAnchors(blocked);
    }
    updateLockAnchorsAction();
}

void NodeManager::onHandleBlockAnchors()
{
    handleBlockAnchors();
}

void NodeManager::setAnchorsLocked(const QList<Anchor *> &anchors, bool locked)
{
    Document *document = currentDocument();
    if (!document)
        return;
    NodesModel *nodes = document->getNodesModel();
    for (Anchor *anchor : anchors) {
        // Anchors already in the wanted state are passed over, so that they are not flagged as
        // updated without a change.
        if (anchor->getBool(kLocked) == locked)
            continue;
        anchor->insert(kLocked, locked);
        nodes->updateAnchor(anchor, true);
    }
}

// Needs a QAction as the sender, whose data selects the target; called directly it does nothing.
void NodeManager::onSetAnchorsLocked(bool checked)
{
    Document *document = currentDocument();
    auto *action = qobject_cast<QAction *>(sender());
    if (!document || !action)
        return;
    NodesModel *nodes = document->getNodesModel();
    const QString uid = action->data().toString();
    if (uid.isEmpty()) {
        setAnchorsLocked(nodes->getSelectedAnchors(), checked);
        return;
    }
    // The uid is good for one use: it is cleared even when no anchor is found, so that the next
    // click applies to the selection again.
    action->setData(QVariant());
    if (Anchor *anchor = nodes->findAnchorByUID(uid))
        setAnchorsLocked({anchor}, checked);
}

// ---------------------------------------------------------------------------------------
// Document, model and keys

void NodeManager::onCurrentDocumentChanged(Document *current, Document *previous)
{
    // The old model is let go first, so that selection changes in a document that is no longer
    // current do not touch the lock action.
    if (previous)
        disconnect(previous->getNodesModel(), &NodesModel::NotifyAnchorEvent, this, &NodeManager::onNotifyAnchorEvent);
    if (current)
        connect(current->getNodesModel(), &NodesModel::NotifyAnchorEvent, this, &NodeManager::onNotifyAnchorEvent,
                Qt::UniqueConnection);

    // Actions missing at an earlier call are looked up again at each document change. Unique
    // connections keep these repeated calls from running a slot twice per click.
    if (!m_lockAction) {
        m_lockAction = findAction("action_set_anchors_locked");
        if (m_lockAction)
            connect(m_lockAction, &QAction::triggered, this, &NodeManager::onSetAnchorsLocked, Qt::UniqueConnection);
    }
    if (QAction *cut = findAction("action_anchor_cut"))
        connect(cut, &QAction::triggered, this, &NodeManager::onAnchorCut, Qt::UniqueConnection);
    if (QAction *copy = findAction("action_anchor_copy"))
        connect(copy, &QAction::triggered, this, &NodeManager::onAnchorCopy, Qt::UniqueConnection);
    if (QAction *paste = findAction("action_anchor_paste"))
        connect(paste, &QAction::triggered, this, &NodeManager::onAnchorPaste, Qt::UniqueConnection);
    for (const char *name : {"action_edit_coverage", "action_edit_diagram", "action_append_schedule_edge"}) {
        if (QAction *editor = findAction(name))
            connect(editor, &QAction::toggled, this, &NodeManager::onHandleBlockAnchors, Qt::UniqueConnection);
    }
    // The selection of the new document decides the state of the lock action, even when no
    // selection event follows.
    updateLockAnchorsAction();
}

void NodeManager::onNotifyAnchorEvent(eNotify code, Anchor *)
{
    // Of the anchor events, only a selection change is acted on here.
    if (code == Select)
        updateLockAnchorsAction();
}

bool NodeManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Cut)) {
            onAnchorCut();
        } else if (key->matches(QKeySequence::Copy)) {
            onAnchorCopy();
        } else if (key->matches(QKeySequence::Paste)) {
            // Paste goes through the action, so that the slot finds it as its sender. The point is
            // cleared first, or a place left by an earlier context menu would decide where the
            // anchors land.
            if (QAction *paste = findAction("action_anchor_paste")) {
                paste->setProperty("point", QVariant());
                paste->trigger();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
