#pragma once

#include "sync/anchor.h"
#include "sync/syncslot.h"

#include <QAtomicInteger>
#include <QByteArray>
#include <QJsonDocument>
#include <QMap>
#include <QObject>
#include <QSet>

namespace sync {

class Logger;

// Proposes a sync tree per area from the anchors' neighbour lists and their nodes' router
// flags: a master, distributors with beacon slots, and clients. Areas go in uid order, the
// anchors of a table in node id order; ties take the lowest node id.
class Algorithm : public QObject
{
    Q_OBJECT
public:
    using Table = QMap<quint32, Anchor>;
    using SlotMap = QMap<quint32, SyncSlot>;

    Algorithm(const QJsonDocument &neighbors, const QJsonDocument &parameters, Logger &logger,
              QAtomicInteger<bool> &terminate, QObject *parent = nullptr);

    void calc();
    // {"slots": [{"addr", "uid", "slot", "master"}, ...]} for every anchor with a slot.
    QJsonDocument getResult() const;

    // Log writers, public for their format's sake.
    void print_anchors(const Table &table, bool lqi, bool summ, bool initial, bool hop);
    void printC1C2(const QList<quint32> &c1, const QList<quint32> &c2);

signals:
    void Progress(uint percent);

private:
    struct Record
    {
        QByteArray mac;
        QByteArray area;
        quint32 nodeId = 0;
        QMap<quint32, quint32> neighbors;
    };
    struct Area
    {
        Table table;
        SlotMap slotMap;
    };

    void GetAnchorsWithNeighbors(const QJsonDocument &document);
    void GetRouters(const QJsonDocument &document);
    QMap<QByteArray, Area> ConstructInputData() const;
    void calc_sync(Table &table, SlotMap &slotMap);
    void form_sync_estimation_table(Table &table);
    void remove_single_anchors(Table &table, SlotMap &slotMap);
    Table::iterator anchor_with_maximum_nonzero_summ(Table &table, bool router);
    Table::iterator sync_client_with_maximum_nonzero_summ(Table &table, bool router);
    Table::iterator remove_anchor_from_table(Table &table, Table::iterator row);
    void dijkstras_algorithm(Table &table);
    void progress_checkpoint();
    bool terminated() const { return m_terminate.loadAcquire(); }
    static void complete(Table &table);

    QAtomicInteger<bool> &m_terminate;
    QMap<QByteArray, Record> m_records;
    QMap<QByteArray, bool> m_routers;
    QMap<QByteArray, Area> m_areas;
    Logger &m_logger;
    double progress = 0;
    double progress_step = 0;
};

}
