#include "importexport/modelreport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QMenu>

QString ModelReport::m_dir;

ModelReport::ModelReport(QAbstractItemView *view, const QString &reportName)
    : QObject(view)
    , m_reportName(reportName)
{
    initActions(view);
}

void ModelReport::initActions(QAbstractItemView *view)
{
    m_copyAction = new QAction(tr("Copy to Clipboard"), this);
    m_copyAction->setShortcut(QKeySequence(Qt::Key_F4));
    m_copyAction->setShortcutContext(Qt::WidgetShortcut);
    m_copyAction->setObjectName(QStringLiteral("action_copy_to_clipboard"));
    connect(m_copyAction, &QAction::triggered, this, &ModelReport::onCopy);
    view->addAction(m_copyAction);

    // A child of the view: it may outlive this object as long as the view does.
    m_exportAction = new QAction(tr("Export All as CSV"), view);
    m_exportAction->setShortcut(QKeySequence(Qt::Key_F7));
    m_exportAction->setShortcutContext(Qt::WidgetShortcut);
    m_exportAction->setObjectName(QStringLiteral("action_export_into_csv"));
    connect(m_exportAction, &QAction::triggered, this, &ModelReport::onExport);
    view->addAction(m_exportAction);
}

void ModelReport::SetDir(const QString &dir)
{
    m_dir = dir;
}

QString ModelReport::GetDir()
{
    return m_dir;
}

QAction *ModelReport::addActionInMenu(QMenu *menu, QWidget *widget, const QString &objectName)
{
    if (!menu || !widget)
        return nullptr;
    const QList<QAction *> actions = widget->actions();
    for (QAction *action : actions) {
        if (action->objectName() == objectName) {
            menu->addAction(action);
            return action;
        }
    }
    return nullptr;
}

void ModelReport::onCopy()
{
}

void ModelReport::onExport()
{
}
