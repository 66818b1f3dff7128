/*
 * Keeps the chosen report type only in the form's buttons, so getResult() must be read before the
 * dialog is destroyed.
 */
#include "importexport/analyticsdialog.h"

#include "ui_analyticsdialog.h"

AnalyticsDialog::AnalyticsDialog(QWidget *parent, Analytics::eAnalyticsWay way)
    : QDialog(parent)
    , m_way(way)
    , ui(new Ui::AnalyticsDialog)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->setupUi(this);
    setWindowTitle(m_way == Analytics::eView ? tr("View BOM") : tr("Export BOM"));
}

AnalyticsDialog::~AnalyticsDialog()
{
    delete ui;
}

int AnalyticsDialog::getResult() const
{
    // Anything but rb_bom checked counts as 1.
    return ui->rb_bom->isChecked() ? 0 : 1;
}
