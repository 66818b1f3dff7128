#include "sync/neighborsdatadialog.h"

NeighborsDataDialog::NeighborsDataDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

NeighborsDataDialog::~NeighborsDataDialog() = default;

int NeighborsDataDialog::exec()
{
    // No download is made yet: the caller's calculation goes on with the stored data.
    return QDialog::Accepted;
}
