// The self-localisation module's calculation run, saving the worked-out positions into the
// anchors, resetting them, and the mode's commands that start, chain or stop that work.
#include "winloc/winlocmodule.h"

#include "app/actionmanager.h"
#include "app/mainwindow.h"
#include "app/messagedialog.h"
#include "common/promptservice.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/plangeometry.h"
#include "winloc/clusteritem.h"
#include "winloc/winloccalculator.h"
#include "winloc/winlocmodule_p.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QMessageBox>

namespace {

// Callers test the result for null, so a command that is not registered makes them do nothing.
QAction *registeredAction(const char *name)
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

// The form in which the solver names devices.
QString deviceMac(const QString &mac)
{
    // Both sides of a comparison have to pass through here: " ab:01 " and "AB:01" then name the
    // same device.
    return mac.trimmed().toUpper();
}

// Expects mac already in the form deviceMac gives, since only the anchor's own address is
// converted before the comparison. Returns null when no anchor of the cluster matches.
ClusterItem *anchorOfDevice(const ClusterItem *cluster, const QString &mac)
{
    for (ClusterItem *anchor : clusterChildren(cluster, ClusterItem::ClusterAnchor)) {
        if (deviceMac(anchor->getMac()) == mac)
            return anchor;
    }
    return nullptr;
}

} // namespace

// Checks the check marks and locks in the tree, asks the user, then hands the one chosen cluster
// to a new calculator and lets runCalculator solve it. A set m_calculator means a run is in
// progress, so a second call returns at once.
void WinLocModule::calculate()
{
    if (m_calculator)
        return;
    // The list owns its records, so they are deleted before it is emptied. Errors of the previous
    // run are gone before CalculateStart is sent.
    qDeleteAll(m_lastErrors);
    m_lastErrors.clear();
    emit CalculateStart();
    if (!m_rootItem)
        return;

    int locked = 0;
    int selected = 0;
    int unusedChecked = 0;
    QList<ClusterItem *> withSelected;
    for (IProperties *child : m_rootItem->getChildren()) {
        auto *item = dynamic_cast<ClusterItem *>(child);
        if (!item)
            continue;
        // Checked items outside a cluster are counted only to refuse the run later, because the
        // solver is given the anchors of a cluster.
        if (item->getItemType() != ClusterItem::Cluster) {
            unusedChecked += item->getInt(QStringLiteral("item_checked")) > 0 ? 1 : 0;
            continue;
        }
        for (IProperties *memberChild : item->getChildren()) {
            auto *member = dynamic_cast<ClusterItem *>(memberChild);
            if (!member)
                continue;
            // The lock is tested first, so an anchor that is both locked and checked counts as
            // locked. A cluster whose checked anchors are all locked therefore never enters
            // withSelected and is refused as if nothing were selected.
            if (member->getBool(QStringLiteral("item_locked"))) {
                ++locked;
            } else if (member->getInt(QStringLiteral("item_checked")) != 0
                       && member->getItemType() == ClusterItem::ClusterAnchor) {
                ++selected;
                if (!withSelected.contains(item))
                    withSelected.append(item);
            }
        }
    }

    const QString winTitle = tr("WIN localization");
    QString refusal;
    QString refusalTitle = tr("Error");
    // The order of the tests decides which single message the user sees. Once they all pass,
    // withSelected holds exactly one cluster.
    if (unusedChecked > 0) {
        refusal = tr("Unused items are checked but cannot be calculated.");
    } else if (withSelected.isEmpty()) {
        refusal = tr("Please select a cluster to proceed.");
    } else if (withSelected.size() > 1) {
        refusal = tr("Action could not be performed. You have selected items from more than one cluster.");
    } else if (selected == 0) {
        refusalTitle = winTitle;
        // Locked and selected anchors count together: one selected and two locked make 3 and pass,
        // while two selected and none locked make 2 and are refused.
        refusal = tr("Please select at least one anchor to use self-localization.");
    } else if (locked + selected <= 2) {
        refusalTitle = winTitle;
        refusal = tr("At least three anchors total must be selected or locked to use self-localization.");
    }
    bool confirmed = false;
    // value(0) yields null for an empty list instead of asserting. The pointer is used only where
    // no refusal was set, and there the list has one entry.
    ClusterItem *cluster = withSelected.value(0);
    if (!refusal.isEmpty()) {
        MessageDialog box(mainWindow(), refusalTitle, refusal);
        box.exec();
    } else {
        const QString question =
            tr("Self-localization will begin with %1 from cluster #%2, including %3.")
                .arg(tr("%Ln selected anchors", nullptr, selected))
                .arg(cluster->getItemID())
                .arg(tr("%Ln locked anchors", nullptr, locked))
            + QLatin1Char('\n') + tr("Do you want to proceed?");
        MessageDialog box(mainWindow(), false, winTitle, question, QStringLiteral("do_not_show_calc"),
                          QDialogButtonBox::Yes | QDialogButtonBox::No);
        confirmed = box.exec() == QDialog::Accepted;
    }
    // The tree may have been replaced while a box was open.
    if (!confirmed || !m_rootItem || !findItemByID(cluster->getItemID())) {
        qDeleteAll(m_lastErrors);
        m_lastErrors.clear();
        // A refused or declined run also ends with CalculateFinish(true), so listeners that
        // reacted to CalculateStart get their matching end. The error list is empty then, as
        // nothing was calculated.
        emit CalculateFinish(true);
        updateCalculateActionsState();
        return;
    }

    // The factory, when set, supplies another solver in place of the default one. From here until
    // runCalculator deletes the object, the other commands see a run in progress.
    m_calculator = m_calculatorFactory ? m_calculatorFactory() : new WinLocCalculator();
    QStringList withoutReport;
    for (ClusterItem *anchor : clusterChildren(cluster, ClusterItem::ClusterAnchor)) {
        WinLocCalculatorBase::Device device;
        // The converted address is the key by which runCalculator finds the anchor again through
        // anchorOfDevice.
        device.mac = deviceMac(anchor->getMac());
        device.z = anchor->getZ();
        device.locked = anchor->getBool(QStringLiteral("item_locked"));
        device.selected = anchor->getInt(QStringLiteral("item_checked")) > 0;
        // Each anchor passes its working position as a hint, but only a locked one also passes it
        // as x and y.
        device.hintX = anchor->getInt(QStringLiteral("x2"));
        device.hintY = anchor->getInt(QStringLiteral("y2"));
        if (device.locked) {
            device.x = anchor->getInt(QStringLiteral("x2"));
            device.y = anchor->getInt(QStringLiteral("y2"));
        }
        // Lists the anchors to be placed that have no range report. The lookup uses the address as
        // the anchor stores it, while the list holds the solver's form.
        if (device.selected && !device.locked && findRangeReport(anchor->getMac()).isEmpty())
            withoutReport.append(device.mac);
        m_calculator->appendDevice(device);
    }
    // Clearing first leaves this cluster as the only entry, and runCalculator relies on that when
    // it takes the first id.
    m_calculator->clearClusters();
    m_calculator->appendCluster(cluster->getItemID(), withoutReport);
    runCalculator();
}

// Feeds the cluster's ranges to the prepared calculator, solves, and stores either the positions
// or the errors. It owns the end of the run: the calculator is deleted here whatever the outcome.
void WinLocModule::runCalculator()
{
    if (!m_calculator)
        return;
    const QList<int> ids = m_calculator->clusters().keys();
    // The cluster is looked up by its id in the present tree, so no item pointer has to be kept in
    // the calculator.
    ClusterItem *cluster = ids.isEmpty() ? nullptr : findItemByID(ids.first());
    if (cluster && cluster->getItemType() == ClusterItem::Cluster) {
        for (ClusterItem *range : clusterChildren(cluster, ClusterItem::Range)) {
            // Dismissed ranges stay in the tree but have no influence on the solution.
            if (range->isDismissed())
                continue;
            WinLocCalculatorBase::Range entry;
            entry.mac_a = range->getMacA();
            entry.mac_b = range->getMacB();
            entry.range = range->getRange();
            entry.std = range->getStd();
            m_calculator->appendRange(entry);
        }
        if (m_calculator->solve()) {
            for (const WinLocCalculatorBase::Device &device : m_calculator->devices()) {
                // Devices that were not selected only support the solution, so their anchors keep
                // their positions.
                if (!device.selected)
                    continue;
                if (ClusterItem *anchor = anchorOfDevice(cluster, device.mac)) {
                    // Results go into the working position x2/y2 only. The saved position x1/y1
                    // stays as it was, which lets reset undo the calculation until saveAnchor
                    // runs.
                    anchor->insert(QStringLiteral("x2"), device.x);
                    anchor->insert(QStringLiteral("y2"), device.y);
                }
            }
            // The ranges' biases, counts and estimates follow the new positions.
            updateClusterItems(cluster, false);
            // The views are refreshed before CalculateFinish, so its receivers find positions and
            // ranges already up to date.
            announce(Refresh, nullptr);
            emit CalculateFinish(true);
        } else {
            for (const WinLocCalculatorBase::Error &error : m_calculator->errors()) {
                // Each record belongs to m_lastErrors and lives until the next calculate() deletes
                // it. The list is filled before CalculateFinish(false), so receivers can read it
                // at once.
                auto *record = new IProperties();
                record->insert(QStringLiteral("error_no"), error.code);
                record->insert(QStringLiteral("error_text"), WinLocCalculatorBase::displayError(error));
                record->insert(QStringLiteral("error_arg1"), error.arg1);
                record->insert(QStringLiteral("error_arg2"), error.arg2);
                m_lastErrors.append(record);
            }
            emit CalculateFinish(false);
        }
    }
    // Deleted only after the signals were sent: a slot that calls calculate() directly from
    // CalculateFinish still finds the pointer set and returns without starting another run.
    delete m_calculator;
    m_calculator = nullptr;
    // Has to follow the clearing of m_calculator, otherwise the commands' states could still be
    // taken from a run that has ended.
    updateCalculateActionsState();
}

// Writes the working position of each anchor item to its anchor in the current document. Without a
// tree or an open document nothing happens.
void WinLocModule::save()
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!m_rootItem || !document)
        return;
    NodesModel &model = *document->getNodesModel();
    for (ClusterItem *item : anchorItems())
        saveAnchor(model, item);
}

// The keys are the property names used in the anchor, because saveAnchor copies the hash key by
// key. An entry added here is thus written to the anchor as well.
QVariantHash WinLocModule::savedValues(const IProperties *item)
{
    const auto mm = [item](const char *key) {
        return PlanGeometry::toMillimetres(item->value(QString::fromLatin1(key)));
    };
    return {{QStringLiteral("loc_x"), mm("x2")},
            {QStringLiteral("loc_y"), mm("y2")},
            {QStringLiteral("loc_z"), mm("z")},
            {QStringLiteral("locked"), item->getBool(QStringLiteral("item_locked"))}};
}

// Copies one item to the document anchor with the same UID. An item without such an anchor, or
// without changes, is passed over, so updateAnchor is called only for anchors that differ.
void WinLocModule::saveAnchor(NodesModel &model, IProperties *item)
{
    if (!item)
        return;
    Anchor *anchor = model.findAnchorByUID(item->getString(QStringLiteral("item_uid")));
    if (!anchor || !hasChanged(anchor, item))
        return;
    const QVariantHash values = savedValues(item);
    for (auto it = values.begin(); it != values.end(); ++it)
        anchor->insert(it.key(), it.value());
    // The saved position follows the stored values, so a later reset returns to this save and not
    // to the position before it.
    item->insert(QStringLiteral("x1"), values.value(QStringLiteral("loc_x")));
    item->insert(QStringLiteral("y1"), values.value(QStringLiteral("loc_y")));
    // Called after all values are in, so the model handles one finished change per anchor.
    model.updateAnchor(anchor, true);
}

// Only x and y go back to the saved position; height and lock state are left alone, and locked
// anchors are reset too.
void WinLocModule::reset(IProperties *item)
{
    if (!item)
        return;
    item->insert(QStringLiteral("x2"), item->value(QStringLiteral("x1")));
    item->insert(QStringLiteral("y2"), item->value(QStringLiteral("y1")));
}

void WinLocModule::reset()
{
    // The item types are bit flags, so one mask can ask for several of them.
    constexpr int anchorTypes = ClusterItem::UnusedAnchor | ClusterItem::ClusterAnchor;
    for (ClusterItem *child : clusterChildren(m_rootItem, ClusterItem::Cluster | anchorTypes)) {
        // Unused anchors hang directly under the root and are reset here, while those of a cluster
        // sit one level deeper and need the inner loop.
        if (child->getItemType() != ClusterItem::Cluster) {
            reset(child);
            continue;
        }
        for (ClusterItem *anchor : clusterChildren(child, anchorTypes))
            reset(anchor);
    }
}

namespace {

// Saves into the anchors, then runs the application's command; nothing without the command.
void saveAndTrigger(WinLocModule *module, const char *name)
{
    QAction *action = registeredAction(name);
    if (!action)
        return;
    // Saving comes first, so that the triggered command finds the new positions in the document.
    module->save();
    action->activate(QAction::Trigger);
}

} // namespace

void WinLocModule::onActionCommit()
{
    saveAndTrigger(this, "action_server_commit");
}

void WinLocModule::onActionSave()
{
    saveAndTrigger(this, "action_save_project");
}

void WinLocModule::onActionSaveAs()
{
    saveAndTrigger(this, "action_save_project_as");
}

void WinLocModule::onActionReset()
{
    MessageDialog box(nullptr, true, tr("Reset"),
                      tr("Are you sure you want to reset your anchor positions?") + QLatin1Char('\n')
                          + tr("You cannot undo this action."),
                      QStringLiteral("do_not_show_reset"), QDialogButtonBox::Yes | QDialogButtonBox::No);
    if (box.exec() != QDialog::Accepted)
        return;
    // Clear is announced before the positions change and Refresh after, so listeners never keep
    // what they built from the old positions.
    announce(Clear, m_rootItem);
    reset();
    announce(Refresh, m_rootItem);
}

// Starts a run only when the sending action is checked and no run exists. Unchecking it, or a call
// that comes from no action, just brings the commands' states up to date.
void WinLocModule::onActionPositions()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!m_calculator && action && action->isChecked())
        calculate();
    else
        updateCalculateActionsState();
}

void WinLocModule::onActionRequestRanges()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (m_calculator || !action || !action->isChecked())
        return;
    QStringList macs;
    // Keeps each address once, in order of first use: selecting anchor A and the range A-B
    // requests A and B, not A twice. The number shown in the question is therefore the number of
    // different anchors.
    const auto add = [&macs](const QString &mac) {
        if (!macs.contains(mac))
            macs.append(mac);
    };
    for (const ClusterItem *item : qAsConst(m_selection)) {
        switch (item->getItemType()) {
        // A selected cluster stands for all its anchors, and a range further down for its two
        // ends. Other item types add nothing.
        case ClusterItem::Cluster:
            for (const ClusterItem *anchor : clusterChildren(item, ClusterItem::ClusterAnchor))
                add(anchor->getMac());
            break;
        case ClusterItem::ClusterAnchor:
            add(item->getMac());
            break;
        case ClusterItem::Range:
            add(item->getMacA());
            add(item->getMacB());
            break;
        default:
            break;
        }
    }
    const QString title = tr("Request ranges");
    PromptService *prompts = PromptService::getInstance();
    if (macs.isEmpty()) {
        prompts->message(QMessageBox::Warning, mainWindow(), title,
                         tr("Please, select the range measurements you would like to update."), QMessageBox::Ok);
        return;
    }
    const QString question =
        tr("You have requested ranges for %Ln anchors. This may take several minutes.", nullptr, macs.size())
        + QStringLiteral("\n\n") + tr("Would you like to continue?");
    // No is the default button, so confirming by reflex does not start a long measurement. On No
    // the action is unchecked again, as nothing was requested.
    if (prompts->message(QMessageBox::Warning, mainWindow(), title, question, QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::No)
        == QMessageBox::Yes)
        loadRanges(macs);
    else
        action->setChecked(false);
}
