#pragma once

#include <QDialog>

class Document;
class Zone;

namespace Ui {
class ZoneEditDialog;
}

// The properties of one zone: name, type, severity level, active state and, for keep-in
// and keep-out zones, whether trackables are kept by the zone or allowed across it. OK
// writes the values into the zone's bag; announcing the change to the zone model is the
// caller's job. The dialog owns neither the document nor the zone.
class ZoneEditDialog : public QDialog
{
    Q_OBJECT
public:
    ZoneEditDialog(QWidget *parent, Document *document, Zone *zone);
    ~ZoneEditDialog() override;

    Zone *getZone() const { return m_zone; }

    // Chooses the radio buttons from the zone's stored "default_allowed" for a type key.
    void setAllowedValue(const QString &type);

private slots:
    void on_field_type_currentIndexChanged(int index);
    void on_okButton_clicked();

private:
    QString selectedType() const;

    Ui::ZoneEditDialog *ui;
    Document *m_document = nullptr;
    Zone *m_zone = nullptr;
};
