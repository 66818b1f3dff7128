#include "importexport/analyticsmanager.h"

#include "app/actionmanager.h"

#include <QAction>

AnalyticsManager *AnalyticsManager::m_pManager = nullptr;

AnalyticsManager::AnalyticsManager()
{
    initial();
}

void AnalyticsManager::initial()
{
    ActionManager *actions = ActionManager::getInstance();
    if (QAction *report = actions->findAction(QStringLiteral("action_analytics_report")))
        connect(report, &QAction::triggered, this, &AnalyticsManager::onReport, Qt::UniqueConnection);
    if (QAction *exportAction = actions->findAction(QStringLiteral("action_analytics_export")))
        connect(exportAction, &QAction::triggered, this, &AnalyticsManager::onExport, Qt::UniqueConnection);
}

void AnalyticsManager::onReport()
{
}

void AnalyticsManager::onExport()
{
}
