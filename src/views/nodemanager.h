#pragma once

#include "document/enotify.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

class Anchor;
class DataNode;
class Document;
class GraphicsScene;
class QAction;
class QWidget;
struct GraphicsSceneMap;

// The anchor operations of one floor-plan scene: cut, copy and paste through an anchor
// clipboard of its own (the system clipboard is not used), the lock action and the locking
// of anchors, and the blocking of anchors while an editor that must not move them is on.
// A child of the scene named "NodeManager" that follows the current document and filters
// the scene's key presses for Cut, Copy and Paste (passing every event on).
//
// deleteAnchors and unassociate are the one confirmation of deleting anchors and of closing
// node associations, shared with the anchor and node panels.
class NodeManager : public QObject
{
    Q_OBJECT
public:
    explicit NodeManager(GraphicsScene *scene);
    ~NodeManager() override;

    // Asks, refuses anchors of the saved sync configuration, then flags the anchors deleted
    // (closing their associations). True when they were removed.
    static bool deleteAnchors(QWidget *parent, const QList<Anchor *> &anchors);
    // Asks (refusing the autorun masters of location service 1), then closes the nodes'
    // associations. True when they were closed.
    static bool unassociate(QWidget *parent, const QList<DataNode *> &nodes);

    // Replaces the clipboard with copies of the anchors, in list order.
    void setPasteAnchors(QList<Anchor *> anchors);
    // The anchors' plan centre in whole millimetres; (0, 0) for none.
    QPoint anchorsCenter(const QList<Anchor *> &anchors) const;
    // Checked and enabled by the blocking and the selection's lock state.
    void updateLockAnchorsAction();
    // Blocks the anchors while the coverage editor, the diagram editor or the appending of
    // schedule connectors is on.
    void handleBlockAnchors();
    // Sets "locked" of every anchor whose lock differs, flagging it updated.
    void setAnchorsLocked(const QList<Anchor *> &anchors, bool locked);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // Asks the scene for a weak refresh (false).
    void RefreshScene(bool strong);

public slots:
    void onAnchorCut();
    void onAnchorCopy();
    // At the point the paste action carries ("point", set by the scene's context menu), else
    // one metre further in x and lower in y for every earlier paste into the area.
    void onAnchorPaste();
    void onCurrentDocumentChanged(Document *current, Document *previous);
    void onNotifyAnchorEvent(eNotify code, Anchor *anchor);
    // The action's data, when not empty, names the one anchor to lock or unlock.
    void onSetAnchorsLocked(bool checked);
    void onHandleBlockAnchors();

private:
    // Fills the clipboard from the selection; false (after a warning titled title) when
    // nothing is selected or, for a cut, when an anchor is in the sync configuration.
    bool takeSelection(const QString &title, bool cut);
    void clearClipboard();
    // Without a dialog parent nothing is shown.
    void warn(const QString &title, const QString &text) const;

    QWidget *m_dialogParent = nullptr;
    const GraphicsSceneMap *m_map = nullptr;
    QList<Anchor *> m_clipboard;
    // Pastes into each area (by uid) since the clipboard was filled.
    QHash<QString, int> m_pasteCounts;
    bool m_cut = false;
    // The current place was an area when the clipboard was filled.
    bool m_area = true;
    QAction *m_lockAction = nullptr;
    bool m_blocked = false;
};
