#pragma once

#include <QObject>

// The bill-of-materials reports behind the commands "action_analytics_report" and
// "action_analytics_export". One instance serves the whole run; the main window creates it.
class AnalyticsManager : public QObject
{
    Q_OBJECT
public:
    AnalyticsManager();

    // Connects the two report commands once they are registered.
    void initial();

    // The single instance; null until the main window has created it.
    static AnalyticsManager *m_pManager;

public slots:
    void onReport();
    void onExport();

private:
    int m_reportType = 0;
};
