/*
 * Helpers for tests of the coverage model: a log that turns the model's signals into lists a test
 * can compare, and builders for layers, point lists and sorted uids. The log holds what arrived
 * since its construction or the last clear(), and codes() reduces the events to their numbers. The
 * layer builders finish a layer's type, area, points and flags before it goes into the model.
 */
#include "support/coveragetesting.h"

#include <QJsonObject>

CoverageEventLog::CoverageEventLog(CoverageModel *model)
{
    connect(model, &CoverageModel::NotifyCoverageEvent, this,
            [this](QObject *sender, eNotify code, CoverageLayer *layer) {
                // The code is kept as an int, so a test can compare the sequence with plain
                // numbers. The layer is a bare pointer: an entry does not keep its layer alive.
                events.append({sender, int(code), layer});
            });
    connect(model, &IModel::EntityChanged, this, [this](const QString &name) { entities.append(name); });
}

QList<int> CoverageEventLog::codes() const
{
    QList<int> list;
    for (const CoverageEvent &e : events)
        list.append(e.code);
    return list;
}

void CoverageEventLog::clear()
{
    events.clear();
    entities.clear();
}

CoverageLayer *makeCoverageLayer(const QString &type, const QList<QPoint> &points, const QString &areaUid,
                                 bool exclusion)
{
    auto *layer = new CoverageLayer(nullptr);
    layer->insert(QStringLiteral("type"), type);
    layer->insert(QStringLiteral("sublocation_uid"), areaUid);
    if (exclusion)
        layer->setExclusion(true);
    layer->setPositions(points);
    return layer;
}

QList<QPoint> squareAt(int x, int y, int side)
{
    // With (10, 20) and side 5 the corners are (10, 20), (15, 20), (15, 25) and (10, 25). The
    // first corner is not repeated to close the shape.
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

void insertLayersInEveryDrawingState(CoverageModel *model, const QString &areaUid)
{
    struct State
    {
        const char *uid;
        const char *type;
        QList<QPoint> points;
        bool inProcess;
    };
    const QList<State> states = {
        {"started-polygon", "2D", {{100, 100}}, true},
        {"started-ribbon", "1D", {}, true},
        {"started-circle", "0D", {}, true},
        {"kept-polygon-being-drawn", "2D", {{0, 0}, {500, 0}, {500, 500}}, true},
        {"kept-circle-being-placed", "0D", {{300, 300}}, true},
        {"kept-circle", "0D", {{300, 300}}, false},
        {"kept-polygon", "2D", squareAt(0, 0, 1000), false},
    };
    for (const State &state : states) {
        CoverageLayer *layer = makeCoverageLayer(QString::fromLatin1(state.type), state.points, areaUid);
        layer->insert(QStringLiteral("uid"), QString::fromLatin1(state.uid));
        layer->setInProcessFlag(state.inProcess);
        model->insertLayer(nullptr, layer, true);
    }
}

QStringList layerUids(const QJsonArray &layers)
{
    QStringList uids;
    for (const QJsonValue &layer : layers)
        uids.append(layer.toObject().value(QStringLiteral("uid")).toString());
    // Sorted, so that an expected list does not depend on the order in which the layers were
    // written. A layer without a uid contributes an empty string.
    uids.sort();
    return uids;
}
