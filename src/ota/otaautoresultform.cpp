/*
 * Shows the outcome of an update run in a table and lets the user export it, refresh it, or choose
 * between retry and close. The constructor takes the node list and the file record, fills the
 * firmware field and the table, restores the saved layout and prepares the report object. Each
 * fill derives a status per node from its current parameters and the file record, and that status
 * drives the row colour, the counters and the closing message. The cells carry their node, which
 * lets the export find it again after sorting. The user's choice is kept in m_command for the
 * caller to read once the dialog has ended.
 */
#include "ota/otaautoresultform.h"

#include "ui_otaautoresultform.h"

#include "common/rowhiding.h"
#include "common/windowgeometry.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/nodeparameters.h"
#include "document/trackableobject.h"
#include "importexport/modelreport.h"
#include "ota/firmwarefile.h"
#include "ota/otamatching.h"

#include <QColor>
#include <QDateTime>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QSettings>
#include <QTableWidgetItem>

namespace {

const QString kSettingsGroup = QStringLiteral("OTAAutoResultForm");
const QString kGeometry = QStringLiteral("geometry");
const QString kHeaderGeometry = QStringLiteral("header_geometry");
const QString kHeaderState = QStringLiteral("header_state");
// A "git" of this value in "ota_fw" means no image is targeted, see isNodeInOtaMode.
const QString kNoImage = QStringLiteral("00000000");

QVariantHash hashParameter(const DataNode *node, const QString &key)
{
    return NodeParameters::toHash(node->getParameters()->value(key));
}

// A missing or unreadable time gives an empty text, so the header line keeps its label and "(UTC)"
// with nothing between.
QString utcText(const QVariant &value)
{
    const QDateTime time = value.toDateTime();
    return time.isValid() ? time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

} // namespace

OTAAutoResultForm::OTAAutoResultForm(QWidget *parent, OTA::eAction action, const QList<DataNode *> &nodes,
                                     const QVariantMap &file)
    : QDialog(parent)
    , ui(new Ui::OTAAutoResultForm)
    , m_action(action)
    , m_nodes(nodes)
    , m_file(file)
{
    // Must be filled before updateControls() runs, because calcStatus() looks nodes up in it.
    // Entries that do not convert back to a DataNode are dropped.
    for (const QVariant &entry : file.value(QStringLiteral("unfinished")).toList()) {
        if (auto *node = dynamic_cast<DataNode *>(IProperties::fromVariant(entry)))
            m_unfinished.insert(node);
    }
    ui->setupUi(this);
    ui->search_box->setView(ui->table);
    // Qt honours the removal of single title bar buttons together with CustomizeWindowHint.
    // Closing is left to the form's own buttons, in line with the empty reject().
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint)
                   & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint
                       | Qt::WindowCloseButtonHint));

    // The order matters: updateControls() fits the columns to their contents, and readSettings()
    // then puts the user's saved widths over that.
    updateFirmware();
    updateControls();
    readSettings();

    // Done after readSettings(), since a restored header state also brings back which columns are
    // visible. The hidden columns are still filled, and the report below is set to show them.
    for (const int column : {int(ColumnHw), int(ColumnBefore), int(ColumnAfter)})
        ui->table->setColumnHidden(column, true);

    m_report = new ModelReport(ui->table, QString());
    m_report->setShowHiddenColumns(true);
    // The header lines above are comments; the titles must not read as one.
    m_report->setRowNumberTitle(tr("No."));
    m_report->setHeader(headerLines());
}

OTAAutoResultForm::~OTAAutoResultForm()
{
    // Reads the table header through ui, so it has to come before the delete.
    writeSettings();
    delete ui;
}

QStringList OTAAutoResultForm::headerLines() const
{
    QStringList lines;
    lines << tr("Updated by:   ") + m_file.value(QStringLiteral("user")).toString();
    lines << tr("Started at:   %1 (UTC)").arg(utcText(m_file.value(QStringLiteral("start"))));
    lines << tr("Completed at: %1 (UTC)").arg(utcText(m_file.value(QStringLiteral("finish"))));
    lines << tr("Firmware:     ") + m_file.value(QStringLiteral("FileName")).toString();
    // One site gets the singular label, several are joined with commas, and without sites the line
    // is left out.
    const QStringList sites = m_file.value(QStringLiteral("sites")).toStringList();
    if (sites.size() == 1)
        lines << tr("Site:         ") + sites.first();
    else if (sites.size() > 1)
        lines << tr("Sites:        ") + sites.join(QStringLiteral(", "));
    // The empty last line sets the header apart from what follows it.
    lines << QString();
    return lines;
}

// Shows the file name, with the details in the tooltip. A non-zero "FileType" is a single image
// and gets a one-line tip; zero or a missing key is a package and gets a rich text tip with its
// components.
void OTAAutoResultForm::updateFirmware()
{
    const QString name = m_file.value(QStringLiteral("FileName")).toString();
    ui->field_firmware->setText(name);
    ui->field_firmware->setToolTip(name);
    if (m_file.isEmpty())
        return;
    auto text = [this](const char *key) { return m_file.value(QLatin1String(key)).toString(); };
    if (m_file.value(QStringLiteral("FileType")).toInt() != 0) {
        // The board id takes precedence; without one the hardware numbers are shown, so HwVer 7
        // and HwRev 1 read "HW: 7.1".
        const QString hardware = !text("CBID").isEmpty()
                                     ? tr("CBID: %1").arg(text("CBID"))
                                     : tr("HW: %1.%2")
                                           .arg(m_file.value(QStringLiteral("HwVer")).toInt())
                                           .arg(m_file.value(QStringLiteral("HwRev")).toInt());
        // Each arg() call fills the lowest markers still open, so the calls must keep this order:
        // three texts take %1 to %3, the content size %4, then GIT and CRC take %5 and %6.
        ui->field_firmware->setToolTip(QStringLiteral("%1 (%2, Ver: %3, Size: %4, GIT: %5, CRC: %6)")
                                           .arg(name, hardware, text("Version"))
                                           .arg(m_file.value(QStringLiteral("Content")).toByteArray().size())
                                           .arg(text("GIT"), text("CRC")));
        return;
    }
    QString tip = QStringLiteral("<p>") + text("Path") + QStringLiteral("</p><hr/><table><tr><td>") + tr("Board")
                  + QStringLiteral(":</td><td>") + FirmwareFile::boardText(m_file, QStringLiteral(" - "))
                  + QStringLiteral("</td></tr><tr><td>") + tr("Package") + QStringLiteral(":</td><td>")
                  + text("Version") + QStringLiteral("</td></tr></table>")
                  + QStringLiteral("<p><span style=\"text-decoration: underline;\">") + tr("Components:")
                  + QStringLiteral("</span></p>");
    for (const QVariant &entry : m_file.value(QStringLiteral("Components")).toList()) {
        const QVariantMap component = entry.toMap();
        tip += QStringLiteral("<p><span style=\"padding-left: 4em;\">")
               + component.value(QStringLiteral("FirmwareName")).toString()
               + QStringLiteral("<br/>&emsp;&emsp;File: ") + component.value(QStringLiteral("FileName")).toString()
               + QStringLiteral("</span></p>");
    }
    ui->field_firmware->setToolTip(tip);
}

// Rebuilds the rows, counters and message from the nodes' current parameters. It serves both the
// first fill and Refresh, so it also has to reset whatever an earlier fill left behind.
void OTAAutoResultForm::updateControls()
{
    QTableWidget *table = ui->table;
    // Filled unsorted: a sorted table would move rows while their cells are set.
    const bool sorting = table->isSortingEnabled();
    table->setSortingEnabled(false);
    table->setRowCount(m_nodes.size());
    // Indexed by eStatus, like statusTexts and colours below. A new status needs an entry in all
    // three, at its own value.
    int counts[4] = {};
    for (int row = 0; row < m_nodes.size(); ++row) {
        DataNode *node = m_nodes.at(row);
        IProperties *item = node->parent();
        // The name comes from an anchor or a trackable object; a node with another parent, or with
        // none, gets an empty name.
        const QString name = dynamic_cast<Anchor *>(item) || dynamic_cast<TrackableObject *>(item)
                                 ? item->value(QStringLiteral("name")).toString()
                                 : QString();
        const QStringList before = node->value(QStringLiteral("ota_firmware_from")).toStringList();
        // The node's own software version comes first, if it reports one, followed by one text per
        // "host_fw" entry.
        QStringList after;
        if (!node->getParameters()->swVersion().isEmpty())
            after << node->getParameters()->swVersion();
        const QJsonArray hosts = NodeParameters::jsonValue(node->getParameters()->value(QStringLiteral("host_fw"))).toArray();
        for (const QJsonValue host : hosts)
            after << host.toObject().value(QStringLiteral("fw_str")).toVariant().toString();
        const int status = calcStatus(node);
        ++counts[status];
        static const char *const statusTexts[] = {QT_TR_NOOP("Updated"), QT_TR_NOOP("Canceled"), QT_TR_NOOP("Failed"),
                                                  QT_TR_NOOP("Not updated")};
        // The table holds untranslated texts marked for extraction; the translation happens here,
        // at each fill.
        const QString statusText = tr(statusTexts[status]);

        // Both arrays follow the order of eColumn. Version lists are joined with commas in the
        // cell and with line breaks in the tip.
        const QString texts[ColumnCount] = {name, dataType(node), node->getMac(), dataVersionHW(node),
                                            before.join(QStringLiteral(", ")), after.join(QStringLiteral(", ")),
                                            statusText};
        const QString tips[ColumnCount] = {name, texts[ColumnType], texts[ColumnMac], QString(),
                                           before.join(QLatin1Char('\n')), after.join(QLatin1Char('\n')), statusText};
        for (int column = 0; column < ColumnCount; ++column) {
            auto *cell = new QTableWidgetItem(texts[column]);
            cell->setToolTip(tips[column]);
            // The node travels with the cell because sorting breaks the link between a row number
            // and m_nodes. The export reads it back from the name column.
            cell->setData(Qt::UserRole, node->toVariant());
            table->setItem(row, column, cell);
        }
        static const Qt::GlobalColor colours[] = {Qt::darkGreen, Qt::darkRed, Qt::red, Qt::darkGray};
        // Has to happen while sorting is off, as the row number may point to another node once it
        // is restored.
        table->item(row, ColumnStatus)->setForeground(QColor(colours[status]));
    }
    table->setSortingEnabled(sorting);
    table->resizeColumnsToContents();

    // The style applies to counts above zero and is cleared otherwise, so a counter that drops to
    // zero on Refresh loses its colour.
    auto setCounter = [](QLabel *field, int value, const QString &style) {
        field->setText(QString::number(value));
        field->setStyleSheet(value > 0 ? style : QString());
    };
    setCounter(ui->field_total, m_nodes.size(), QStringLiteral("font-weight: bold;"));
    setCounter(ui->field_inactives, counts[StatusFailed], QStringLiteral("font-weight: bold; color: red;"));
    setCounter(ui->field_applied, counts[StatusUpdated], QStringLiteral("font-weight: bold; color: darkgreen;"));
    setCounter(ui->field_canceled, counts[StatusCanceled], QStringLiteral("font-weight: bold; color: darkred;"));
    setCounter(ui->field_not_updated, counts[StatusNotUpdated], QStringLiteral("font-weight: bold;"));
    // Only a stopped run leaves nodes unfinished.
    ui->spacer_canceled->changeSize(counts[StatusNotUpdated] > 0 ? 40 : 0, 20, QSizePolicy::Expanding);
    ui->label_not_updated->setVisible(counts[StatusNotUpdated] > 0);
    ui->field_not_updated->setVisible(counts[StatusNotUpdated] > 0);
    // A spacer's changed size takes effect once its layout is invalidated.
    ui->layout_counters->invalidate();

    // After a run that went through, Retry is offered just when a node failed. After a cancelled
    // or aborted run it is always offered.
    switch (m_action) {
    case OTA::Load:
    case OTA::Apply: {
        const bool failed = counts[StatusFailed] > 0;
        ui->button_repeat->setVisible(failed);
        ui->label_message->setText(failed ? tr("Automatic firmware update process completed.")
                                          : tr("The firmware has been successfully updated."));
        break;
    }
    case OTA::Cancel:
    case OTA::Abort: {
        ui->button_repeat->setVisible(true);
        const QString stopped = m_file.value(QStringLiteral("stopped")).toString();
        // A reason stored by the run under "stopped" replaces the general text. The number of
        // nodes not updated is added on a second line.
        QString message = stopped.isEmpty() ? tr("The firmware update was interrupted.") : stopped;
        if (counts[StatusNotUpdated] > 0)
            message += QLatin1Char('\n')
                       + tr("%Ln nodes were not updated: they keep the firmware they ran.", nullptr,
                            counts[StatusNotUpdated]);
        ui->label_message->setText(message);
        break;
    }
    default:
        break;
    }
}

// The order of the tests decides the result. A node still in OTA mode is unfinished or failed even
// if its running firmware matches; next a match means Updated; a node without a match counts as
// Canceled if the file does not fit its hardware. A compatible node with old firmware is therefore
// Failed, or Not updated if it is in m_unfinished.
int OTAAutoResultForm::calcStatus(DataNode *node) const
{
    // A stopped run may leave a node it did not finish in OTA mode, or holding the old
    // firmware: it did not fail, the run never got to it.
    const int failed = m_unfinished.contains(node) ? StatusNotUpdated : StatusFailed;
    if (isNodeInOtaMode(node))
        return failed;
    if (OTA::isNodeMatched(m_file, node))
        return StatusUpdated;
    return isNodeCompatible(node) ? failed : StatusCanceled;
}

QString OTAAutoResultForm::dataType(DataNode *node) const
{
    const QString type = node->getType();
    if (type == QLatin1String("WIN")) {
        // A node that is its own parent is the bridge. This is tested before the parent object, so
        // a bridge placed on an anchor still reads as a bridge.
        if (node->value(QStringLiteral("parent_mac_address")) == node->value(QStringLiteral("mac_address")))
            return Anchor::getTypes().value(QStringLiteral("BRIDGE"));
        if (dynamic_cast<Anchor *>(node->parent()))
            return Anchor::getTypes().value(QStringLiteral("ANCHOR"));
        return DataNode::getTypes().value(QStringLiteral("WIN"));
    }
    if (type == QLatin1String("TO")) {
        auto *trackable = dynamic_cast<TrackableObject *>(node->parent());
        // Without a trackable parent, or with a type that has no text, the general name for "TO"
        // is used.
        const QString text = trackable ? TrackableObject::getTypes().value(trackable->getType()) : QString();
        return text.isEmpty() ? DataNode::getTypes().value(QStringLiteral("TO")) : text;
    }
    // Every type other than "WIN" and "TO" ends here.
    return DataNode::getTypes().value(QStringLiteral("CP"));
}

// Joins hardware version and board id with a comma, or gives whichever of the two is present.
// Without "hw_info" the text is empty.
QString OTAAutoResultForm::dataVersionHW(DataNode *node) const
{
    const NodeParameters *parameters = node->getParameters();
    if (!parameters->contains(QStringLiteral("hw_info")))
        return QString();
    const QString version = parameters->hwVersion();
    const QString cbid = hashParameter(node, QStringLiteral("hw_info")).value(QStringLiteral("cbid")).toString();
    if (!version.isEmpty() && !cbid.isEmpty())
        return version + QStringLiteral(", ") + cbid;
    return version.isEmpty() ? cbid : version;
}

// True while "ota_fw" names a complete target: both "crc" and "git" are set and "git" is not the
// no-image value. A target with just one of them does not count.
bool OTAAutoResultForm::isNodeInOtaMode(DataNode *node) const
{
    const QVariantHash target = hashParameter(node, QStringLiteral("ota_fw"));
    const QString crc = target.value(QStringLiteral("crc")).toString();
    const QString git = target.value(QStringLiteral("git")).toString();
    return !crc.isEmpty() && !git.isEmpty() && git != kNoImage;
}

// Tries three ways in turn, and one is enough: the board id, the hardware version with revision,
// then the architecture of a package component. Inside this class the name refers to this method
// and not to OTA::isNodeCompatible, which chooses its test by "FileType".
bool OTAAutoResultForm::isNodeCompatible(DataNode *node) const
{
    const QVariantHash hardware = hashParameter(node, QStringLiteral("hw_info"));
    if (m_file.contains(QStringLiteral("CBID"))
        && hardware.value(QStringLiteral("cbid")) == m_file.value(QStringLiteral("CBID")))
        return true;
    if (hardware.value(QStringLiteral("ver")) == m_file.value(QStringLiteral("HwVer"))
        && hardware.value(QStringLiteral("rev")) == m_file.value(QStringLiteral("HwRev")))
        return true;
    // Version and revision form one number, so version 7 with revision 1 gives 701, to be compared
    // with "ArchId".
    const int architecture =
        hardware.value(QStringLiteral("ver")).toInt() * 100 + hardware.value(QStringLiteral("rev")).toInt();
    for (const QVariant &entry : m_file.value(QStringLiteral("Components")).toList()) {
        const QVariantMap component = entry.toMap();
        // The first component with ChipID 0 settles the answer; later ones are not looked at. A
        // missing ChipID also reads as 0.
        if (component.value(QStringLiteral("ChipID")).toInt() == 0)
            return component.value(QStringLiteral("ArchId")).toInt() == architecture;
    }
    return false;
}

void OTAAutoResultForm::reject()
{
    // Only Retry or Close end the report.
}

void OTAAutoResultForm::onRefresh()
{
    updateControls();
}

void OTAAutoResultForm::on_button_report_clicked()
{
    QTableWidget *table = ui->table;
    // Without rows there is nothing to filter, so the export runs directly.
    if (table->rowCount() == 0) {
        m_report->onExport();
        return;
    }
    // Nodes the firmware does not fit are left out of the export.
    setRowsHidden(table, [this, table](int row) {
        // The node comes from the cell and not from m_nodes, whose order may differ from the
        // sorted table. A row whose node cannot be recovered stays in the export.
        auto *node = dynamic_cast<DataNode *>(IProperties::fromVariant(table->item(row, ColumnName)->data(Qt::UserRole)));
        return node && !isNodeCompatible(node);
    });
    m_report->onExport();
    // The rows have to stay hidden until onExport() returns, and are shown again here.
    setRowsHidden(table, [](int) { return false; });
}

void OTAAutoResultForm::on_button_repeat_clicked()
{
    // Set before accept(), which ends the dialog. Both buttons accept, so the dialog's result code
    // does not tell them apart; getCommand() does.
    m_command = CommandRetry;
    accept();
}

void OTAAutoResultForm::on_button_close_clicked()
{
    m_command = CommandClose;
    accept();
}

void OTAAutoResultForm::on_table_customContextMenuRequested(const QPoint &pos)
{
    QMenu menu(this);
    ModelReport::addActionInMenu(&menu, ui->table, QStringLiteral("action_copy_to_clipboard"));
    menu.addAction(tr("&Export into CSV"), this, &OTAAutoResultForm::on_button_report_clicked);
    menu.addSeparator();
    menu.addAction(tr("&Refresh"), this, &OTAAutoResultForm::onRefresh);
    // Blocks until the menu closes, so the menu can live on the stack.
    menu.exec(mapToGlobal(pos));
}

void OTAAutoResultForm::readSettings()
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    const QByteArray geometry = settings.value(kGeometry).toByteArray();
    const QByteArray headerGeometry = settings.value(kHeaderGeometry).toByteArray();
    const QByteArray headerState = settings.value(kHeaderState).toByteArray();
    settings.endGroup();
    // Without a saved window geometry the header values are ignored too, and the columns keep the
    // widths fitted to their contents.
    if (geometry.isEmpty())
        return;
    WindowGeometry::restoreSaved(this, geometry);
    if (!headerGeometry.isEmpty())
        ui->table->horizontalHeader()->restoreGeometry(headerGeometry);
    if (!headerState.isEmpty())
        ui->table->horizontalHeader()->restoreState(headerState);
}

// Called from the destructor, so the layout is stored however the dialog ended.
void OTAAutoResultForm::writeSettings()
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    // The geometry stored earlier is read from the same group and handed to toStore() before the
    // new value replaces it.
    settings.setValue(kGeometry, WindowGeometry::toStore(this, settings.value(kGeometry).toByteArray()));
    settings.setValue(kHeaderGeometry, ui->table->horizontalHeader()->saveGeometry());
    settings.setValue(kHeaderState, ui->table->horizontalHeader()->saveState());
}
