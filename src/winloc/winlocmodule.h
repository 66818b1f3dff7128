#pragma once

#include "common/runningjobs.h"
#include "document/enotify.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantHash>

#include <functional>
#include <memory>

class Anchor;
class ClusterItem;
class DataNode;
class Document;
class IProperties;
class MainWindow;
class NodesModel;
class NodeRangesLoader;
class SubLocation;
class WinLocCalculatorBase;
class QDateTime;
class QLineF;
class QMenu;
class QPoint;
class QPointF;
class QWidget;

// The controller of the WIN self-localisation mode, in which the anchors of one area are
// positioned from ranges measured between their radio nodes. One instance per process,
// owned by the main window that created it.
class WinLocModule : public QObject
{
    Q_OBJECT
public:
    // Creates the module for the window, replacing an earlier one.
    static WinLocModule *InitInstance(MainWindow *window);
    // Null until a main window has created the module, and again once that window is gone.
    static WinLocModule *GetInstance();

    ~WinLocModule() override;

    // The mode's life, as the main window drives it: pre_open, then open, and post_open once
    // both agreed; confirmCommitExit, then close, to leave. open asks what it must (no server
    // connection, location service running, outdated firmware), collects the area's
    // neighbours and ranges and builds the area's tree; false when the mode must not open.
    // confirmCommitExit asks whether to exit without saving while something is unsaved.
    static bool pre_open();
    bool open();
    // Selects the cluster that was current when the mode was last closed, else the first.
    void post_open();
    bool confirmCommitExit(QWidget *parent);
    void close();
    // A new current document: forgets the open area, its tree, the selection and the errors.
    void clear();
    // True when an anchor item's working position, height or lock differs from its anchor.
    bool hasChanged() const;
    // The work not saved into the anchors yet, for the crash copy: by anchor uid, the values
    // save() would write. Empty unless the document is the one the mode works on.
    QHash<QString, QVariantHash> pendingEdits(const Document *document) const;
    // Whether the anchor and its item disagree, as saving decides it.
    bool hasChanged(const IProperties *anchor, const IProperties *item) const;
    // Connects (or disconnects) the window's "action_winloc_" commands and the progress
    // signals to the status bar; repeated calls connect once.
    void setConnection(bool connected, MainWindow *window);

    // The anchors of the area: those placed on it and those placed on no area, without
    // deleted ones; empty without a current document.
    QList<Anchor *> getAnchors(const QString &areaUid) const;
    // Asks whether to go on when some nodes send the older range report; true to go on.
    bool confirmOldVersion(const QList<DataNode *> &nodes);
    // Makes a new root for the area and builds its tree; frees the trees retired before.
    void createRoot(SubLocation *area, const QList<Anchor *> &anchors);
    // The one cluster of the selection (a selected cluster, or the cluster of a selected
    // anchor); null for none or several.
    ClusterItem *getCurrentCluster() const;
    // Recomputes each cluster's lock state from its anchors: 0 none, 1 some, 2 all locked.
    void checkClusterLocked();
    SubLocation *getCurrentArea() const { return m_currentArea; }
    bool isServerConnected() const { return m_serverConnected; }
    bool isLoadedFromFile() const { return m_loadedFromFile; }
    const QList<IProperties *> &getLastErrors() const { return m_lastErrors; }

    // The open area's offsets (millimetres).
    int getCurrentAreaOffsetX() const { return m_areaOffsetX; }
    int getCurrentAreaOffsetY() const { return m_areaOffsetY; }
    int getCurrentAreaOffsetZ() const { return m_areaOffsetZ; }

    // The root of the open area's tree; null while the mode is closed.
    ClusterItem *getCurrentRoot() const { return m_rootItem; }

    // --- the tree: building, lookups and the per-cluster statistics ---------------------------
    // Builds the clusters, their anchors and ranges, and the unused anchors under the root.
    void initRootMember(ClusterItem *root, const QList<Anchor *> &anchors);
    // Hangs the anchors under the root as unused items, then hides them as the settings say.
    void initRootUnused(ClusterItem *root, const QList<Anchor *> &anchors);
    // Hides the unused anchors the two view settings leave out.
    void setUnusedItemsHidden();
    static void updateAnchorItem(ClusterItem *item, const Anchor *anchor);
    // The range between two anchors of the cluster, end A the first; null when either has no
    // radio node.
    static ClusterItem *createRangeItem(ClusterItem *cluster, const Anchor *anchorA, const Anchor *anchorB);
    // What end A (or end B) reported about the other end, from one element of its report.
    static void setRangeA(ClusterItem *range, const QJsonObject &element, const QDateTime &ts);
    static void setRangeB(ClusterItem *range, const QJsonObject &element, const QDateTime &ts);
    static void updateClusterItem(ClusterItem *cluster, int number);
    // Combines every range of the cluster and counts each anchor's ranges; with
    // updateDismissed the ranges' dismissals are decided anew.
    void updateClusterItems(ClusterItem *cluster, bool updateDismissed);
    // The same for every cluster, or for the clusters holding any of the nodes.
    void updateClusterItems(bool updateDismissed);
    void updateClusterItems(const QStringList &macs, bool updateDismissed);

    // The first item below root (the tree's root when omitted) with the uid; null for none.
    ClusterItem *findItemByUID(const QString &uid) const;
    ClusterItem *findItemByUID(const QString &uid, const ClusterItem *root) const;
    // Appends every item below root with the uid; returns how many.
    int findItemsByUID(const QString &uid, const ClusterItem *root, QList<ClusterItem *> &found) const;
    // Empties the list, then finds every item of the tree with the uid; returns how many.
    int findItemsByUID(const QString &uid, QList<ClusterItem *> &found) const;
    // The first item below root whose "item_id" is id, depth first; null for none.
    ClusterItem *findItemByID(int id) const;
    ClusterItem *findItemByID(int id, const ClusterItem *root) const;
    // The first item below the given one whose "mac" is exactly the text; null for none.
    ClusterItem *findItemByMac(const QString &mac, const ClusterItem *below) const;
    // The ranges whose two ends are among the two MACs; with includeHidden also those of
    // hidden clusters.
    QList<ClusterItem *> getRangesByNodes(const QString &mac1, const QString &mac2, bool includeHidden) const;
    // The cluster's direct children of the given types (eItemType flags).
    QList<ClusterItem *> getClusterItemsByTypes(const ClusterItem *cluster, int types) const;
    // The bounding rectangle (model millimetres) of the positions ("x1", "y1" and "x2", "y2")
    // of every anchor under the root; empty while no area is open.
    QRectF getItemsBoundRect() const;

    // --- selection, locks and change propagation --------------------------------------------
    const QList<ClusterItem *> &getSelection() const { return m_selection; }
    // Replaces the selection when it differs and announces it (code Select with the first
    // selected item, or null).
    void setSelection(QObject *sender, const QList<ClusterItem *> &items);
    // Which editing commands the selection allows, as bits (see the context menu).
    int getModifyActionsEnabled() const;
    void setLocked(bool locked);
    void setLocked(ClusterItem *item, bool locked);
    // Copies the item's shared keys to the other items of its anchor and announces them all.
    void notifyItemChanged(ClusterItem *item);
    // The range's bias: its measured range less the planned distance of its two ends.
    void updateBias(ClusterItem *range) const;
    void updateBias(ClusterItem *range, const ClusterItem *endA, const ClusterItem *endB) const;
    // Adds the mode's entries to the canvas's context menu.
    void initContextMenu(QMenu *menu);

    // --- range collection ----------------------------------------------------------------------
    // Asks the nodes for fresh range reports; ignored while a collection runs.
    void loadRanges(const QStringList &macs);
    // Merges one node's report into the range items of its cluster.
    void handleRange(const QString &mac, const QJsonObject &report);
    ClusterItem *insertRangeItem(const QString &mac, ClusterItem *cluster, const QJsonObject &element,
                                 const QDateTime &ts, bool notify);
    QJsonObject findRangeReport(const QString &mac) const { return m_rangeReports.value(mac); }
    // Combines the two directions of a range into its range, spread, dismissal and bias.
    void calcRangeItem(ClusterItem *range, const ClusterItem *anchorA, const ClusterItem *anchorB,
                       bool updateDismissed) const;
    // Refreshes the bias of the node's ranges in the cluster and announces them.
    void updateRanges(ClusterItem *cluster, const QString &mac);
    bool isLoadingRanges() const { return m_rangesLoader != nullptr; }

    // --- estimated positions ------------------------------------------------------------------
    // Estimates where the selected anchors (or every anchor of a selected cluster) stand from
    // their ranges to the well-placed anchors of their clusters, into "x3"/"y3"; logs each.
    void calcPotential();

    // --- geometry edits and check states ------------------------------------------------------
    // Positions are the anchors' working positions ("x2", "y2"), whole millimetres.
    // The bounding rectangle of the cluster's anchors; empty for none.
    QRectF getClusterRect(ClusterItem *cluster) const;
    // The area centroid of the outline around the cluster's anchors; the centre of their
    // rectangle when they enclose no area.
    QPointF getClusterCenterOfMass(ClusterItem *cluster) const;
    // Where turns pivot: the one locked anchor, else the centre of mass.
    QPointF getClusterRotationCentre(ClusterItem *cluster) const;
    // The mirror axis: through two locked anchors, or through the one locked anchor or the
    // rectangle's middle across the orientation; null when no axis can be drawn.
    QLineF getClusterLine(ClusterItem *cluster, Qt::Orientation orientation) const;
    // The locked anchors among the cluster's children, or among the items, in order.
    QList<ClusterItem *> getLockedItems(ClusterItem *cluster) const;
    QList<ClusterItem *> getLockedItems(const QList<ClusterItem *> &items) const;
    // Turns the current cluster about its rotation centre (degrees, clockwise on screen);
    // false without a current cluster.
    bool rotate(double angle);
    // Turns the cluster's unlocked anchors about (cx, cy).
    bool rotate(ClusterItem *cluster, double cx, double cy, double angle);
    // Mirrors the current cluster (Horizontal: left to right); warns and returns false when
    // there is none or no axis.
    bool flip(Qt::Orientation orientation);
    // Mirrors the cluster's unlocked anchors across the axis; false for a zero-length axis.
    bool flip(ClusterItem *cluster, const QLineF &axis);
    // Sets an item's check state; true when it changed (then announced with the sender).
    bool setItemCheckState(QObject *sender, ClusterItem *item, Qt::CheckState state);
    // A cluster's state from its anchors: none, some or all checked.
    void calcClusterState(QObject *sender, ClusterItem *cluster);
    // Checks the listed anchors of the cluster (all of it when it is listed itself) and
    // unchecks everything else under its parent: one cluster at a time holds checks.
    void setChecked(QObject *sender, const QList<ClusterItem *> &items, ClusterItem *cluster);
    void setUnchecked(QObject *sender, const QList<ClusterItem *> &items);

    // --- calculation, saving and resetting ----------------------------------------------------
    // Checks the choice of anchors, asks, and solves the one cluster with checked anchors.
    void calculate();
    // Hands the running calculation its ranges, solves and takes its positions or errors;
    // always ends the calculation.
    void runCalculator();
    // Writes the working positions and locks of every anchor item into its anchor.
    void save();
    void saveAnchor(NodesModel &model, IProperties *item);
    // What saving the item writes into its anchor: "loc_x", "loc_y", "loc_z" (whole
    // millimetres) and "locked".
    static QVariantHash savedValues(const IProperties *item);
    // Puts the anchor items back on their stored positions.
    void reset();
    void reset(IProperties *item);
    // Test seam: makes the calculator of the next runs (the real solver when unset).
    void setCalculatorFactory(const std::function<WinLocCalculatorBase *()> &factory)
    {
        m_calculatorFactory = factory;
    }

    // Bring the mode's commands in step with the tree, the selection and a running job.
    void updateEditActionsState();
    void updateCalculateActionsState();

signals:
    // The tree or the selection changed; a view that made the change passes itself as sender
    // and ignores announcements that carry itself.
    void NotifyClustersEvent(QObject *sender, eNotify code, ClusterItem *item);
    // A cluster was recomputed.
    void RefreshClusterItem(ClusterItem *cluster);
    // The errors of the last calculation are to be shown.
    void ShowErrors();
    void CalculateStart();
    // A calculation ended, with its success.
    void CalculateFinish(bool ok);

    void StartProgress(const QString &caption, int maximum, bool cancellable);
    void ValueProgress(const QString &format, int value);
    void FinishProgress();

public slots:
    void onVornSettingsChanged(QString key, QVariant value);
    void onClusterNodeLocationChanged(QString uid, QPoint point, bool moving);
    void onLoadRangesStart();
    void onLoadRangesResponse(QString mac, QJsonObject report);
    void onLoadRangesFinish();
    void onCheck();
    void onUncheck();
    void onRotateClusterCounterclockwise();
    void onRotateClusterClockwise();
    void onHideCluster();
    void onDismissSelectedRanges();
    void onActionCommit();
    void onActionSave();
    void onActionSaveAs();
    void onActionShowGhosts(bool on);
    void onActionShowPotentials(bool on);
    void onActionPositions();
    void onActionPotential();
    void onActionRequestRanges();
    void onActionErrors(bool checked);
    void onActionHFlipCluster();
    void onActionVFlipCluster();
    void onActionReset();
    void onActionLockUnlock(bool checked);
    void onActionLock();
    void onActionUnlock();
    void onCancelProgress();

public:
    // What one estimation needs, built for a list of items and dropped after use: the targets
    // by MAC (estimated in that order), every anchor of their clusters by MAC, and each
    // target's ranges that are not dismissed, in tree order.
    struct EstimationContext
    {
        QMap<QString, ClusterItem *> targets;
        QHash<QString, ClusterItem *> clusterAnchors;
        QHash<QString, QList<ClusterItem *>> rangesOf;
    };

    // Test seams: hand the module a tree (root and every item below it) as if an area had
    // been opened; the previous tree is retired and the selection dropped.
    void setCurrentRoot(ClusterItem *root);
    void setCurrentAreaOffsets(int x, int y, int z);
    // Benchmark seam: the recalculation of a cluster without its estimate step.
    void setEstimatesEnabled(bool enabled) { m_estimatesEnabled = enabled; }

private:
    explicit WinLocModule(MainWindow *window);
    MainWindow *mainWindow() const;
    // The anchor items whose working data save() writes: the unused anchors under the root
    // and every cluster's anchors, in tree order.
    QList<ClusterItem *> anchorItems() const;
    // Announces one item and brings the commands in step.
    void announce(eNotify code, ClusterItem *item);
    // Where an anchor item stands for the bias of its ranges: its working position and height.
    struct EndPosition
    {
        double x = 0;
        double y = 0;
        double z = 0;
    };
    static EndPosition endPositionOf(const ClusterItem *anchor);
    // A measured range less the planned distance of its two ends.
    static double biasOf(double range, const EndPosition &a, const EndPosition &b);
    // calcRangeItem on ends whose positions are read already (both null: no bias); true when
    // the range has a bias afterwards, which then is in *bias.
    static bool combineRange(ClusterItem *range, const EndPosition *a, const EndPosition *b, bool updateDismissed,
                             double *bias);
    // Estimates where the anchors of the items (anchors, or whole clusters) stand, from the
    // ranges to their well-placed neighbours.
    void estimatePotentials(const QList<ClusterItem *> &items);
    void estimatePotentials(const EstimationContext &context);
    void stopRangesLoader();
    // Retired trees stay alive until nothing can point into them any more.
    void retireRoot();
    void freeRetiredRoots();

    static WinLocModule *m_pInstance;
    ClusterItem *m_rootItem = nullptr;
    SubLocation *m_currentArea = nullptr;
    int m_lastClusterId = 0;
    bool m_serverConnected = false;
    bool m_loadedFromFile = false;
    QList<ClusterItem *> m_selection;
    int m_areaOffsetX = 0;
    int m_areaOffsetY = 0;
    int m_areaOffsetZ = 0;
    QList<IProperties *> m_lastErrors;
    QMap<QString, QJsonObject> m_rangeReports;
    int m_responseCount = 0;
    NodeRangesLoader *m_rangesLoader = nullptr;
    // The collection as a running job: closing the project or the program stops it.
    std::unique_ptr<RunningJobs::Registration> m_rangesJob;
    WinLocCalculatorBase *m_calculator = nullptr;
    std::function<WinLocCalculatorBase *()> m_calculatorFactory;
    QList<ClusterItem *> m_retiredRoots;
    bool m_estimatesEnabled = true;
    // Where a report lands, looked up in constant time: each node's ranges (in tree order),
    // the cluster it is a member of, and each cluster's member addresses. Built when a report
    // first needs it and dropped whenever the tree is replaced.
    void indexRanges();
    bool m_rangeIndexValid = false;
    QHash<QString, QList<ClusterItem *>> m_rangesOfMac;
    QHash<QString, ClusterItem *> m_clusterOfMac;
    QHash<const ClusterItem *, QSet<QString>> m_addressesOfCluster;
};
