#include "itdiagram/itdiagrammanager.h"

#include "document/document.h"
#include "document/documentsmanager.h"

#include <QGraphicsScene>

ITDiagramManager::ITDiagramManager(QGraphicsScene *scene, GraphicsSceneMap *map)
    : QObject(scene)
    , m_scene(scene)
    , m_map(map)
{
    setObjectName(QStringLiteral("ITDiagramManager"));
    connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
            &ITDiagramManager::onCurrentDocumentChanged);
}

bool ITDiagramManager::eventFilter(QObject *watched, QEvent *event)
{
    m_calls.append(QStringLiteral("eventFilter"));
    return QObject::eventFilter(watched, event);
}

bool ITDiagramManager::initContextMenu(QMenu *, const QPointF &, const QList<QGraphicsItem *> &,
                                       const QList<QGraphicsItem *> &)
{
    m_calls.append(QStringLiteral("initContextMenu"));
    return m_takesContextMenu;
}

void ITDiagramManager::refresh(bool strong)
{
    m_calls.append(strong ? QStringLiteral("refresh(true)") : QStringLiteral("refresh(false)"));
}

void ITDiagramManager::setFoorPlan(FloorPlan *plan)
{
    m_calls.append(plan ? QStringLiteral("setFoorPlan(plan)") : QStringLiteral("setFoorPlan(null)"));
}

void ITDiagramManager::updateEditAction(FloorPlan *plan)
{
    m_calls.append(plan ? QStringLiteral("updateEditAction(plan)") : QStringLiteral("updateEditAction(null)"));
}

void ITDiagramManager::onCurrentDocumentChanged(Document *, Document *)
{
    m_calls.append(QStringLiteral("onCurrentDocumentChanged"));
}
