/*
 * Turns a question about an already associated MAC address into one of three numbers. The
 * constructor fills the texts from the row's record and from what the current document's model
 * says about the node, then sets the buttons from two static flags. Those flags are written back
 * in accept() alone, so a question that is cancelled leaves the remembered choice as it was. The
 * caller reads the answer from the widgets, through getResult(), while the dialog still exists.
 */
#include "importexport/importassociationdialog.h"

#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "importexport/importthread.h"

#include "ui_importassociationdialog.h"

namespace {

const QString kName = QStringLiteral("name");
const QString kMac = QStringLiteral("mac_address");

// The node type of the objects a node can be associated with.
const QString kAnchorNodeType = QStringLiteral("WIN");
const QString kTrackableNodeType = QStringLiteral("TO");

} // namespace

// Shared by all dialogs and kept in memory only: the first question of a run offers to keep the
// association, with the deletion not ticked.
bool ImportAssociationDialog::m_bKeep = true;
bool ImportAssociationDialog::m_bDelete = false;

ImportAssociationDialog::ImportAssociationDialog(QWidget *parent, eImportType type, int row,
                                                 const QHash<QString, QVariant> &record)
    : QDialog(parent)
    , ui(new Ui::ImportAssociationDialog)
    , m_type(type)
    , m_row(row)
    , m_record(record)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setTexts();
    ui->rb_keep->setChecked(m_bKeep);
    ui->rb_move->setChecked(!m_bKeep);
    ui->cb_delete->setChecked(m_bDelete);
    // Set by hand, since setChecked() emits no clicked() and so the two click slots do not run for
    // the restored choice.
    ui->cb_delete->setEnabled(!m_bKeep);
}

ImportAssociationDialog::~ImportAssociationDialog()
{
    delete ui;
}

void ImportAssociationDialog::setTexts()
{
    const QString mac = m_record.value(kMac).toString();
    const QString newName = m_record.value(kName).toString();

    // The object that holds the node now, as the model has it while the job waits for the
    // answer (in a node import the node still has its old type).
    QString heldKind;
    QString heldName;
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    // Without a document, or when no node has this address, the kind and the name stay empty and
    // the texts show empty places for them.
    const DataNode *node = document ? ImportThread::findNodeByAnyMac(document->getNodesModel(), mac) : nullptr;
    if (node) {
        const QString nodeType = node->getType();
        if (nodeType == kAnchorNodeType)
            heldKind = tr("anchor");
        else if (nodeType == kTrackableNodeType)
            heldKind = tr("trackable");
        // The node's parent in the model is the object that holds it. Its name is read only for
        // the two known types; a node of another type is shown without a holder.
        if (!heldKind.isEmpty() && node->parent())
            heldName = node->parent()->value(kName).toString();
    }

    // Each text is filled in one pass, so a name from the file that holds "%3" shows as written.
    if (m_type == ImportNodes) {
        setWindowTitle(tr("Importing") + QLatin1Char(' ') + tr("Nodes"));
        ui->label->setText(tr("The MAC address %1 of the item \"%2\" in row %3 of the CSV is already associated "
                              "with the %4 \"%5\". Changing the node type will remove this association:")
                                   .arg(mac, newName, QString::number(m_row), heldKind, heldName));
        ui->rb_keep->setText(tr("Keep the current type and maintain the association"));
        ui->rb_move->setText(tr("Remove the association and change the type"));
    } else {
        const bool anchors = m_type == ImportAnchors;
        const QString newKind = anchors ? tr("anchor") : tr("trackable");
        setWindowTitle(tr("Importing") + QLatin1Char(' ') + (anchors ? tr("Anchors") : tr("Trackables")));
        ui->label->setText(tr("The MAC address %1 of the item \"%2\" in row %3 of the CSV is already associated "
                              "with the existing %4 \"%5\":")
                                   .arg(mac, newName, QString::number(m_row), heldKind, heldName));
        ui->rb_keep->setText(tr("Keep the association with the existing %1 \"%2\"").arg(heldKind, heldName));
        ui->rb_move->setText(tr("Move the association to the new %1 \"%2\"").arg(newKind, newName));
    }
    ui->cb_delete->setText(tr("Delete the existing %1").arg(heldKind));
}

// The tick for the deletion counts only when the association is not kept, as the disabled box can
// still be ticked: keep with a tick gives 1, move without it 2, move with it 3.
int ImportAssociationDialog::getResult() const
{
    if (ui->rb_keep->isChecked())
        return 1;
    return ui->cb_delete->isChecked() ? 3 : 2;
}

void ImportAssociationDialog::accept()
{
    // Both flags are stored whatever was chosen, so a tick made before going back to "keep"
    // returns with the next question.
    m_bKeep = ui->rb_keep->isChecked();
    m_bDelete = ui->cb_delete->isChecked();
    QDialog::accept();
}

void ImportAssociationDialog::on_rb_keep_clicked()
{
    // The tick itself stays, so that going back to "move" finds it again; getResult() passes over
    // it meanwhile.
    ui->cb_delete->setEnabled(false);
}

void ImportAssociationDialog::on_rb_move_clicked()
{
    ui->cb_delete->setEnabled(true);
}
