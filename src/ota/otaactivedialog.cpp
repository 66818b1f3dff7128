/*
 * Lets the user pick, in a modal dialog, a node that reports the same firmware as the loaded file,
 * to serve as the source of an update. chooseNeighbor() drives it all: the constructor fills the
 * table once, the OK handler takes the address from the current row, and the result is read after
 * exec() returns. The table is a snapshot, so node changes while the dialog is open do not show.
 */
#include "ota/otaactivedialog.h"

#include "ui_otaactivedialog.h"

#include "common/promptservice.h"
#include "common/utils.h"
#include "document/datanode.h"
#include "document/nodeparameters.h"

#include <QTableWidgetItem>

#include <cmath>

namespace {

// The order must match the cells list built in updateNeighborsList(), which is indexed by these
// values.
enum Column { ColumnMac = 0, ColumnParentMac, ColumnType, ColumnPercent, ColumnName, ColumnCount };

QVariantHash hashParameter(const DataNode *node, const QString &key)
{
    return NodeParameters::toHash(node->getParameters()->value(key));
}

} // namespace

OTAActiveDialog::OTAActiveDialog(QWidget *parent, const QVariantMap &record, const QList<DataNode *> &candidates,
                                 const QList<DataNode *> &selected)
    : QDialog(parent)
    , ui(new Ui::OTAActiveDialog)
    , m_record(record)
    , m_candidates(candidates)
    , m_selected(selected)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    updateNeighborsList();
}

// An empty result means the dialog was cancelled or closed, since OK does not accept without an
// address.
QString OTAActiveDialog::chooseNeighbor(QWidget *parent, const QVariantMap &record,
                                        const QList<DataNode *> &candidates, const QList<DataNode *> &selected)
{
    OTAActiveDialog dialog(parent, record, candidates, selected);
    return dialog.exec() == QDialog::Accepted ? dialog.chosenNeighbor() : QString();
}

OTAActiveDialog::~OTAActiveDialog()
{
    delete ui;
}

void OTAActiveDialog::updateNeighborsList()
{
    QTableWidget *table = ui->list_neighbors;
    // With sorting on, setting a cell in the sorted column could move the row, and the remaining
    // cells would land in another one.
    table->setSortingEnabled(false);
    table->setRowCount(0);
    const QVariant crc = m_record.value(QStringLiteral("CRC")).toString();
    const QVariant git = m_record.value(QStringLiteral("GIT")).toString();

    for (DataNode *node : qAsConst(m_candidates)) {
        if (!node || m_selected.contains(node))
            continue;
        const QVariantHash status = hashParameter(node, QStringLiteral("ota_s"));
        if (status.isEmpty())
            continue;
        // A node that was never told to load an image has nothing to pass on.
        if (hashParameter(node, QStringLiteral("ota_fw")).isEmpty())
            continue;
        if (status.value(QStringLiteral("crc")) != crc || status.value(QStringLiteral("git")) != git)
            continue;
        const int received = status.value(QStringLiteral("p_r")).toInt();
        const int total = status.value(QStringLiteral("p_t")).toInt();
        // The floating-point product avoids integer overflow and truncation, and the guard avoids
        // dividing by zero. 2 of 3 gives 67, and 199 of 200 already rounds to 100.
        const int percent = received >= 1 && total >= 1 ? int(std::lround(received * 100.0 / total)) : 0;

        const QString mac = fullMacAddress(node->getMac().toUpper());
        // The percentage is padded to three places because cells sort as text: "  5%", " 50%" and
        // "100%" then fall in numeric order.
        const QStringList cells{mac, node->getString(QStringLiteral("parent_mac_address")).toUpper(),
                                node->getType(), QStringLiteral("%1%").arg(percent, 3, 10, QLatin1Char(' ')),
                                node->getName()};
        const int row = table->rowCount();
        table->insertRow(row);
        for (int column = 0; column < ColumnCount; ++column) {
            auto *item = new QTableWidgetItem(cells.at(column));
            // Each cell carries the address, so the OK handler finds it whichever column is
            // current.
            item->setData(Qt::UserRole, mac);
            table->setItem(row, column, item);
        }
    }
    table->setSortingEnabled(true);
    table->sortItems(ColumnPercent, Qt::AscendingOrder);
    // After sorting, so that the header's sort indicator is measured too.
    table->resizeColumnsToContents();
}

void OTAActiveDialog::on_button_ok_clicked()
{
    // Dropping an earlier choice first means that a missing current item leaves the address empty
    // and leads to the warning, with the dialog still open.
    m_neighbor.clear();
    if (QTableWidgetItem *item = ui->list_neighbors->currentItem())
        m_neighbor = item->data(Qt::UserRole).toString();
    if (!m_neighbor.isEmpty()) {
        accept();
        return;
    }
    PromptService::getInstance()->message(QMessageBox::Warning, this, tr("Set active OTA mode"),
                                          tr("The neighbor is not selected!"), QMessageBox::Ok);
}

void OTAActiveDialog::on_button_cancel_clicked()
{
    reject();
}
