#include "itdiagram/itdiagramverifydialog.h"

ITDiagramVerifyDialog::ITDiagramVerifyDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(tr("Verify IT Network"));
}

ITDiagramVerifyDialog::~ITDiagramVerifyDialog() = default;
