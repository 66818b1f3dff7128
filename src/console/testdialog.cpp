#include "console/testdialog.h"

TestDialog::TestDialog(QWidget *parent, Document *document)
    : QDialog(parent)
    , m_document(document)
{
    setModal(true);
    setWindowTitle(tr("Testing"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                                     | Qt::WindowContextHelpButtonHint | Qt::WindowSystemMenuHint));
}

TestDialog::~TestDialog() = default;
