#include "ota/otawindow.h"

OTAWindow::OTAWindow(QWidget *parent)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(tr("Firmware Update"));
}

OTAWindow::~OTAWindow() = default;

bool OTAWindow::confirmCloseDocument()
{
    if (m_autoUpdateRunning)
        return false;
    close();
    return true;
}
