/*
 * Fills a form from one anchor and writes it back on OK, turning stored millimetres into metres
 * relative to the area and back again. The constructor loads the widgets and keeps the offsets it
 * subtracted, so that accept() adds the same ones. accept() runs both checks before it writes
 * anything, then stores the fields, and handles the radio node last, when a new anchor is already
 * in the nodes model. Without a document or an anchor the form stays unfilled and OK ends like
 * Cancel.
 */
#include "views/anchoreditdialog.h"

#include "ui_anchoreditdialog.h"

#include "common/promptservice.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/sublocation.h"
#include "document/uniquename.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kName = QStringLiteral("name");
const QString kType = QStringLiteral("type");
const QString kLocked = QStringLiteral("locked");
const QString kLocX = QStringLiteral("loc_x");
const QString kLocY = QStringLiteral("loc_y");
const QString kLocZ = QStringLiteral("loc_z");
const QString kAnchorType = QStringLiteral("ANCHOR");
const QString kBridgeType = QStringLiteral("BRIDGE");
const QString kRadioOnlyType = QStringLiteral("TO");

// Gives 0 without an area or without the key, so positions then show as stored.
int areaOffset(const SubLocation *area, const char *key)
{
    return area ? area->value(QString::fromLatin1(key), 0).toInt() : 0;
}

} // namespace

// Copied into the checkbox on opening and back only in accept(), so a cancelled dialog leaves it
// as it was.
bool AnchorEditDialog::m_bDefault = false;

AnchorEditDialog::AnchorEditDialog(QWidget *parent, SubLocation *area, Anchor *anchor)
    : QDialog(parent)
    , ui(new Ui::AnchorEditDialog)
    , m_document(DocumentsManager::Instance()->getCurrentDocument())
    , m_area(area)
    , m_anchor(anchor)
{
    // Also connects the on_... slots to their widgets by object name; renaming one of them cuts
    // the connection without a compile error.
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Connected by hand because the slot's name does not follow that pattern, and early, so that
    // selecting the anchor's own node below already fills the version fields.
    connect(ui->input_assoc, qOverload<int>(&QComboBox::currentIndexChanged), this, &AnchorEditDialog::onMacChanged);
    if (!m_document || !m_anchor)
        return;
    NodesModel *nodes = m_document->getNodesModel();

    // The look-up passes over deleted anchors: one of those is still the model's, and
    // inserting it again would list it twice.
    m_new = !nodes->findAnchorByUID(m_anchor->getUID()) && !nodes->getAnchors().contains(m_anchor);
    if (m_new)
        setWindowTitle(tr("New Anchor"));

    ui->input_name->setText(m_anchor->getName());

    // The key goes along as item data: accept() stores the key, not the text shown.
    ui->input_type->clear();
    for (const QString &key : {kAnchorType, kBridgeType})
        ui->input_type->addItem(Anchor::GetDisplayType(key), key);
    // findData() gives -1 for a type not in the list; qMax() then selects entry 0, "ANCHOR".
    ui->input_type->setCurrentIndex(qMax(0, ui->input_type->findData(m_anchor->getString(kType))));

    const bool locked = m_anchor->getBool(kLocked);
    ui->checkbox_locked->setChecked(locked);
    // The toggle only fires on a change: an unlocked anchor needs the rule applied here.
    on_checkbox_locked_toggled(locked);

    // Needed before the positions are set. Example: a stored 12500 with an offset of 2000 shows as
    // 10.5 m.
    m_offsetX = areaOffset(m_area, "offset_x");
    m_offsetY = areaOffset(m_area, "offset_y");
    m_offsetZ = areaOffset(m_area, "offset_z");
    ui->input_x->setValue((m_anchor->value(kLocX, 0).toDouble() - m_offsetX) / 1000.0);
    ui->input_y->setValue((m_anchor->value(kLocY, 0).toDouble() - m_offsetY) / 1000.0);
    // The default height is in model millimetres with the offset included, just as accept() sets
    // it, so the offset comes off in both cases.
    const double z = m_anchor->contains(kLocZ) ? m_anchor->value(kLocZ).toDouble() : Anchor::getDefaultZ();
    ui->input_z->setValue((z - m_offsetZ) / 1000.0);

    ui->checkbox_default->setChecked(m_bDefault);

    // Free radio nodes and the anchor's own; a "TO" node never sits on an anchor.
    DataNode *own = m_anchor->getChildNode();
    QList<DataNode *> offered;
    for (DataNode *node : nodes->getAllNodes()) {
        if (node->isDeleted() || node->getType() == kRadioOnlyType)
            continue;
        if (!node->parent() || node == own)
            offered.append(node);
    }
    std::stable_sort(offered.begin(), offered.end(),
                     [](const DataNode *a, const DataNode *b) { return a->getMac() < b->getMac(); });
    {
        // A combo box selects its first entry by itself while being filled; the blocker keeps that
        // from reaching onMacChanged().
        const QSignalBlocker quiet(ui->input_assoc);
        for (const DataNode *node : qAsConst(offered))
            ui->input_assoc->addItem(node->getMac(), node->getString(QStringLiteral("uid")));
        // Starting from -1 makes the selection below a real change even for entry 0, so its signal
        // fires.
        ui->input_assoc->setCurrentIndex(-1);
    }

    if (own) {
        // Setting the tick from code emits no clicked(), so on_groupBox_clicked() does not take
        // the focus while the dialog opens.
        ui->groupBox->setChecked(true);
        ui->input_assoc->setCurrentIndex(ui->input_assoc->findData(own->getString(QStringLiteral("uid"))));
    } else {
        ui->groupBox->setChecked(false);
    }
}

AnchorEditDialog::~AnchorEditDialog()
{
    delete ui;
}

// The lock covers the position and the default height only; name, type and association stay
// editable.
void AnchorEditDialog::on_checkbox_locked_toggled(bool locked)
{
    ui->input_x->setEnabled(!locked);
    ui->input_y->setEnabled(!locked);
    ui->input_z->setEnabled(!locked);
    ui->checkbox_default->setEnabled(!locked);
}

void AnchorEditDialog::on_groupBox_clicked(bool checked)
{
    if (!checked)
        return;
    ui->input_assoc->setFocusPolicy(Qt::StrongFocus);
    ui->input_assoc->setFocus();
}

// Index -1, or a UID the model does not find, empties both version fields.
void AnchorEditDialog::onMacChanged(int index)
{
    const DataNode *node = nullptr;
    if (m_document && index >= 0)
        node = m_document->getNodesModel()->findNodeByUID(ui->input_assoc->itemData(index).toString());
    ui->input_sw->setText(node ? node->getParameters()->swVersion() : QString());
    ui->input_hw->setText(node ? node->getParameters()->hwVersion() : QString());
}

// Looks the node up by UID on each call, so no node pointer is kept while the dialog is open.
DataNode *AnchorEditDialog::chosenNode() const
{
    if (!m_document || !ui->groupBox->isChecked() || ui->input_assoc->currentIndex() < 0)
        return nullptr;
    return m_document->getNodesModel()->findNodeByUID(ui->input_assoc->currentData().toString());
}

// Example: 10.5 m with an offset of 2000 gives 12500. Rounding rather than cutting off keeps a
// product just below a whole number from losing a millimetre.
int AnchorEditDialog::toMillimetres(double metres, int offsetMm)
{
    return qRound(metres * 1000.0 + offsetMm);
}

bool AnchorEditDialog::verifyName()
{
    const QString name = ui->input_name->text().trimmed();
    if (name.isEmpty()) {
        ui->input_name->setFocus();
        PromptService::getInstance()->message(QMessageBox::Warning, this, tr("Anchor Name"),
                                              tr("The name of anchor is empty!"), QMessageBox::Ok);
        return false;
    }
    // The unique name goes back into the field because accept() reads it from there.
    if (m_document)
        ui->input_name->setText(findUniqueName(m_document->getNodesModel()->getAnchors(), m_anchor, kName, name, true));
    else
        ui->input_name->setText(name);
    return true;
}

// Asks only when an existing association would be lost; a first association or an unchanged one
// passes without a question.
bool AnchorEditDialog::verifyAssoc()
{
    const DataNode *current = m_anchor->getChildNode();
    const DataNode *chosen = chosenNode();
    if (chosen == current || !current)
        return true;
    QString text;
    if (chosen) {
        text = tr("The anchor already has association with node ('%1').\n"
                  "Do you want to change it to node ('%2')?")
                   .arg(current->getMac(), chosen->getMac());
    } else {
        text = tr("Do you want to remove association (MAC: %1)?").arg(current->getMac());
    }
    return PromptService::getInstance()->message(QMessageBox::Warning, this, tr("Association"), text,
                                                 QMessageBox::Yes | QMessageBox::Cancel)
           == QMessageBox::Yes;
}

void AnchorEditDialog::accept()
{
    if (!m_document || !m_anchor) {
        QDialog::reject();
        return;
    }
    // A blank name ends here before the association question is asked; either refusal leaves the
    // dialog open and the anchor untouched.
    if (!verifyName() || !verifyAssoc())
        return;
    NodesModel *nodes = m_document->getNodesModel();

    const int z = toMillimetres(ui->input_z->value(), m_offsetZ);
    const QList<QPair<QString, QVariant>> values{
        {kName, ui->input_name->text()},
        {kType, ui->input_type->currentData().toString()},
        {kLocked, ui->checkbox_locked->isChecked()},
        {kLocX, toMillimetres(ui->input_x->value(), m_offsetX)},
        {kLocY, toMillimetres(ui->input_y->value(), m_offsetY)},
        {kLocZ, z},
    };

    // Remembered on OK even if the anchor itself did not change.
    m_bDefault = ui->checkbox_default->isChecked();
    if (m_bDefault)
        Anchor::setDefaultZ(z);

    // A new anchor or a missing field counts as a change. With equal values the model is not told,
    // so OK on an untouched form causes no update.
    bool changed = m_new;
    for (const auto &value : values) {
        if (!m_anchor->contains(value.first) || m_anchor->value(value.first) != value.second)
            changed = true;
    }
    if (changed) {
        for (const auto &value : values)
            m_anchor->insert(value.first, value.second);
        if (m_new)
            nodes->insertAnchor(m_anchor, true);
        else
            nodes->updateAnchor(m_anchor, true);
    }

    DataNode *current = m_anchor->getChildNode();
    DataNode *chosen = chosenNode();
    // Compared by pointer: the same node again leaves the association alone, otherwise the old one
    // is removed before the new one is made.
    if (chosen != current) {
        if (current)
            nodes->deleteAssociation(m_anchor);
        if (chosen)
            nodes->createAssociation(m_anchor, chosen);
    }
    QDialog::accept();
}
