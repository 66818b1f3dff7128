/*
 * Builds a tree of node errors from the nodes model and turns a chosen node row back into a
 * selection there. A refresh clears the tree, files each faulty node under its error bits, with a
 * group level for the duplicate errors, and appends the counts last. Column 0 keeps a key in the
 * user role at each level: error bit, group value or node UID. Lookups compare these keys, not the
 * shown text. The guarded document pointer becomes null when the document goes, and the tree is
 * then left empty.
 */
#include "views/verifynodesdialog.h"

#include "ui_verifynodesdialog.h"

#include "common/utils.h"
#include "common/windowgeometry.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/nodesmodel.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QSettings>

namespace {

const QString kGeometry = QStringLiteral("geometry");
const QString kHeaderGeometry = QStringLiteral("header_geometry");
const QString kHeaderState = QStringLiteral("header_state");

// Upper bound of the loop in addNode: an error flag with a greater value stays out of the tree
// unless this is raised too.
constexpr int kLastErrorBit = IProperties::ErrorNodeIdDuplicate;

// The value by which the nodes of an error that concerns several nodes together are
// grouped; empty for the errors that list their nodes directly.
QString groupKey(int error, const DataNode *node)
{
    switch (error) {
    case IProperties::ErrorMacDuplicateLast4:
        // Trimming comes first so that trailing blanks don't count among the four characters:
        // "00ab1c " gives "AB1C", the same group as "00AB1C".
        return node->value(QStringLiteral("mac_address")).toString().trimmed().right(4).toUpper();
    case IProperties::ErrorMacDuplicate:
        return longMacAddress(node->getMac());
    case IProperties::ErrorNodeIdDuplicate:
        return node->getHexNodeID();
    default:
        return QString();
    }
}

} // namespace

VerifyNodesDialog::VerifyNodesDialog(QWidget *parent, Document *document)
    : QDialog(parent)
    , ui(new Ui::VerifyNodesDialog)
    , m_document(document)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Qt's default sort indicator is descending; a saved header state overrides this.
    ui->tree->sortByColumn(0, Qt::AscendingOrder);
    // Rows are filled in before the layout is settled, because ResizeToContents below measures
    // them.
    refresh();
    const bool restored = loadSettings();
    // Comes after loadSettings because a restored header state may have column 1 hidden.
    ui->tree->setColumnHidden(1, false);
    if (!restored)
        ui->tree->header()->resizeSections(QHeaderView::ResizeToContents);
}

VerifyNodesDialog::~VerifyNodesDialog()
{
    // Reads the tree's header, so it must run before ui is deleted.
    saveSettings();
    delete ui;
}

void VerifyNodesDialog::refresh()
{
    ui->tree->clear();
    if (m_document) {
        const QList<DataNode *> nodes = m_document->getNodesModel()->getAllNodes();
        for (DataNode *node : nodes)
            addNode(node);
    }
    // Runs once per fill, after the last node is filed: the counts are final only then, and a
    // second pass would append them again.
    update(ui->tree->invisibleRootItem());
}

void VerifyNodesDialog::addNode(DataNode *node)
{
    if (!node || node->isDeleted() || !node->hasErrors())
        return;
    const int errors = node->getErrors();
    for (int bit = 1; bit <= kLastErrorBit; bit <<= 1) {
        if (!(errors & bit))
            continue;
        QTreeWidgetItem *parent = findItem(bit);
        const QString key = groupKey(bit, node);
        // Tests the bit, not the key, so a node with an empty key still gets a group row under a
        // duplicate error.
        if (bit == IProperties::ErrorMacDuplicateLast4 || bit == IProperties::ErrorMacDuplicate
            || bit == IProperties::ErrorNodeIdDuplicate)
            parent = findItem(parent, key);
        insertItem(parent, node);
    }
}

QTreeWidgetItem *VerifyNodesDialog::findItem(int error)
{
    for (int i = 0; i < ui->tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ui->tree->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toInt() == error)
            return item;
    }
    // Rows are made on first use, so an error that no node has gets no row.
    auto *item = new QTreeWidgetItem;
    item->setText(0, tr("Error") + QStringLiteral(": %1").arg(IProperties::errorToString(error)));
    item->setData(0, Qt::UserRole, error);
    ui->tree->addTopLevelItem(item);
    return item;
}

QTreeWidgetItem *VerifyNodesDialog::findItem(QTreeWidgetItem *parent, const QString &key)
{
    // The comparison is exact and case-sensitive, so spellings that belong together must already
    // be made equal by groupKey.
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem *child = parent->child(i);
        if (child->data(0, Qt::UserRole).toString() == key)
            return child;
    }
    auto *child = new QTreeWidgetItem(parent);
    child->setText(0, key);
    child->setData(0, Qt::UserRole, key);
    return child;
}

QTreeWidgetItem *VerifyNodesDialog::insertItem(QTreeWidgetItem *parent, DataNode *node)
{
    auto *item = new QTreeWidgetItem(parent);
    item->setText(0, node->getMac());
    // The UID is kept instead of the pointer, so a row that outlives its node leads to a failed
    // lookup, not a dangling pointer.
    item->setData(0, Qt::UserRole, node->getUID());
    item->setText(1, node->getNodeID() == 0 ? QString() : node->getHexNodeID());
    item->setToolTip(1, tr("Node ID (Internal Use Only)"));
    item->setText(2, DataNode::getTypes().value(node->getType()));
    item->setText(3, node->getName());
    return item;
}

void VerifyNodesDialog::update(QTreeWidgetItem *item)
{
    // Counts direct children only: a duplicate error with two groups of three nodes shows (2) on
    // the error row and (3) on each group.
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        if (child->childCount() == 0)
            continue;
        update(child);
        child->setText(0, child->text(0) + QStringLiteral(" (%1)").arg(child->childCount()));
    }
}

bool VerifyNodesDialog::loadSettings()
{
    QSettings settings;
    settings.beginGroup(objectName());
    WindowGeometry::restoreSaved(this, settings.value(kGeometry).toByteArray());
    const QByteArray headerGeometry = settings.value(kHeaderGeometry).toByteArray();
    const QByteArray headerState = settings.value(kHeaderState).toByteArray();
    QHeaderView *header = ui->tree->header();
    if (!headerGeometry.isEmpty())
        header->restoreGeometry(headerGeometry);
    if (!headerState.isEmpty())
        header->restoreState(headerState);
    // Saved window geometry alone doesn't count, so the constructor still fits the columns to
    // their contents in that case.
    return !headerGeometry.isEmpty() || !headerState.isEmpty();
}

void VerifyNodesDialog::saveSettings()
{
    QSettings settings;
    settings.beginGroup(objectName());
    settings.setValue(kGeometry, WindowGeometry::toStore(this, settings.value(kGeometry).toByteArray()));
    settings.setValue(kHeaderGeometry, ui->tree->header()->saveGeometry());
    settings.setValue(kHeaderState, ui->tree->header()->saveState());
}

// Connected by name through setupUi, so renaming the box widget or this slot breaks the link
// without a compile error.
void VerifyNodesDialog::on_box_clicked(QAbstractButton *button)
{
    switch (ui->box->standardButton(button)) {
    case QDialogButtonBox::Close:
        reject();
        break;
    case QDialogButtonBox::Retry:
        // The check comes before the refresh, which only reads the error flags the nodes already
        // hold.
        if (m_document)
            m_document->getNodesModel()->checkNodeMacAddresses();
        refresh();
        break;
    default:
        break;
    }
}

void VerifyNodesDialog::on_tree_currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    // Error and group rows always have rows below them; node rows never do.
    if (!current || current->childCount() > 0 || !m_document)
        return;
    NodesModel *nodes = m_document->getNodesModel();
    DataNode *node = nodes->findNodeByUID(current->data(0, Qt::UserRole).toString());
    // The node may have left the model since the last fill; the selection then stays as it is.
    if (node)
        nodes->setSelectedNodes(this, {node});
}
