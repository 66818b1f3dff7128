#pragma once

#include <QDialog>
#include <QHash>
#include <QVariant>

namespace Ui {
class ImportAssociationDialog;
}

// Asks what to do with an imported MAC address whose radio node is already associated with
// another object: keep that association (1), move it to the imported object (2; in a node
// import: close it and change the node's type), or do that and delete the object that held
// it (3). The choice last accepted is offered again by the next question of the run of the
// program, whatever the kind of import.
class ImportAssociationDialog : public QDialog
{
    Q_OBJECT
public:
    enum eImportType { ImportAnchors = 0, ImportTrackables = 1, ImportNodes = 2 };

    // row: the row number the job reports; record: the row's values ("mac_address", "name").
    ImportAssociationDialog(QWidget *parent, eImportType type, int row, const QHash<QString, QVariant> &record);
    ~ImportAssociationDialog() override;

    // 1 keep, 2 move, 3 move and delete, as chosen.
    int getResult() const;

public slots:
    // Remembers the choice for the next question.
    void accept() override;

private slots:
    void on_rb_keep_clicked();
    void on_rb_move_clicked();

private:
    void setTexts();

    Ui::ImportAssociationDialog *ui;
    eImportType m_type;
    int m_row;
    QHash<QString, QVariant> m_record;

    static bool m_bKeep;
    static bool m_bDelete;
};
