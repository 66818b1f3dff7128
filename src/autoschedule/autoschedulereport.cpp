/*
 * Builds the verification page as one HTML string, shows it in a text browser, and turns clicks on
 * its links into selections in the project. The page starts as a template with three marker
 * comments; addLabel() and addTable() insert text in front of a marker, so repeated calls appear
 * in call order. addTable() runs a topic through createTopic(), createBlock() and createItem()
 * down to single rows, then adds a summary line that links to the details. The browser receives
 * the string in prepareHtml(), and saving exports what the browser holds. Links carry uids rather
 * than pointers, so a click looks the object up again in the document that is current at that
 * moment.
 */
#include "autoschedule/autoschedulereport.h"

#include "app/actionmanager.h"
#include "app/vornsetting.h"
#include "common/log.h"
#include "common/promptservice.h"
#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "ui_autoschedulereport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextDocument>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace {

// Shared by makeLink(), which writes it, and onLinkClicked(), which tells project links from the
// page's own anchors by it; it must stay lower case, because QUrl lowers the scheme when it
// parses.
const char kScheme[] = "morvande";
const char kDocumentsDirKey[] = "documents_dir";
// Each marker must match the comment in kTemplate character for character, or insertBefore() and
// addTable() log an error and leave the page as it was.
const char kLabelMarker[] = "<!--LABEL-->";
const char kSummaryMarker[] = "<!--SUMMARY-->";
const char kTableMarker[] = "<!--TABLE-->";
constexpr int kPdfResolution = 72; // dots per inch

// The page before anything is added; the markers stay in it as comments.
const char kTemplate[] = R"(
        <html>
            <head>
                <title>Auto-schedule: verification</title>

                <style>
                    #style_table {
                        border-collapse: collapse;
                        margin: 10px auto;
                    }
                    #style_table th, #style_table td {
                        border: 1px solid #ddd;
                        padding: 8px;
                        text-align: left;
                        white-space: nowrap;
                    }
                    #style_table th {
                        //background-color: #f2f2f2;
                    }
                    #style_table td {
                        background-color: #ffffff;
                    }
                </style>
            </head>
            <body>
                <h1 id="top">Auto-schedule: verification</h1>
                <!--LABEL-->

                <h2>Summary</h2>
                <!--SUMMARY-->

                <h2>Details</h2>
                <!--TABLE-->
            </body>
        </html>
    )";

const char kRowIndent[] = "\n        ";
const char kCellIndent[] = "\n            ";
const char kFragmentEnd[] = "\n    ";

// One table row: every text in a cell of the tag ("td" or "th").
QString makeRow(const QStringList &cells, const QString &tag)
{
    // The cells go in as HTML, so the caller escapes project text first. Joining with + instead of
    // arg() also keeps a "%1" inside a name from being taken for a place marker.
    QString row = QLatin1String(kRowIndent) + QLatin1String("<tr>");
    for (const QString &cell : cells)
        row += QLatin1String(kCellIndent) + QLatin1Char('<') + tag + QLatin1Char('>') + cell + QLatin1String("</")
               + tag + QLatin1Char('>');
    return row + QLatin1String(kRowIndent) + QLatin1String("</tr>") + QLatin1String(kFragmentEnd);
}

// Gives the colspan of a message row, so each number must equal the number of cells in the
// matching create...Header() and create...Item() row. A column added there needs a change here as
// well.
int columnCount(AutoScheduleReport::TableType type)
{
    switch (type) {
    case AutoScheduleReport::ScheduleTable:
        return 10;
    case AutoScheduleReport::AnchorTable:
        return 7;
    case AutoScheduleReport::CoverageTable:
        return 4;
    case AutoScheduleReport::HoleTable:
        return 1;
    }
    return 0;
}

// A link of the page: " <a href="morvande://<host>/<uid>[query]">text</a> ". The uid is
// percent-encoded so that any character survives the round trip through the page.
QString makeLink(const QString &host, const QString &uid, const QString &query, const QString &text)
{
    // The query is appended as it is, so the caller has to pass it ready for a URL, including the
    // leading question mark.
    const QString href = QLatin1String(kScheme) + QLatin1String("://") + host + QLatin1Char('/')
                         + QString::fromLatin1(QUrl::toPercentEncoding(uid)) + query;
    // The two-argument arg() fills both places in one pass. Chained calls would search the
    // inserted address again, where an encoded blank in a uid ("a%20b") looks like place marker
    // 20.
    return QStringLiteral(" <a href=\"%1\">%2</a> ").arg(href, text);
}

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// An anchor without a child node gives an empty text, as does a null anchor, so rows can call this
// without checking first.
QString macOf(const Anchor *anchor)
{
    const DataNode *node = anchor ? anchor->getChildNode() : nullptr;
    return node ? node->getMac() : QString();
}

Document *currentDocument()
{
    return DocumentsManager::Instance()->getCurrentDocument();
}

void logCritical(const QString &text)
{
    // __LINE__ is the line of this helper whoever calls it, which is why the callers put their own
    // method name into the text.
    Log::log(LogError, text, QStringLiteral("AutoScheduleReport"), __LINE__, false);
}

} // namespace

// The object pointer is borrowed from the schedule. The position and the schedule's uid travel
// along because createScheduleItem() builds the row's link from them and has no access to the
// schedule itself.
AutoScheduleReport::ReportBlock::Item AutoScheduleReport::ReportBlock::Item::createItem(TDOASchedule &schedule,
                                                                                         int index)
{
    Item item;
    item.object = schedule.getItems().at(index);
    item.properties.insert(QStringLiteral("index"), index);
    item.properties.insert(QStringLiteral("ScheduleUID"), schedule.getUID());
    return item;
}

AutoScheduleReport::AutoScheduleReport(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AutoScheduleReportClass)
    , m_html(QString::fromLatin1(kTemplate))
{
    // setupUi() also connects slots by name: on_buttons_clicked() is reached because the form has
    // a widget called "buttons". Renaming one without the other drops the connection without a
    // build error.
    ui->setupUi(this);
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint);
    // The dialog must be created with new, since closing it deletes it; this holds for reject()
    // too, which closes the dialog in the same way.
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->web_view, &QTextBrowser::anchorClicked, this, &AutoScheduleReport::onLinkClicked);
    Log::debug(QStringLiteral("AutoScheduleReport: Created"));
}

AutoScheduleReport::~AutoScheduleReport()
{
    delete ui;
    Log::debug(QStringLiteral("AutoScheduleReport: Destroyed"));
}

// Works on the first occurrence of the marker and leaves the marker in place behind the new text,
// so the next insertion lands after this one. Without the marker the page stays unchanged.
bool AutoScheduleReport::insertBefore(const QString &marker, const QString &text, const char *caller)
{
    const int position = m_html.indexOf(marker);
    if (position < 0) {
        logCritical(QStringLiteral("AutoScheduleReport::%1: %2 is not found").arg(QLatin1String(caller), marker));
        return false;
    }
    m_html.insert(position, text);
    return true;
}

void AutoScheduleReport::addLabel(const QString &html)
{
    insertBefore(QLatin1String(kLabelMarker), QLatin1Char('\n') + html + QLatin1Char('\n'), "addLabel");
}

void AutoScheduleReport::addTable(const QString &topic, TableType type, const QList<ReportBlock> &blocks)
{
    // The area table has to be filled before createTopic() runs, because anchor and coverage rows
    // look up area names and offsets in it.
    initAreas();
    // The table marker's position names the topic; every insertion lands before the
    // marker, so it only moves forward and each topic of the page gets its own id.
    const int id = m_html.indexOf(QLatin1String(kTableMarker));
    if (id < 0) {
        logCritical(QStringLiteral("AutoScheduleReport::addTable: %1 is not found").arg(QLatin1String(kTableMarker)));
        return;
    }
    // The details go in before the summary line. The summary marker stands earlier in the page, so
    // inserting there first would push the table marker away from position id and the table would
    // land inside the text before it.
    m_html.insert(id, QLatin1Char('\n') + createTopic(topic, id, type, blocks) + QLatin1Char('\n'));
    insertBefore(QLatin1String(kSummaryMarker), QLatin1Char('\n') + createSummary(topic, id, blocks) + QLatin1Char('\n'),
                 "addTable");
}

void AutoScheduleReport::prepareHtml()
{
    // The browser gets the page as it stands now; a table added later stays invisible, and is
    // missing from a saved file, until this is called again.
    ui->web_view->setHtml(m_html);
}

// Errors decide the colour before warnings do: two errors and one warning give a red text with
// both counts, no errors and one warning an orange one, and nothing at all the green "No errors".
QString AutoScheduleReport::createResult(const QList<ReportBlock> &blocks) const
{
    const int errors = countErrors(blocks);
    const int warnings = countWarnings(blocks);
    if (errors == 0 && warnings == 0)
        return QStringLiteral("<font color=\"green\"> %1 </font>").arg(tr("No errors"));
    const QString counts = tr("%Ln Errors", nullptr, errors) + QStringLiteral(", ") + tr("%Ln Warnings", nullptr, warnings);
    if (errors > 0)
        return QStringLiteral("<font color=\"red\"> %1 </font>").arg(counts);
    return QStringLiteral("<font color=\"orange\"> %1 </font>").arg(counts);
}

QString AutoScheduleReport::createSummary(const QString &topic, int id, const QList<ReportBlock> &blocks) const
{
    // The href must match the id that createTitle() writes. With the table marker at position 1500
    // the link is "#details_1500" and the title's id "details_1500". The id is passed as text
    // because this form of arg() takes strings alone and fills the places in one pass, so a
    // percent sign in the topic does no harm.
    return QStringLiteral("<p><a href=\"#details_%1\"> %2</a>: %3 </p>")
            .arg(QString::number(id), topic, createResult(blocks));
}

QString AutoScheduleReport::createTitle(const QString &topic, int id, const QList<ReportBlock> &blocks)
{
    // The "#top" link leads to the heading of the template, whose id is "top". The fourth argument
    // is the upwards arrow, given by its code point to keep the source plain ASCII.
    return QStringLiteral("<p id=\"details_%1\"><b>%2:</b> %3 <a href=\"#top\">[top%4]</a></p>")
            .arg(QString::number(id), topic, createResult(blocks), QString(QChar(0x2191)));
}

QString AutoScheduleReport::createTopic(const QString &topic, int id, TableType type,
                                        const QList<ReportBlock> &blocks)
{
    // A rule without findings still gets its title, so the summary link has a target; the table is
    // left out.
    const QString title = createTitle(topic, id, blocks);
    if (blocks.isEmpty())
        return title;
    QString body;
    for (int i = 0; i < blocks.size(); ++i)
        body += createBlock(i, type, blocks.at(i));
    return title + QLatin1Char('\n') + QLatin1String(kRowIndent) + QLatin1String("<table id=\"style_table\">")
           + QLatin1String(kCellIndent) + QLatin1String("<thead>") + createHeader(type) + QLatin1String(kCellIndent)
           + QLatin1String("</thead>") + QLatin1String(kCellIndent) + QLatin1String("<tbody>") + body
           + QLatin1String(kCellIndent) + QLatin1String("</tbody>") + QLatin1String(kRowIndent)
           + QLatin1String("</table>") + QLatin1String(kFragmentEnd);
}

QString AutoScheduleReport::createHeader(TableType type)
{
    switch (type) {
    case ScheduleTable:
        return createScheduleHeader();
    case AnchorTable:
        return createAnchorHeader();
    case CoverageTable:
        return createCoverageHeader();
    case HoleTable:
        return createHoleHeader();
    }
    // Reached by a value outside the enum alone, since each of the four types returns above. The
    // table then has an empty head.
    logCritical(QStringLiteral("AutoScheduleReport::createHeader: Unknown table type = %1").arg(int(type)));
    return QString();
}

QString AutoScheduleReport::createScheduleHeader()
{
    return makeRow({QStringLiteral("#"), QStringLiteral("Source"), QStringLiteral("MAC"), QStringLiteral("Destination"),
                    QStringLiteral("MAC"), QStringLiteral("Slot"), QStringLiteral("Dimension"),
                    QStringLiteral("Distance"), QStringLiteral("Boundary"), QStringLiteral("Margin")},
                   QStringLiteral("th"));
}

QString AutoScheduleReport::createAnchorHeader()
{
    return makeRow({QStringLiteral("#"), QStringLiteral("Name"), QStringLiteral("MAC"), QStringLiteral("Type"),
                    QStringLiteral("Position"), QStringLiteral("Z"), QStringLiteral("Area")},
                   QStringLiteral("th"));
}

QString AutoScheduleReport::createCoverageHeader()
{
    return makeRow({QStringLiteral("#"), QStringLiteral("Type"), QStringLiteral("Count"), QStringLiteral("Area")},
                   QStringLiteral("th"));
}

QString AutoScheduleReport::createHoleHeader()
{
    return makeRow({QStringLiteral("Warning")}, QStringLiteral("th"));
}

// The item rows come first, then one full-width row with the block's messages, warnings before
// errors. A block may hold messages without items, as the numbering rule's does, or items without
// messages.
QString AutoScheduleReport::createBlock(int index, TableType type, const ReportBlock &block)
{
    QString rows;
    // Row numbers start at the block's position in the list and rise by one per item: the first
    // block's three anchors get 0, 1 and 2, which the anchor and coverage rows show as 1, 2 and 3.
    int n = index;
    for (const ReportBlock::Item &item : block.items)
        rows += createItem(n++, type, item);

    // The number of texts is what matters here, not their content: a single empty text still
    // produces a row, which appears as a blank line after the block and so separates groups. The
    // texts are HTML and are not escaped.
    const QStringList texts = block.warnings + block.errors;
    if (texts.size() == 1) {
        rows += createMessage(type, texts.first());
    } else if (texts.size() > 1) {
        QString list;
        for (const QString &text : texts)
            list += QLatin1String("<li> - ") + text + QLatin1String("</li>\n");
        rows += createMessage(type, list);
    }
    return rows;
}

QString AutoScheduleReport::createMessage(TableType type, const QString &text)
{
    // The message is one cell spanning the whole table. For a connector table columnCount() gives
    // 10, so the cell reads colspan="10".
    return QLatin1String(kRowIndent) + QLatin1String("<tr>") + QLatin1String(kCellIndent)
           + QStringLiteral("<td colspan=\"%1\">%2</td>").arg(QString::number(columnCount(type)), text)
           + QLatin1String(kRowIndent) + QLatin1String("</tr>") + QLatin1String(kFragmentEnd);
}

QString AutoScheduleReport::createItem(int index, TableType type, const ReportBlock::Item &item)
{
    switch (type) {
    case ScheduleTable:
        return createScheduleItem(index, item);
    case AnchorTable:
        return createAnchorItem(index, item);
    case CoverageTable:
        return createCoverageItem(index, item);
    case HoleTable:
        return createHoleItem(index, item);
    }
    logCritical(QStringLiteral("AutoScheduleReport::createItem: Unknown table type = %1").arg(int(type)));
    return QString();
}

QString AutoScheduleReport::createScheduleItem(int index, const ReportBlock::Item &item)
{
    Q_UNUSED(index)
    const auto *connector = dynamic_cast<const TDOAScheduleItem *>(item.object);
    const Document *document = currentDocument();
    const NodesModel *nodes = document ? document->getNodesModel() : nullptr;
    const Anchor *source = nullptr;
    const Anchor *destination = nullptr;
    if (connector && nodes) {
        // The ends are looked up by uid in the current document and not taken from the verified
        // data. An end that is no longer found leaves its name and MAC cells empty, and the
        // distance too.
        source = nodes->findAnchorByUID(connector->getString(QStringLiteral("src_uid")));
        destination = nodes->findAnchorByUID(connector->getString(QStringLiteral("dst_uid")));
    }

    // The link carries the position counted from 0 and shows it counted from 1: position 4 gives
    // "?itemIndex=4" with the text 5. The shown number is therefore the place in the schedule, not
    // the row in this table.
    const int position = item.properties.value(QStringLiteral("index"), 0).toInt();
    const QString link = makeLink(QStringLiteral("schedule"),
                                  item.properties.value(QStringLiteral("ScheduleUID")).toString(),
                                  QStringLiteral("?itemIndex=") + QString::number(position),
                                  QString::number(position + 1));

    QString distance;
    if (source && destination) {
        const double dx = source->getDouble(QStringLiteral("loc_x")) - destination->getDouble(QStringLiteral("loc_x"));
        const double dy = source->getDouble(QStringLiteral("loc_y")) - destination->getDouble(QStringLiteral("loc_y"));
        // Whole decimetres, shown in metres: 12345 mm reads 12.3.
        const double decimetres = std::floor(std::sqrt(dx * dx + dy * dy) / 100.0);
        // The 'g' format drops trailing zeros, so 12000 mm reads "12" and 12345 mm "12.3".
        distance = QString::number(decimetres / 10.0, 'g', 6);
    }

    QStringList cells{link,
                      source ? escaped(source->getName()) : QString(),
                      escaped(macOf(source)),
                      destination ? escaped(destination->getName()) : QString(),
                      escaped(macOf(destination))};
    if (connector) {
        // The margin is divided as an integer and shows whole metres: 15250 mm reads 15. Any
        // edge_type other than 0 counts as a boundary connector.
        cells << escaped(connector->getSlot()) << QString::number(connector->getDimension()) << distance
              << (connector->getInt(QStringLiteral("edge_type")) != 0 ? QStringLiteral("Yes") : QStringLiteral("No"))
              << QString::number(connector->getInt(QStringLiteral("margin")) / 1000);
    } else {
        // Without a connector the row still needs ten cells to keep the table's columns aligned.
        cells << QString() << QString() << distance << QString() << QString();
    }
    return makeRow(cells, QStringLiteral("td"));
}

QString AutoScheduleReport::createAnchorItem(int index, const ReportBlock::Item &item)
{
    const auto *anchor = dynamic_cast<const Anchor *>(item.object);
    if (!anchor)
        return makeRow({QString::number(index + 1), QString(), QString(), QString(), QString(), QString(), QString()},
                       QStringLiteral("td"));
    // An area uid that is not in the table gives a null area: the coordinates are then shown
    // without an offset and the area cell stays empty.
    const SubLocation *area = m_areas.value(anchor->getSubLocationUID());
    const QString position = QStringLiteral("(%1, %2)").arg(
            generateCoord(area, QStringLiteral("offset_x"), anchor->getDouble(QStringLiteral("loc_x"))),
            generateCoord(area, QStringLiteral("offset_y"), anchor->getDouble(QStringLiteral("loc_y"))));
    return makeRow({QString::number(index + 1),
                    makeLink(QStringLiteral("anchor"), anchor->getUID(), QString(), escaped(anchor->getName())),
                    escaped(macOf(anchor)), escaped(Anchor::GetDisplayType(anchor->getType())), position,
                    generateCoord(area, QStringLiteral("offset_z"), anchor->getDouble(QStringLiteral("loc_z"))),
                    escaped(generateAreaName(area))},
                   QStringLiteral("td"));
}

QString AutoScheduleReport::createCoverageItem(int index, const ReportBlock::Item &item)
{
    const auto *layer = dynamic_cast<const CoverageLayer *>(item.object);
    // The count comes from the item's properties, not from the layer, so it is shown even when the
    // object is no coverage layer.
    const QString count = QString::number(item.properties.value(QStringLiteral("count"), 0).toInt());
    if (!layer)
        return makeRow({QString::number(index + 1), QString(), count, QString()}, QStringLiteral("td"));
    return makeRow({QString::number(index + 1),
                    makeLink(QStringLiteral("coverage"), layer->getUID(), QString(), escaped(layer->getType())), count,
                    escaped(generateAreaName(layer->getString(QStringLiteral("sublocation_uid"))))},
                   QStringLiteral("td"));
}

QString AutoScheduleReport::createHoleItem(int index, const ReportBlock::Item &item)
{
    // This table consists of message rows, which createBlock() adds, so an item contributes
    // nothing.
    Q_UNUSED(index)
    Q_UNUSED(item)
    return QString();
}

// Adds the texts and the separate counter. A rule that lists five anchors without a message sets
// warningCount to 5, while a rule with one text per finding leaves the counter at 0; doing both
// for the same finding would count it twice.
int AutoScheduleReport::countWarnings(const QList<ReportBlock> &blocks) const
{
    int count = 0;
    for (const ReportBlock &block : blocks)
        count += block.warnings.size() + block.warningCount;
    return count;
}

int AutoScheduleReport::countErrors(const QList<ReportBlock> &blocks) const
{
    int count = 0;
    for (const ReportBlock &block : blocks)
        count += block.errors.size() + block.errorCount;
    return count;
}

QString AutoScheduleReport::generateCoord(const SubLocation *area, const QString &offsetKey, double valueMm) const
{
    // The offset is subtracted in millimetres before the conversion: 7500 mm in an area with
    // offset 2000 reads "5.50". Without an area the value is shown relative to the project's
    // origin.
    if (area)
        valueMm -= area->getDouble(offsetKey);
    return QString::number(valueMm / 1000.0, 'f', 2);
}

QString AutoScheduleReport::generateAreaName(const SubLocation *area)
{
    if (!area)
        return QString();
    QString name = area->getName();
    // The site is the area's parent object, but only if that is a Location; with another kind of
    // parent the name stands alone.
    if (const auto *site = dynamic_cast<const Location *>(area->parent()))
        name += QStringLiteral(" (") + site->getName() + QLatin1Char(')');
    return name;
}

QString AutoScheduleReport::generateAreaName(const QString &areaUid)
{
    return generateAreaName(m_areas.value(areaUid));
}

void AutoScheduleReport::initAreas()
{
    // An empty table is filled again at the next call, so a report started without a document or
    // without areas can still pick them up. Once filled it is not refreshed; the pointers belong
    // to the place model.
    if (!m_areas.isEmpty())
        return;
    const Document *document = currentDocument();
    if (!document)
        return;
    for (SubLocation *area : document->getPlaceModel()->getSubLocations())
        m_areas.insert(area->getUID(), area);
}

void AutoScheduleReport::onLinkClicked(const QUrl &url)
{
    if (url.scheme() != QLatin1String(kScheme)) {
        // Only the page's own anchors ("#top", "#details_N") are followed: the browser
        // would replace the report with whatever another address loads.
        if (url.isRelative() && url.path().isEmpty() && url.hasFragment())
            ui->web_view->setSource(url);
        return;
    }
    // The path is split while still encoded and decoded afterwards. A uid "a/b" travels as
    // "a%2Fb"; decoding first would turn it into two parts and leave "b" as the uid.
    const QString encoded = url.path(QUrl::FullyEncoded).section(QLatin1Char('/'), -1);
    const QString uid = QUrl::fromPercentEncoding(encoded.toLatin1());
    const QString host = url.host();
    if (host == QLatin1String("schedule")) {
        bool ok = false;
        int index = QUrlQuery(url).queryItemValue(QStringLiteral("itemIndex")).toInt(&ok);
        // A missing or unreadable index selects the first connector. A number outside the schedule
        // is turned away in selectScheduleItem().
        selectScheduleItem(uid, ok ? index : 0);
    } else if (host == QLatin1String("anchor")) {
        selectAnchor(uid);
    } else if (host == QLatin1String("coverage")) {
        selectCoverage(uid);
    }
}

void AutoScheduleReport::selectScheduleItem(const QString &uid, int index)
{
    Document *document = currentDocument();
    if (!document)
        return;
    TDOAModel *model = document->getTDOAModel();
    TDOASchedule *schedule = model->getSelectedSchedule();
    // The schedule is selected again only when another one is current, so links into the same
    // schedule just move the item selection.
    if (!schedule || schedule->getUID() != uid) {
        // A schedule that no longer exists leaves no schedule selected.
        schedule = model->findScheduleByUID(uid);
        model->selectSchedule(schedule);
    }
    // The schedule may have changed since the report was made, so the position is checked against
    // its present length. The link names a position, not a connector: after an insertion further
    // up it selects whatever stands there now.
    if (schedule && index >= 0 && index < schedule->getItems().size())
        model->selectScheduleItem(schedule->getItems().at(index));
}

void AutoScheduleReport::selectAnchor(const QString &uid)
{
    Document *document = currentDocument();
    if (!document)
        return;
    NodesModel *nodes = document->getNodesModel();
    // If the anchor has been removed since, the present selection stays as it is.
    if (Anchor *anchor = nodes->findAnchorByUID(uid))
        nodes->setSelectedAnchors(this, {anchor});
}

void AutoScheduleReport::selectCoverage(const QString &uid)
{
    Document *document = currentDocument();
    if (!document)
        return;
    CoverageModel *coverage = document->getCoverageModel();
    CoverageLayer *layer = coverage->findLayerByUID(uid);
    // Checked before the question about the editing mode, so that a link to a layer that is gone
    // does not make the user switch modes for nothing.
    if (!layer)
        return;
    QAction *editing = ActionManager::getInstance()->findAction(QStringLiteral("action_edit_coverage"));
    // Without such an action there is no mode to ask about and the layer is selected straight
    // away. Declining the question leaves both the mode and the selection unchanged.
    if (editing && !editing->isChecked()) {
        const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
                QMessageBox::Information, this, windowTitle(),
                tr("The selected coverage segment can only be shown in the coverage editing mode. "
                   "Do you want to enable this mode?"),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer != QMessageBox::Yes)
            return;
        // The mode goes on before the selection below, because the layer can only be shown in that
        // mode.
        editing->setChecked(true);
    }
    coverage->setSelectedLayers(this, {layer});
}

void AutoScheduleReport::on_buttons_clicked(QAbstractButton *button)
{
    // Any button other than Save closes the window, and with it deletes the dialog. Saving leaves
    // it open, also after a cancelled or failed save.
    if (ui->buttons->standardButton(button) != QDialogButtonBox::Save) {
        reject();
        return;
    }
    saveReport();
}

void AutoScheduleReport::saveReport()
{
    VornSetting *setting = VornSetting::getInstance();
    QString folder = setting->getString(QLatin1String(kDocumentsDirKey));
    // The fallback is the first documents folder the platform names; if it names none, the
    // proposal is the bare file name "Report".
    if (folder.isEmpty())
        folder = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
    const QString proposed =
            folder.isEmpty() ? QStringLiteral("Report") : folder + QDir::separator() + QStringLiteral("Report");

    QString kind;
    const QString path = PromptService::getInstance()->saveFile(this, tr("Save report"), proposed,
                                                                tr("PDF (*.pdf);;HTML (*.html)"),
                                                                PromptService::SaveMode::Replace, &kind);
    if (path.isEmpty())
        return;

    // The folder is remembered as soon as a file is chosen, before anything is written, so it is
    // proposed again even if saving fails.
    const QString chosenFolder = QFileInfo(path).absolutePath();
    setting->insert(QLatin1String(kDocumentsDirKey), chosenFolder);
    setting->notifyChanged(QLatin1String(kDocumentsDirKey), chosenFolder);

    // The kind of file selected decides the format, whatever the name says.
    const bool pdf = PromptService::filterSuffixes(kind).contains(QLatin1String("pdf"), Qt::CaseInsensitive);
    const bool saved = pdf ? savePdf(path) : saveHtml(path);
    if (!saved)
        PromptService::getInstance()->message(
                QMessageBox::Warning, this, tr("Save report"),
                tr("Error, unable to open file for exporting") + QStringLiteral("\n'%1'").arg(path),
                QMessageBox::Cancel, QMessageBox::NoButton);
}

bool AutoScheduleReport::savePdf(const QString &path)
{
    // Through a file of its own that replaces the target only once it is whole, as the HTML
    // is written: a failed print neither passes for a saved report nor destroys the file it
    // was to replace, and the report gets the permissions the HTML would get.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextDocument document;
    // Takes the page from the browser rather than from m_html, so the PDF holds what the window
    // shows.
    document.setHtml(ui->web_view->toHtml());
    {
        // The writer lives in a scope of its own so that it is finished with the file before
        // commit() puts the file in place.
        QPdfWriter writer(&file);
        // A printer's own resolution for a PDF, as in a print to file.
        writer.setResolution(kPdfResolution);
        writer.setPageSize(QPageSize(QPageSize::A4));
        document.print(&writer);
    }
    return file.commit();
}

bool AutoScheduleReport::saveHtml(const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    // The result of write() needs no check here: QSaveFile remembers a failed write, and commit()
    // then returns false and leaves the old file alone.
    file.write(ui->web_view->toHtml().toUtf8());
    return file.commit();
}
