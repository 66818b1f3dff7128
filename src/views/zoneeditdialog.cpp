#include "views/zoneeditdialog.h"

ZoneEditDialog::ZoneEditDialog(QWidget *parent, Document *document, Zone *zone)
    : QDialog(parent)
    , m_document(document)
    , m_zone(zone)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}
