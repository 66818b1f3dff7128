#pragma once

#include "document/enotify.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QVariant>

class ClusterItem;
class MainWindow;
class QMenu;
class QWidget;

// The controller of the WIN self-localisation mode, in which the anchors of one area are
// positioned from ranges measured between their radio nodes. One instance per process,
// owned by the main window that created it.
class WinLocModule : public QObject
{
    Q_OBJECT
public:
    // Creates the module for the window, replacing an earlier one.
    static void InitInstance(MainWindow *window);
    // Null until a main window has created the module, and again once that window is gone.
    static WinLocModule *GetInstance();

    ~WinLocModule() override;

    // The mode's life, as the main window drives it: pre_open, then open, and post_open once
    // both agreed; confirmCommitExit, then close, to leave. open and confirmCommitExit
    // answer false when the mode must not open or must stay; confirmCommitExit asks whether
    // to exit without saving while something is unsaved. close forgets the open area.
    static bool pre_open();
    bool open();
    void post_open();
    bool confirmCommitExit(QWidget *parent);
    void close();
    // Forgets everything of the mode: progress, loaders, open area, selection and errors.
    void clear();
    // True when an anchor of the open area has a position that is not saved yet.
    bool hasChanged() const;
    // Connects (or disconnects) the window's "action_winloc_" commands and the progress
    // signals to the status bar; repeated calls connect once.
    void setConnection(bool connected, MainWindow *window);
    // Adds the self-localisation entries to the canvas's context menu.
    void initContextMenu(QMenu *menu);
    // The open area's offsets (millimetres).
    int getCurrentAreaOffsetX() const { return m_areaOffsetX; }
    int getCurrentAreaOffsetY() const { return m_areaOffsetY; }
    int getCurrentAreaOffsetZ() const { return m_areaOffsetZ; }

    // The root of the open area's tree; null while the mode is closed.
    ClusterItem *getCurrentRoot() const { return m_rootItem; }
    // The first item under the current root that carries the uid ("item_uid"); null for none.
    ClusterItem *findItemByUID(const QString &uid) const;
    // Appends every item under the current root that carries the uid ("item_uid").
    void findItemsByUID(const QString &uid, QList<ClusterItem *> &found) const;
    // The first item below root whose "item_id" is id, depth first; null for none.
    ClusterItem *findItemByID(int id, const ClusterItem *root) const;
    // The ranges between two MACs in either order (compared in upper case); with
    // includeHidden also those of hidden clusters.
    QList<ClusterItem *> getRangesByNodes(const QString &mac1, const QString &mac2, bool includeHidden) const;
    // The bounding rectangle (model millimetres) of the positions ("x1", "y1" and "x2", "y2")
    // of every anchor under the root; empty while no area is open.
    QRectF getItemsBoundRect() const;
    QList<ClusterItem *> getSelection() const { return m_selection; }
    // Replaces the selection when it differs and announces it (code Select with the first
    // selected item, or null).
    void setSelection(QObject *sender, const QList<ClusterItem *> &items);
    // Recalculates every cluster under the root and announces the results.
    void updateClusterItems(bool notify);

    // Test seams: make open or confirmCommitExit refuse, as the user's answers can.
    void setOpenRefusedForTests(bool refused) { m_openRefused = refused; }
    void setExitRefusedForTests(bool refused) { m_exitRefused = refused; }

signals:
    // The tree or the selection changed; a view that made the change passes itself as sender
    // and ignores announcements that carry itself.
    void NotifyClustersEvent(QObject *sender, eNotify code, ClusterItem *item);
    // A cluster was recomputed.
    void RefreshClusterItem(ClusterItem *cluster);
    // A calculation ended, with its success.
    void CalculateFinish(bool ok);

    void StartProgress(const QString &caption, int maximum, bool cancellable);
    void ValueProgress(const QString &format, int value);
    void FinishProgress();

public slots:
    void onVornSettingsChanged(QString key, QVariant value);
    void onActionCommit();
    void onActionSave();
    void onActionSaveAs();
    void onActionShowGhosts(bool on);
    void onActionShowPotentials(bool on);
    void onCancelProgress();

public:
    // What the self-localisation calculation fills in, set directly until it exists: the
    // module takes the tree (root and every item below it) and deletes the previous one;
    // the selection is dropped.
    void setCurrentRoot(ClusterItem *root);
    void setCurrentAreaOffsets(int x, int y, int z);
    void setChanged(bool changed) { m_changed = changed; }

private:
    explicit WinLocModule(MainWindow *window);

    static WinLocModule *m_pInstance;
    ClusterItem *m_rootItem = nullptr;
    QList<ClusterItem *> m_selection;
    bool m_openRefused = false;
    bool m_exitRefused = false;
    int m_areaOffsetX = 0;
    int m_areaOffsetY = 0;
    int m_areaOffsetZ = 0;
    bool m_changed = false;
};
