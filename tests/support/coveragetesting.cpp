#include "support/coveragetesting.h"

CoverageEventLog::CoverageEventLog(CoverageModel *model)
{
    connect(model, &CoverageModel::NotifyCoverageEvent, this,
            [this](QObject *sender, eNotify code, CoverageLayer *layer) {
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
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}
