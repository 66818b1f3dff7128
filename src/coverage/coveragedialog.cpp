#include "coverage/coveragedialog.h"

CoverageDialog::CoverageDialog(QWidget *parent)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

CoverageDialog::~CoverageDialog() = default;
