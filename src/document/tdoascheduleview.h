#pragma once

#include "document/enotify.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

class DataNode;
class NodesModel;
class TDOASchedule;
class TDOAScheduleItem;

// The connectors that the schedule panels and the floor plan show, and which of them
// actually run on the nodes. The view is the ordered list itself; readers iterate it.
//
// Depending on the mode it holds the planned schedule's items (never copied), items built
// from the schedule parameter that every anchor reports, both (planned items marked with
// the live entry that matches them, plus live items that match none), or items built from
// sniffed TDOA frames.
//
// Two properties on the items belong to the view: "item_kind" (bit 0 planned, bit 1 seen
// on the nodes or by the sniffer) and "alive" (the live values that last matched). Items
// the view creates itself have no parent and are owned by the view; planned items belong
// to their schedule.
class TDOAScheduleView : public QObject, public QList<TDOAScheduleItem *>
{
    Q_OBJECT
public:
    enum eMode {
        Planned = 1,
        Live = 2,
        Compare = 3,
        Sniffer = 4
    };

    TDOAScheduleView(QObject *parent, NodesModel *nodesModel);
    ~TDOAScheduleView() override;

    void setMode(int mode) { m_mode = mode; }
    int getMode() const { return m_mode; }
    // The TDOA version decides the name and the format of the anchors' schedule parameter.
    void setVersion(int version) { m_version = version; }
    int getVersion() const { return m_version; }

    // Rebuilds the content for the current mode; schedule may be null.
    void refresh(TDOASchedule *schedule);
    // Empties the view, destroying the items it created (planned items stay with their
    // schedule). Destroyed items also leave the selection.
    void clear();
    // Follows the nodes' parameter reports (queued) or stops following them.
    void setParametersConnection(bool connected);
    void updatePlanSchedule(TDOASchedule *schedule);
    void updateAliveSchedule();

    QList<TDOAScheduleItem *> getSelectedItems() const { return m_selection; }
    void selectItems(const QList<TDOAScheduleItem *> &items);

    // Shows a new planned connector.
    void insertItem(TDOAScheduleItem *item);
    // Takes the item out of the view and the selection and destroys it; the caller hands
    // the item over, whether the view held it or not.
    void removeItem(TDOAScheduleItem *item);

    // Forgets the items of a schedule that is about to be destroyed: they leave the list
    // and the selection (a selection change is announced).
    void forgetSchedule(const TDOASchedule *schedule);

    // One captured TDOA frame from the radio sniffer.
    void handleSnifferItem(const QVariantMap &record);
    TDOAScheduleItem *searchSnifferItem(const QVariantMap &record) const;
    void updateSnifferItem(TDOAScheduleItem *item, const QVariantMap &record);
    TDOAScheduleItem *insertSnifferItem(const QVariantMap &record);

    // The live properties of one entry of an anchor's schedule parameter.
    QVariantMap object2map(const QJsonObject &entry, const QString &anchorUid, const QString &nodeMac) const;
    // The first map matching the item's source, destination, slot number and section; -1 if none.
    int findAliveProps(const TDOAScheduleItem *item, const QList<QVariantMap> &maps) const;
    // The item that a reported entry stands for; -1 if none.
    int findAliveProps(const QList<TDOAScheduleItem *> &items, const QVariantMap &map) const;
    TDOAScheduleItem *takeItemByAliveProps(QList<TDOAScheduleItem *> &items, const QVariantMap &map) const;
    void appendAliveProps(TDOAScheduleItem *item, const QVariantMap &map);
    TDOAScheduleItem *insertAliveProps(const QVariantMap &map);
    void removeAliveProps(TDOAScheduleItem *item);
    QList<TDOAScheduleItem *> getItemsBySource(const QString &key, const QString &value) const;

    // The name of the schedule parameter for the current version.
    QString parameterName() const;

    // What a shown item and a reported entry are matched on: source and destination uids,
    // slot number and section.
    struct MatchKey;

signals:
    void NotifyScheduleItemEvent(eNotify code, TDOAScheduleItem *item);

public slots:
    void onParameterReceived(DataNode *node, QString name, QJsonValue value, bool changed);

private:
    // object2map that also gives the entry's match key, read as it is stored in the map.
    QVariantMap object2map(const QJsonObject &entry, const QString &anchorUid, const QString &nodeMac,
                           MatchKey *key) const;
    // The entries of a reported parameter value that describe connectors of which the
    // reporting anchor is the source.
    QList<QJsonObject> sourceEntries(const QJsonValue &value) const;
    bool isSourceEntry(const QJsonObject &entry) const;
    // Marks the shown items with the entries every anchor reports and adds those that match
    // none. With plannedUnmarked the shown items are planned ones whose marks are not reset
    // yet: the match sets them once rather than after a reset.
    void matchAliveSchedule(bool plannedUnmarked);
    void destroyOwnItems(bool notify);

    int m_mode = Planned;
    int m_version = 1;
    NodesModel *m_nodesModel = nullptr;
    QList<TDOAScheduleItem *> m_selection;
    // The items this view destroys on clear: those it created and those handed to it
    // without a schedule.
    QSet<TDOAScheduleItem *> m_ownItems;
};
