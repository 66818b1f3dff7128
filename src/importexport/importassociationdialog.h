#pragma once

#include <QDialog>
#include <QHash>
#include <QVariant>

// Asks what to do with an imported MAC address whose radio node is already associated with
// another object: keep that association (1), move it to the imported object (2), or move it
// and delete the object that held it (3).
//
// Only what the panels need is here yet: the dialog offers OK and Cancel and its answer is
// always "keep".
class ImportAssociationDialog : public QDialog
{
    Q_OBJECT
public:
    enum eImportType { ImportAnchors = 0, ImportTrackables = 1, ImportNodes = 2 };

    ImportAssociationDialog(QWidget *parent, eImportType type, int row, const QHash<QString, QVariant> &record);

    int getResult() const;

private:
    eImportType m_type;
    int m_row;
    QHash<QString, QVariant> m_record;
};
