#pragma once

#include <QDialog>

namespace Ui {
class AnalyticsDialog;
}

namespace Analytics {
// What the report-type question is asked for.
enum eAnalyticsWay { eView = 0, eExport = 1 };
}

// Asks which bill of materials to view or export: 0 the anchor BOM, 1 the IT network BOM.
class AnalyticsDialog : public QDialog
{
    Q_OBJECT
public:
    AnalyticsDialog(QWidget *parent, Analytics::eAnalyticsWay way);
    ~AnalyticsDialog() override;

    int getResult() const;

private:
    Analytics::eAnalyticsWay m_way;
    Ui::AnalyticsDialog *ui;
};
