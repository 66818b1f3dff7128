#include "coverage/coveragemanager.h"

#include "app/actionmanager.h"
#include "document/document.h"
#include "document/documentsmanager.h"

#include <QAction>
#include <QGraphicsScene>

namespace {

bool isActionOn(const char *name)
{
    const QAction *action = ActionManager::getInstance()->findAction(QString::fromLatin1(name));
    return action && action->isChecked();
}

} // namespace

CoverageManager::CoverageManager(QGraphicsScene *scene, GraphicsSceneMap *map)
    : QObject(scene)
    , m_scene(scene)
    , m_map(map)
{
    setObjectName(QStringLiteral("CoverageManager"));
    connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
            &CoverageManager::onCurrentDocumentChanged);
}

bool CoverageManager::eventFilter(QObject *watched, QEvent *event)
{
    m_calls.append(QStringLiteral("eventFilter"));
    return QObject::eventFilter(watched, event);
}

QRect CoverageManager::getBoundRect()
{
    m_calls.append(QStringLiteral("getBoundRect"));
    return QRect();
}

int CoverageManager::getMode()
{
    if (isActionOn("action_edit_coverage"))
        return 2;
    return isActionOn("action_show_coverage") ? 1 : 0;
}

QPixmap CoverageManager::getPixmap()
{
    m_calls.append(QStringLiteral("getPixmap"));
    return QPixmap();
}

QPointF CoverageManager::getPixmapPos()
{
    m_calls.append(QStringLiteral("getPixmapPos"));
    return QPointF();
}

bool CoverageManager::initContextMenu(QMenu *, const QPointF &, const QList<QGraphicsItem *> &,
                                      const QList<QGraphicsItem *> &)
{
    m_calls.append(QStringLiteral("initContextMenu"));
    return m_takesContextMenu;
}

void CoverageManager::refresh(bool strong)
{
    m_calls.append(strong ? QStringLiteral("refresh(true)") : QStringLiteral("refresh(false)"));
}

void CoverageManager::setFoorPlan(FloorPlan *plan)
{
    m_calls.append(plan ? QStringLiteral("setFoorPlan(plan)") : QStringLiteral("setFoorPlan(null)"));
}

void CoverageManager::updateEditAction(FloorPlan *plan)
{
    m_calls.append(plan ? QStringLiteral("updateEditAction(plan)") : QStringLiteral("updateEditAction(null)"));
}

void CoverageManager::onCurrentDocumentChanged(Document *, Document *)
{
    m_calls.append(QStringLiteral("onCurrentDocumentChanged"));
}
