#include "support/itdiagramtesting.h"

ITDiagramItem *makeDevice(const QString &type, const QString &uid, int x, int y, int z, const QString &name)
{
    auto *item = new ITDiagramItem;
    item->setUID(uid);
    item->setType(type);
    item->setAreaUID(QStringLiteral("A"));
    item->setObjectPosition(x, y, z);
    if (!name.isEmpty())
        item->setName(name);
    return item;
}

ITDiagramItem *makeCable(const QString &uid, const ITDiagram::LinkPoint &from, const ITDiagram::LinkPoint &to,
                         const QList<ITDiagram::Position> &vertices)
{
    auto *cable = new ITDiagramItem;
    cable->setUID(uid);
    cable->setType(ITDiagramItem::Cable);
    cable->setAreaUID(QStringLiteral("A"));
    cable->setLinkPoint1(from);
    cable->setLinkPoint2(to);
    cable->setLinkVertices(vertices);
    return cable;
}

DiagramEventLog::DiagramEventLog(ITDiagramModel *model)
{
    connect(model, &ITDiagramModel::NotifyITDiagramEvent, this,
            [this](QObject *sender, eNotify code, ITDiagramItem *item) { events.append({sender, int(code), item}); });
    connect(model, &IModel::EntityChanged, this, [this](const QString &name) { entities.append(name); });
}

QList<int> DiagramEventLog::codes() const
{
    QList<int> list;
    for (const DiagramEvent &e : events)
        list.append(e.code);
    return list;
}
