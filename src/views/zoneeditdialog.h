#pragma once

#include <QDialog>

class Document;
class Zone;

// The properties of one zone. The dialog only writes the edited values into the zone;
// the caller announces an accepted edit to the zone model.
class ZoneEditDialog : public QDialog
{
    Q_OBJECT
public:
    ZoneEditDialog(QWidget *parent, Document *document, Zone *zone);

    Zone *getZone() const { return m_zone; }

private:
    Document *m_document = nullptr;
    Zone *m_zone = nullptr;
};
