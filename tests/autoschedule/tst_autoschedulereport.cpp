/*
 * Qt Test suite for the auto-schedule verification report window: it checks the markup the report
 * builds, what clicking its links does, and how it saves to PDF or HTML. Tests either read the
 * page text directly after adding labels and tables, or show the window and click real links and
 * buttons in it. Model data comes from an AutoScheduleFixture, and dialogs are answered by
 * ScriptedPrompts whose answers are queued before the click that opens them. The tests share one
 * checkable coverage action and the stored documents folder, and init() resets both before every
 * test row.
 */
#include "app/actionmanager.h"
#include "app/vornsetting.h"
#include "autoschedule/autoschedulereport.h"
#include "common/log.h"
#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "support/autoschedulefixture.h"
#include "support/capturedlog.h"
#include "support/scriptedprompts.h"
#include "support/tdoafixture.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFrame>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

namespace {

using Block = AutoScheduleReport::ReportBlock;
using Item = AutoScheduleReport::ReportBlock::Item;

// Settings key under which the report remembers the folder of the last save. The tests on saving
// read and write it, and init() removes it.
const QString kDocumentsKey = QStringLiteral("documents_dir");
// Compared letter for letter with the message box text in coverageLinks().
const QString kCoverageQuestion = QStringLiteral("The selected coverage segment can only be shown in the coverage "
                                                 "editing mode. Do you want to enable this mode?");

// A report window that deletes itself when closed; the test deletes what is left of it.
struct Report
{
    // The window gets no parent, so apart from its own deletion on close the test's Report object
    // is what ends its life.
    Report()
        : window(new AutoScheduleReport(nullptr))
    {
    }
    // After a close the QPointer is null, and deleting a null pointer does nothing, so the window
    // is not deleted twice.
    ~Report() { delete window.data(); }
    AutoScheduleReport *operator->() const { return window.data(); }

    // Tests that need rows on the page add their tables before calling this, because the page is
    // prepared here and not refreshed afterwards by the helper.
    void show()
    {
        window->prepareHtml();
        window->show();
        // Clicks and cursor rectangles need a window that is really laid out on the screen. A
        // failed QVERIFY here leaves this helper and not the calling test, which goes on with the
        // failure already recorded.
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    }
    QTextBrowser *browser() const { return child<QTextBrowser>(window.data(), "web_view"); }
    void click(QDialogButtonBox::StandardButton button) const
    {
        QTest::mouseClick(child<QDialogButtonBox>(window.data(), "buttons")->button(button), Qt::LeftButton);
    }

    // Becomes null by itself when the window is deleted, which closeButtonClosesTheWindow() uses
    // to see that it is gone.
    QPointer<AutoScheduleReport> window;
};

// A report whose page a test may replace.
class ReportPage : public AutoScheduleReport
{
public:
    using AutoScheduleReport::setPageText;
};

// The texts of the cells of the markup, in order.
QStringList cellsOf(const QString &html)
{
    // The lazy group ends at the nearest closing tag, and the dot also matches line breaks, so a
    // cell holding a multi-line list is still one match. "<th>#</th><td colspan=\"7\">x</td>"
    // gives "#" and "x". A cell with an attribute other than colspan is not matched at all.
    static const QRegularExpression cell(QStringLiteral("<t[dh](?: colspan=\"\\d+\")?>(.*?)</t[dh]>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QStringList cells;
    auto matches = cell.globalMatch(html);
    while (matches.hasNext())
        cells << matches.next().captured(1);
    return cells;
}

// Leaves warningCount and errorCount as a new block has them. Tests that depend on those counts
// set them on the block themselves, as topicResult() does.
Block blockOf(const QStringList &warnings, const QStringList &errors = {}, const QList<Item> &items = {})
{
    Block block;
    block.items = items;
    block.warnings = warnings;
    block.errors = errors;
    return block;
}

// The properties carry values of the row that do not come from the object, such as "count" in
// coverageRow() or "index" and "ScheduleUID" in scheduleLinks().
Item itemOf(IProperties *object, const QVariantHash &properties = {})
{
    Item item;
    item.object = object;
    item.properties = properties;
    return item;
}

// Clicks the occurrence-th link to href where a person would: on the middle of its first
// character, scrolled into view first.
void clickLink(QTextBrowser *browser, const QString &href, int occurrence = 0)
{
    QTextDocument *document = browser->document();
    for (QTextBlock block = document->begin(); block != document->end(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment text = fragment.fragment();
            // The order of the conditions matters: occurrence is counted down just for fragments
            // that link to href. With occurrence 1 the first match sees 1 > 0 and is skipped, and
            // the second sees 0 > 0 and is clicked.
            if (!text.charFormat().isAnchor() || text.charFormat().anchorHref() != href || occurrence-- > 0)
                continue;
            QTextCursor cursor(document);
            cursor.setPosition(text.position());
            // Placing the browser's own cursor on the link lets ensureCursorVisible() scroll to
            // it. The rectangles below are relative to the viewport, so they have to be taken
            // after the scrolling.
            browser->setTextCursor(cursor);
            browser->ensureCursorVisible();
            const QRect left = browser->cursorRect(cursor);
            cursor.setPosition(text.position() + 1);
            const QRect right = browser->cursorRect(cursor);
            // The cursor rectangles before and after the first character give its left and right
            // edges: with x at 40 and 48 the click lands at 44. Clicking exactly on an edge could
            // miss the link.
            const QPoint middle((left.x() + right.x()) / 2, left.center().y());
            // The click goes to the viewport, since that is the widget of a scroll area that
            // receives mouse events and whose coordinates cursorRect() uses.
            QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
            return;
        }
    }
    // Marks the running test as failed but returns from this helper alone, so the statements after
    // the call in the test still run.
    QFAIL(qPrintable(QStringLiteral("no link to %1 on the page").arg(href)));
}

} // namespace

// Qt Test calls the private slots in the order declared here: initTestCase() once, then init()
// before each test function and before each of its data rows. A slot ending in _data fills the
// table from which the slot of the same name fetches its values, so the column names in both must
// agree.
class TestAutoScheduleReport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void windowForm();
    void labelsKeepTheirOrder();
    void topicResult_data();
    void topicResult();
    void topicsGetTheirOwnIds();
    void headers_data();
    void headers();
    void blockOfItemsWithoutTexts();
    void blockMessages_data();
    void blockMessages();
    void missingMarker_data();
    void missingMarker();
    void unknownTableType();

    void scheduleRows_data();
    void scheduleRows();
    void anchorRows_data();
    void anchorRows();
    void coverageRow();

    void scheduleLinks_data();
    void scheduleLinks();
    void anchorLinks();
    void coverageLinks_data();
    void coverageLinks();
    void pageLinksScroll();
    void otherLinksChangeNothing();

    void saves_data();
    void saves();
    void proposedName_data();
    void proposedName();
    void cancelledChooserSavesNothing();
    void unwritableFolderWarns_data();
    void unwritableFolderWarns();
    void closeButtonClosesTheWindow();

private:
    // Stands in for the main window's coverage editing command.
    QAction *m_editCoverage = nullptr;
};

// The action is registered once for the whole run, because ActionManager is a shared instance. The
// test object is its parent and deletes it at the end.
void TestAutoScheduleReport::initTestCase()
{
    m_editCoverage = new QAction(this);
    m_editCoverage->setObjectName(QStringLiteral("action_edit_coverage"));
    m_editCoverage->setCheckable(true);
    ActionManager::getInstance()->bindButton(nullptr, m_editCoverage);
}

// Undoes what earlier rows leave behind. coverageLinks() checks and renames the shared action, and
// the save tests store a folder; without this reset the result of a row would depend on the rows
// that ran before it.
void TestAutoScheduleReport::init()
{
    m_editCoverage->setObjectName(QStringLiteral("action_edit_coverage"));
    m_editCoverage->setChecked(false);
    VornSetting::getInstance()->remove(kDocumentsKey);
}

void TestAutoScheduleReport::windowForm()
{
    // The debug entries are wanted here, unlike in the tests that look at log.errors alone. The
    // debug switch is global, hence it is turned off again below.
    CapturedLog log(true);
    Log::setDebug(true);
    {
        // The inner scope destroys the report before the log is compared, so that the "Destroyed"
        // entry has been written by then.
        Report report;
        QCOMPARE(report->objectName(), QStringLiteral("AutoScheduleReportClass"));
        QCOMPARE(report->windowTitle(), QStringLiteral("AutoSchedule: Verification Report"));
        QCOMPARE(report->size(), QSize(958, 698));
        // Deletion on close is what lets the Report helper and closeButtonClosesTheWindow() work
        // with a QPointer.
        QVERIFY(report->testAttribute(Qt::WA_DeleteOnClose));
        const Qt::WindowFlags flags = report->windowFlags();
        QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
        QVERIFY(flags & Qt::WindowStaysOnTopHint);
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowMaximizeButtonHint);
        QVERIFY(!report.browser()->openLinks());
        QVERIFY(!report.browser()->openExternalLinks());
        QCOMPARE(child<QFrame>(report.window, "line")->frameShape(), QFrame::HLine);
        auto *buttons = child<QDialogButtonBox>(report.window, "buttons");
        QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Save | QDialogButtonBox::Close);
        QVERIFY(report->getPageText().contains(QLatin1String("<title>Auto-schedule: verification</title>")));
    }
    Log::setDebug(false);
    QCOMPARE(log.debugEntries(),
             (QStringList{"AutoScheduleReport: Created", "AutoScheduleReport: Destroyed"}));
}

// A label is put in front of the LABEL marker and the marker stays on the page, so the next label
// lands after the previous one. The positions checked here are heading, first, second, marker,
// summary.
void TestAutoScheduleReport::labelsKeepTheirOrder()
{
    Report report;
    report->addLabel(QStringLiteral("<p>first</p>"));
    report->addLabel(QStringLiteral("<p>second</p>"));
    const QString page = report->getPageText();
    const int first = page.indexOf(QLatin1String("<p>first</p>"));
    const int second = page.indexOf(QLatin1String("<p>second</p>"));
    QVERIFY(first > page.indexOf(QLatin1String("<h1 id=\"top\">")));
    QVERIFY(second > first);
    QVERIFY(page.indexOf(QLatin1String("<!--LABEL-->")) > second);
    QVERIFY(page.indexOf(QLatin1String("<h2>Summary</h2>")) > second);
}

// The "warnings" and "errors" columns give the number of texts in each block, "warningCount" and
// "errorCount" the numbers a block carries besides its texts. The result adds both up over all
// blocks; any error makes it red, warnings alone make it orange, and neither makes it green.
void TestAutoScheduleReport::topicResult_data()
{
    QTest::addColumn<int>("blocks");
    QTest::addColumn<int>("warnings");
    QTest::addColumn<int>("errors");
    QTest::addColumn<int>("warningCount");
    QTest::addColumn<int>("errorCount");
    QTest::addColumn<QString>("result");

    QTest::newRow("no blocks") << 0 << 0 << 0 << 0 << 0 << "<font color=\"green\"> No errors </font>";
    QTest::newRow("an empty block") << 1 << 0 << 0 << 0 << 0 << "<font color=\"green\"> No errors </font>";
    QTest::newRow("two warnings") << 1 << 2 << 0 << 0 << 0 << "<font color=\"orange\"> 0 Errors, 2 Warnings </font>";
    // Two blocks, each with 1 text and a count of 2, make 2 * (1 + 2) = 6 warnings.
    QTest::newRow("counted warnings") << 2 << 1 << 0 << 2 << 0
                                      << "<font color=\"orange\"> 0 Errors, 6 Warnings </font>";
    // Exactly one is written in the singular while zero takes the plural, as the next row shows
    // with "1 Error, 0 Warnings".
    QTest::newRow("an error") << 1 << 1 << 1 << 0 << 0 << "<font color=\"red\"> 1 Error, 1 Warning </font>";
    QTest::newRow("a counted error") << 1 << 0 << 0 << 0 << 1 << "<font color=\"red\"> 1 Error, 0 Warnings </font>";
}

void TestAutoScheduleReport::topicResult()
{
    QFETCH(int, blocks);
    QFETCH(int, warnings);
    QFETCH(int, errors);
    QFETCH(int, warningCount);
    QFETCH(int, errorCount);
    QFETCH(QString, result);

    Block block;
    for (int i = 0; i < warnings; ++i)
        block.warnings << QStringLiteral("warning %1").arg(i);
    for (int i = 0; i < errors; ++i)
        block.errors << QStringLiteral("error %1").arg(i);
    block.warningCount = warningCount;
    block.errorCount = errorCount;

    Report report;
    // A topic's id is the position of the TABLE marker just before the topic is added. It has to
    // be read before addTable(), since the insertion moves the marker.
    const QString id = QString::number(report->getPageText().indexOf(QLatin1String("<!--TABLE-->")));
    QList<Block> topic;
    for (int i = 0; i < blocks; ++i)
        topic << block;
    report->addTable(QStringLiteral("Rule"), AutoScheduleReport::HoleTable, topic);
    const QString page = report->getPageText();

    const QString title = QStringLiteral("<p id=\"details_%1\"><b>Rule:</b> %2 <a href=\"#top\">[top\u2191]</a></p>")
                                  .arg(id, result);
    // The summary line links to the id that the title paragraph carries, and both show the same
    // result text.
    const QString summary = QStringLiteral("<p><a href=\"#details_%1\"> Rule</a>: %2 </p>").arg(id, result);
    QVERIFY2(page.contains(title), qPrintable(page));
    QVERIFY2(page.contains(summary), qPrintable(page));
    // Both markers must stay behind the inserted text, or the next topic would end up in front of
    // this one.
    QVERIFY(page.indexOf(summary) < page.indexOf(QLatin1String("<!--SUMMARY-->")));
    QVERIFY(page.indexOf(title) > page.indexOf(QLatin1String("<h2>Details</h2>")));
    QVERIFY(page.indexOf(title) < page.indexOf(QLatin1String("<!--TABLE-->")));
    // A topic without blocks gets a title and a summary line but no table. An empty block is
    // enough to get one.
    QCOMPARE(page.contains(QLatin1String("<table id=\"style_table\">")), blocks > 0);
}

// Reads the ids back from the finished page, once from the summary links and once from the titles,
// keyed by topic name. Equal maps mean that each summary link leads to its own topic's details.
void TestAutoScheduleReport::topicsGetTheirOwnIds()
{
    Report report;
    report->addTable(QStringLiteral("First"), AutoScheduleReport::HoleTable, {});
    report->addTable(QStringLiteral("Second"), AutoScheduleReport::HoleTable, {blockOf({QStringLiteral("gap")})});
    const QString page = report->getPageText();

    QHash<QString, QString> summaryIds;
    auto summaries = QRegularExpression(QStringLiteral("<a href=\"#details_(\\d+)\"> (\\w+)</a>")).globalMatch(page);
    while (summaries.hasNext()) {
        const auto match = summaries.next();
        summaryIds.insert(match.captured(2), match.captured(1));
    }
    QHash<QString, QString> titleIds;
    auto titles = QRegularExpression(QStringLiteral("<p id=\"details_(\\d+)\"><b>(\\w+):</b>")).globalMatch(page);
    while (titles.hasNext()) {
        const auto match = titles.next();
        titleIds.insert(match.captured(2), match.captured(1));
    }
    QCOMPARE(summaryIds.size(), 2);
    QCOMPARE(summaryIds, titleIds);
    // The first topic pushes the TABLE marker further down the page, so the second one gets a
    // larger number as its id.
    QVERIFY(summaryIds.value(QStringLiteral("First")) != summaryIds.value(QStringLiteral("Second")));
    // Summaries and details keep the order of the topics.
    QVERIFY(page.indexOf(QLatin1String("> First</a>")) < page.indexOf(QLatin1String("> Second</a>")));
    QVERIFY(page.indexOf(QLatin1String("<b>First:</b>")) < page.indexOf(QLatin1String("<b>Second:</b>")));
}

// Table types travel as int, which the test data table stores without any registration, and are
// cast back in headers(). The lengths of these lists, 10, 7, 4 and 1, are also the column spans
// expected in blockMessages_data().
void TestAutoScheduleReport::headers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("schedule") << int(AutoScheduleReport::ScheduleTable)
                              << QStringList{"#", "Source", "MAC", "Destination", "MAC", "Slot", "Dimension",
                                             "Distance", "Boundary", "Margin"};
    QTest::newRow("anchor") << int(AutoScheduleReport::AnchorTable)
                            << QStringList{"#", "Name", "MAC", "Type", "Position", "Z", "Area"};
    QTest::newRow("coverage") << int(AutoScheduleReport::CoverageTable) << QStringList{"#", "Type", "Count", "Area"};
    QTest::newRow("hole") << int(AutoScheduleReport::HoleTable) << QStringList{"Warning"};
}

void TestAutoScheduleReport::headers()
{
    QFETCH(int, type);
    QFETCH(QStringList, cells);
    Report report;
    const QString header = report->createHeader(AutoScheduleReport::TableType(type));
    // cellsOf() accepts both th and td, so counting the th tags separately proves that these are
    // header cells.
    QCOMPARE(header.count(QLatin1String("<th>")), cells.size());
    QCOMPARE(cellsOf(header), cells);
    // The message row of the type spans all its columns.
    QVERIFY(report->createMessage(AutoScheduleReport::TableType(type), QStringLiteral("x"))
                    .contains(QStringLiteral("<td colspan=\"%1\">x</td>").arg(cells.size())));
}

// Without warnings or errors a block has no message row: 1 header row and 3 item rows make 4, and
// no cell spans columns.
void TestAutoScheduleReport::blockOfItemsWithoutTexts()
{
    AutoScheduleFixture fixture;
    const QList<Item> items{itemOf(fixture.addAnchor("A", 0, 0)), itemOf(fixture.addAnchor("B", 0, 0)),
                            itemOf(fixture.addAnchor("C", 0, 0))};
    Report report;
    report->addTable(QStringLiteral("Rule"), AutoScheduleReport::AnchorTable, {blockOf({}, {}, items)});
    const QString page = report->getPageText();
    // Cuts away the page before the first table so that the tag counts cover the table alone.
    const QString table = page.mid(page.indexOf(QLatin1String("<table")));
    QCOMPARE(table.count(QLatin1String("<tr>")), 4);
    QCOMPARE(table.count(QLatin1String("<th>")), 7);
    QVERIFY(!table.contains(QLatin1String("colspan")));
    const QStringList cells = cellsOf(table);
    QCOMPARE(cells.size(), 7 + 3 * 7);
    // The 7 header cells take indexes 0 to 6, so the rows begin at 7, 14 and 21, and their first
    // cells hold the running numbers.
    QCOMPARE((QStringList{cells.at(7), cells.at(14), cells.at(21)}), (QStringList{"1", "2", "3"}));
}

// The texts are markup and go into the row unescaped. A single text stands in the cell as it is;
// several become list entries in one cell, all warnings before the errors. An empty "row" means
// that no message row is expected.
void TestAutoScheduleReport::blockMessages_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QString>("row");

    QTest::newRow("no texts") << int(AutoScheduleReport::HoleTable) << QStringList{} << QStringList{} << QString();
    QTest::newRow("one warning, unchanged")
            << int(AutoScheduleReport::HoleTable) << QStringList{"Unused slot number: <b>1B</b>"} << QStringList{}
            << "<td colspan=\"1\">Unused slot number: <b>1B</b></td>";
    QTest::newRow("one error") << int(AutoScheduleReport::ScheduleTable) << QStringList{}
                               << QStringList{"a<br>b"} << "<td colspan=\"10\">a<br>b</td>";
    QTest::newRow("two warnings and an error, warnings first")
            << int(AutoScheduleReport::AnchorTable) << QStringList{"w1", "w2"} << QStringList{"e1"}
            << "<td colspan=\"7\"><li> - w1</li>\n<li> - w2</li>\n<li> - e1</li>\n</td>";
}

void TestAutoScheduleReport::blockMessages()
{
    QFETCH(int, type);
    QFETCH(QStringList, warnings);
    QFETCH(QStringList, errors);
    QFETCH(QString, row);

    Report report;
    const QString html = report->createBlock(0, AutoScheduleReport::TableType(type), blockOf(warnings, errors));
    // The single row counted here is the message row: createBlock() adds no header of its own.
    QCOMPARE(html.count(QLatin1String("<tr>")), row.isEmpty() ? 0 : 1);
    if (!row.isEmpty())
        QVERIFY2(html.contains(row), qPrintable(html));
}

// Each row takes one marker off the page and states which parts can still be added.
void TestAutoScheduleReport::missingMarker_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<bool>("labelShown");
    QTest::addColumn<bool>("titleShown");
    QTest::addColumn<bool>("summaryShown");

    QTest::newRow("label") << "<!--LABEL-->" << "AutoScheduleReport::addLabel: <!--LABEL--> is not found" << false
                           << true << true;
    // Title and table do not depend on the SUMMARY marker, so just the line in the summary is
    // lost.
    QTest::newRow("summary") << "<!--SUMMARY-->" << "AutoScheduleReport::addTable: <!--SUMMARY--> is not found"
                             << true << true << false;
    // Without the TABLE marker addTable() gives up before the summary, so no summary link is left
    // pointing at details that do not exist.
    QTest::newRow("table") << "<!--TABLE-->" << "AutoScheduleReport::addTable: <!--TABLE--> is not found" << true
                           << false << false;
}

void TestAutoScheduleReport::missingMarker()
{
    QFETCH(QString, marker);
    QFETCH(QString, logged);
    QFETCH(bool, labelShown);
    QFETCH(bool, titleShown);
    QFETCH(bool, summaryShown);

    CapturedLog log;
    // The Report helper cannot replace the page text, so this test creates the subclass itself. It
    // deletes it before the first comparison, because a failing QCOMPARE returns at once and would
    // skip the deletion.
    auto *report = new ReportPage;
    // QString::remove() changes the string it is called on, hence the copy of the page text.
    report->setPageText(QString(report->getPageText()).remove(marker));
    report->addLabel(QStringLiteral("<p>label</p>"));
    report->addTable(QStringLiteral("Rule"), AutoScheduleReport::HoleTable, {});
    const QString page = report->getPageText();
    delete report;

    // A missing marker is logged exactly once, even though both addLabel() and addTable() run.
    QCOMPARE(log.errors, QStringList{logged});
    QCOMPARE(page.contains(QLatin1String("<p>label</p>")), labelShown);
    QCOMPARE(page.contains(QLatin1String("<b>Rule:</b>")), titleShown);
    QCOMPARE(page.contains(QLatin1String("> Rule</a>")), summaryShown);
}

// A value outside the four table types gives empty markup and a log entry from createHeader() and
// createItem(). createMessage() logs nothing and still writes the text, in a cell with a span of
// 0.
void TestAutoScheduleReport::unknownTableType()
{
    AutoScheduleFixture fixture;
    const auto unknown = AutoScheduleReport::TableType(7);
    CapturedLog log;
    Report report;
    QCOMPARE(report->createHeader(unknown), QString());
    QCOMPARE(report->createItem(0, unknown, itemOf(fixture.addAnchor("A", 0, 0))), QString());
    QVERIFY(report->createMessage(unknown, QStringLiteral("x")).contains(QLatin1String("<td colspan=\"0\">x</td>")));
    QCOMPARE(log.errors, (QStringList{"AutoScheduleReport::createHeader: Unknown table type = 7",
                                      "AutoScheduleReport::createItem: Unknown table type = 7"}));
}

// Distances are in millimetres and shown in metres, cut to one decimal and not rounded: 12345
// becomes 12.3 and 99 becomes 0, where rounding would give 0.1. The margin is divided by 1000 and
// cut towards zero, so 2999 becomes 2. Edge type 0 shows "No", and the types 1 and 2 used here
// show "Yes".
void TestAutoScheduleReport::scheduleRows_data()
{
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<double>("destinationX");
    QTest::addColumn<bool>("destinationExists");
    QTest::addColumn<int>("edgeType");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QStringList>("cells");

    QTest::newRow("12345 mm apart, margin 2999, boundary")
            << "Src" << 12345.0 << true << 2 << 2999
            << QStringList{"Src", "AAAAAAAAAAA1", "Dst", "BBBBBBBBBBB2", "3A", "1", "12.3", "Yes", "2"};
    QTest::newRow("20000 mm apart, no boundary")
            << "Src" << 20000.0 << true << 0 << 1000
            << QStringList{"Src", "AAAAAAAAAAA1", "Dst", "BBBBBBBBBBB2", "3A", "1", "20", "No", "1"};
    QTest::newRow("negative margin truncates towards zero")
            << "Src" << 99.0 << true << 0 << -1999
            << QStringList{"Src", "AAAAAAAAAAA1", "Dst", "BBBBBBBBBBB2", "3A", "1", "0", "No", "-1"};
    // An unknown destination leaves its name, its MAC and the distance blank, while the values of
    // the schedule item itself are still shown.
    QTest::newRow("missing destination")
            << "Src" << 12345.0 << false << 1 << 0
            << QStringList{"Src", "AAAAAAAAAAA1", "", "", "3A", "1", "", "Yes", "0"};
    // If the cells were filled in by chained QString::arg() calls, the markers in this name would
    // be replaced by later values. The name has to come out unchanged.
    QTest::newRow("name with place markers")
            << "%2 %10" << 12345.0 << true << 0 << 0
            << QStringList{"%2 %10", "AAAAAAAAAAA1", "Dst", "BBBBBBBBBBB2", "3A", "1", "12.3", "No", "0"};
    QTest::newRow("name with markup")
            << "<b>&" << 12345.0 << true << 0 << 0
            << QStringList{"&lt;b&gt;&amp;", "AAAAAAAAAAA1", "Dst", "BBBBBBBBBBB2", "3A", "1", "12.3", "No", "0"};
}

void TestAutoScheduleReport::scheduleRows()
{
    QFETCH(QString, sourceName);
    QFETCH(double, destinationX);
    QFETCH(bool, destinationExists);
    QFETCH(int, edgeType);
    QFETCH(int, margin);
    QFETCH(QStringList, cells);

    AutoScheduleFixture fixture;
    // The MAC is stored in lower case, and the row is expected to show it in upper case.
    Anchor *source = TDOAFixture::addAnchor(*fixture.nodes(), QStringLiteral("src"), QStringLiteral("aaaaaaaaaaa1"));
    source->insert(QStringLiteral("name"), sourceName);
    if (destinationExists) {
        Anchor *destination =
                TDOAFixture::addAnchor(*fixture.nodes(), QStringLiteral("dst"), QStringLiteral("bbbbbbbbbbb2"));
        destination->insert(QStringLiteral("name"), QStringLiteral("Dst"));
        destination->insert(QStringLiteral("loc_x"), destinationX);
    }
    TDOASchedule *schedule = fixture.addSchedule(QStringLiteral("Checked"));
    // This uid holds characters with a meaning in a URL. Unencoded, the slash would split the
    // path, and the question mark and hash would begin a query and a fragment.
    schedule->insert(QStringLiteral("uid"), QStringLiteral("S/1 ?#%"));
    for (int i = 0; i < 5; ++i)
        fixture.connect(schedule, QStringLiteral("src"), QStringLiteral("dst"), 1, QStringLiteral("3A"));
    // Just the item at index 4 gets the edge type and margin of the data row, so values taken from
    // one of the other four items would show.
    TDOAScheduleItem *item = schedule->getItems().at(4);
    item->insert(QStringLiteral("edge_type"), edgeType);
    item->insert(QStringLiteral("margin"), margin);

    Report report;
    const QStringList row = cellsOf(report->createItem(0, AutoScheduleReport::ScheduleTable, Item::createItem(*schedule, 4)));
    QCOMPARE(row.size(), 10);
    // The number shown is the item's place in the schedule, 4 + 1 = 5, and not the row number, for
    // which createItem() is given 0. The link carries the index counted from zero.
    QCOMPARE(row.first(), QStringLiteral(" <a href=\"morvande://schedule/S%2F1%20%3F%23%25?itemIndex=4\">5</a> "));
    QCOMPARE(row.mid(1), cells);
}

// Positions are in metres with two decimals, relative to the anchor's area. With the offsets set
// in anchorRows(), x is (15000 - 2500) / 1000 = 12.50, y is (0 - 1000) / 1000 = -1.00 and z is
// (3000 - 250) / 1000 = 2.75. Without an area the plain coordinates are shown.
void TestAutoScheduleReport::anchorRows_data()
{
    QTest::addColumn<bool>("inArea");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("cells");

    QTest::newRow("in an area") << true << "A1"
                                << QStringList{"2", " <a href=\"morvande://anchor/a%201\">A1</a> ", "CCCCCCCCCCC3",
                                               "Anchor", "(12.50, -1.00)", "2.75", "Hall &lt;1&gt; (Site &amp; Co)"};
    QTest::newRow("without area") << false << "<b>&"
                                  << QStringList{"2", " <a href=\"morvande://anchor/a%201\">&lt;b&gt;&amp;</a> ",
                                                 "CCCCCCCCCCC3", "Anchor", "(15.00, 0.00)", "3.00", ""};
}

void TestAutoScheduleReport::anchorRows()
{
    QFETCH(bool, inArea);
    QFETCH(QString, name);
    QFETCH(QStringList, cells);

    AutoScheduleFixture fixture;
    SubLocation *area = fixture.addArea(fixture.addSite(QStringLiteral("Site & Co")), QStringLiteral("Hall <1>"));
    // The area exists in both rows, but its offsets must count for an anchor that refers to it and
    // for no other.
    area->insert(QStringLiteral("offset_x"), 2500.0);
    area->insert(QStringLiteral("offset_y"), 1000.0);
    area->insert(QStringLiteral("offset_z"), 250.0);
    Anchor *anchor = TDOAFixture::addAnchor(*fixture.nodes(), QStringLiteral("a 1"), QStringLiteral("ccccccccccc3"));
    anchor->insert(QStringLiteral("name"), name);
    anchor->setType(QStringLiteral("ANCHOR"));
    anchor->insert(QStringLiteral("loc_x"), 15000.0);
    anchor->insert(QStringLiteral("loc_z"), 3000.0);
    if (inArea)
        anchor->setSubLocationUID(area->getUID());

    Report report;
    // createItem() is called directly here, so the areas have to be prepared first. coverageRow()
    // gets its area name through addTable() without this step.
    report->initAreas();
    // Row index 1 gives the running number "2". Unlike in a schedule row, the link is on the name
    // and not on the number.
    QCOMPARE(cellsOf(report->createItem(1, AutoScheduleReport::AnchorTable, itemOf(anchor))), cells);
}

// The count comes from the item's properties, while type, uid and area come from the layer.
void TestAutoScheduleReport::coverageRow()
{
    AutoScheduleFixture fixture;
    SubLocation *area = fixture.addArea(fixture.addSite(QStringLiteral("Main")), QStringLiteral("Loose"));
    auto *layer = new CoverageLayer;
    layer->insert(QStringLiteral("uid"), QStringLiteral("L1"));
    layer->insert(QStringLiteral("type"), QStringLiteral("0D"));
    layer->insert(QStringLiteral("sublocation_uid"), area->getUID());
    fixture.document()->getCoverageModel()->insertLayer(nullptr, layer, false);

    Report report;
    report->addTable(QStringLiteral("Segments"), AutoScheduleReport::CoverageTable,
                     {blockOf({QStringLiteral("too few")}, {}, {itemOf(layer, {{QStringLiteral("count"), 2}})})});
    const QStringList cells = cellsOf(report->getPageText());
    // The first 4 cells are the header and are skipped. The warning comes last, because the
    // message row follows the item rows of its block.
    QCOMPARE(cells.mid(4), (QStringList{"1", " <a href=\"morvande://coverage/L1\">0D</a> ", "2", "Loose (Main)", "too few"}));
}

// An empty schedule name means that none is selected afterwards, and item -1 that no item is. A
// stale uid clears the selection, and an index past the end still selects the schedule: each has 3
// items, so 3 is the first index that does not exist.
void TestAutoScheduleReport::scheduleLinks_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("selectedSchedule");
    QTest::addColumn<int>("selectedItem");

    QTest::newRow("another schedule") << "Second" << 2 << "Second" << 2;
    QTest::newRow("the selected schedule") << "First" << 1 << "First" << 1;
    QTest::newRow("stale uid") << "gone" << 1 << "" << -1;
    QTest::newRow("index beyond the items") << "Second" << 3 << "Second" << -1;
}

void TestAutoScheduleReport::scheduleLinks()
{
    QFETCH(QString, target);
    QFETCH(int, index);
    QFETCH(QString, selectedSchedule);
    QFETCH(int, selectedItem);

    AutoScheduleFixture fixture;
    fixture.addAnchor(QStringLiteral("A"), 0, 0);
    // "Second" is added without being selected, so "First" is the selected schedule when the link
    // is clicked.
    TDOASchedule *second = fixture.addSchedule(QStringLiteral("Second"), false);
    second->insert(QStringLiteral("uid"), QStringLiteral("2nd/ schedule?#"));
    TDOASchedule *first = fixture.addSchedule(QStringLiteral("First"));
    for (TDOASchedule *schedule : {first, second}) {
        for (int i = 0; i < 3; ++i)
            fixture.connect(schedule, QStringLiteral("A"), QStringLiteral("A"), 0);
    }
    TDOASchedule *linked = fixture.tdoa()->findSchedule(target);
    // No schedule is called "gone", so there the target itself serves as a uid that leads nowhere.
    const QString uid = linked ? linked->getUID() : target;
    // The row's object is an item of "First" in every case. The link is built from the two
    // properties, which is how it can point at another schedule or at a missing one.
    const Item item = itemOf(first->getItems().at(0), {{QStringLiteral("index"), index},
                                                       {QStringLiteral("ScheduleUID"), uid}});
    // Created after the schedules are set up, so that it counts just the events caused by the
    // click.
    QSignalSpy selections(fixture.tdoa(), &TDOAModel::NotifyScheduleEvent);

    Report report;
    report->addTable(QStringLiteral("Items"), AutoScheduleReport::ScheduleTable, {blockOf({}, {}, {item})});
    report.show();
    clickLink(report.browser(), QStringLiteral("morvande://schedule/")
                                        + QString::fromLatin1(QUrl::toPercentEncoding(uid))
                                        + QStringLiteral("?itemIndex=") + QString::number(index));

    TDOASchedule *selected = fixture.tdoa()->getSelectedSchedule();
    QCOMPARE(selected ? selected->getName() : QString(), selectedSchedule);
    // The selected schedule is not selected again.
    QCOMPARE(selections.size(), target == QLatin1String("First") ? 0 : 1);
    const QList<TDOAScheduleItem *> items = fixture.tdoa()->getSelectedScheduleItems();
    if (selectedItem < 0)
        QCOMPARE(items.size(), 0);
    else
        QCOMPARE(items, QList<TDOAScheduleItem *>{selected->getItems().at(selectedItem)});
    QVERIFY(report->isVisible());
}

// Another anchor is selected beforehand, which shows that following a link replaces the selection
// and does not add to it.
void TestAutoScheduleReport::anchorLinks()
{
    AutoScheduleFixture fixture;
    Anchor *other = fixture.addAnchor(QStringLiteral("other"), 0, 0);
    Anchor *anchor = fixture.addAnchor(QStringLiteral("a/1 ?"), 0, 0);
    fixture.nodes()->setSelectedAnchors(nullptr, {other});

    Report report;
    report->addTable(QStringLiteral("Anchors"), AutoScheduleReport::AnchorTable, {blockOf({}, {}, {itemOf(anchor)})});
    report.show();
    clickLink(report.browser(), QStringLiteral("morvande://anchor/a%2F1%20%3F"));
    QCOMPARE(fixture.nodes()->getSelectedAnchors(), QList<Anchor *>{anchor});

    // An anchor that no longer exists selects nothing and leaves the selection alone.
    report->onLinkClicked(QUrl(QStringLiteral("morvande://anchor/gone")));
    QCOMPARE(fixture.nodes()->getSelectedAnchors(), QList<Anchor *>{anchor});
}

// An answer of -1 means that no question may appear. Cancel is the answer for a message box closed
// without a choice, and it counts like No: neither the selection nor the editing mode changes.
void TestAutoScheduleReport::coverageLinks_data()
{
    QTest::addColumn<QString>("editing");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("editingAfter");

    QTest::newRow("off, No") << "off" << int(QMessageBox::No) << false << false;
    QTest::newRow("off, closed") << "off" << int(QMessageBox::Cancel) << false << false;
    QTest::newRow("off, Yes") << "off" << int(QMessageBox::Yes) << true << true;
    QTest::newRow("on") << "on" << -1 << true << true;
    // When the command cannot be found there is no mode to switch on, so the layer is selected
    // without a question.
    QTest::newRow("no such command") << "absent" << -1 << true << false;
}

void TestAutoScheduleReport::coverageLinks()
{
    QFETCH(QString, editing);
    QFETCH(int, answer);
    QFETCH(bool, selected);
    QFETCH(bool, editingAfter);

    AutoScheduleFixture fixture;
    CoverageModel *coverage = fixture.document()->getCoverageModel();
    auto *layer = new CoverageLayer;
    layer->insert(QStringLiteral("uid"), QStringLiteral("L 1"));
    layer->insert(QStringLiteral("type"), QStringLiteral("1D"));
    coverage->insertLayer(nullptr, layer, false);
    m_editCoverage->setChecked(editing == QLatin1String("on"));
    // The action is looked up by its object name, so renaming it makes the command disappear for
    // this row. init() gives it its name back.
    if (editing == QLatin1String("absent"))
        m_editCoverage->setObjectName(QStringLiteral("action_edit_coverage_elsewhere"));

    Report report;
    report->addTable(QStringLiteral("Segments"), AutoScheduleReport::CoverageTable, {blockOf({}, {}, {itemOf(layer)})});
    report.show();
    // The answer has to be waiting before the click, because the message box opens and is answered
    // while the click is being handled.
    ScriptedPrompts prompts;
    if (answer >= 0)
        prompts.answerMessage(QMessageBox::StandardButton(answer));
    clickLink(report.browser(), QStringLiteral("morvande://coverage/L%201"));

    QCOMPARE(prompts.calls().size(), answer >= 0 ? 1 : 0);
    if (answer >= 0) {
        const ScriptedPrompts::Call &call = prompts.calls().first();
        QCOMPARE(call.icon, QMessageBox::Information);
        QCOMPARE(call.title, QStringLiteral("AutoSchedule: Verification Report"));
        QCOMPARE(call.text, kCoverageQuestion);
        QCOMPARE(call.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(call.defaultButton, QMessageBox::Yes);
    }
    QCOMPARE(coverage->getSelectedLayers(), selected ? QList<CoverageLayer *>{layer} : QList<CoverageLayer *>{});
    QCOMPARE(m_editCoverage->isChecked(), editingAfter);
}

// Two topics of 60 rows each in a window 400 pixels high make a page far longer than the view, so
// both jumps need real scrolling.
void TestAutoScheduleReport::pageLinksScroll()
{
    AutoScheduleFixture fixture;
    QList<Item> items;
    for (int i = 0; i < 60; ++i)
        items << itemOf(fixture.addAnchor(QStringLiteral("A%1").arg(i), 0, 0));
    Report report;
    report->addTable(QStringLiteral("First"), AutoScheduleReport::AnchorTable, {blockOf({}, {}, items)});
    // Read before the second addTable(), because the marker's position at that moment becomes the
    // topic's id.
    const QString secondId = QString::number(report->getPageText().indexOf(QLatin1String("<!--TABLE-->")));
    report->addTable(QStringLiteral("Second"), AutoScheduleReport::AnchorTable, {blockOf({}, {}, items)});
    report->resize(600, 400);
    report.show();
    QTextBrowser *browser = report.browser();
    // The text block near the top left corner of the viewport is the first line in view. A lambda
    // is used because it has to be asked again after each jump.
    const auto firstLineShown = [browser] { return browser->cursorForPosition(QPoint(10, 10)).block().text().trimmed(); };
    QCOMPARE(firstLineShown(), QStringLiteral("Auto-schedule: verification"));

    clickLink(browser, QStringLiteral("#details_") + secondId);
    QVERIFY2(firstLineShown().startsWith(QLatin1String("Second:")), qPrintable(firstLineShown()));
    // The second topic lies behind 60 rows of the first, so its title is past the middle of the
    // scroll range.
    QVERIFY(browser->verticalScrollBar()->value() > browser->verticalScrollBar()->maximum() / 2);

    // The second topic's way back up.
    clickLink(browser, QStringLiteral("#top"), 1);
    QCOMPARE(firstLineShown(), QStringLiteral("Auto-schedule: verification"));
}

void TestAutoScheduleReport::otherLinksChangeNothing()
{
    AutoScheduleFixture fixture;
    TDOASchedule *schedule = fixture.addSchedule(QStringLiteral("S"));
    Report report;
    report->addTable(QStringLiteral("Rule"), AutoScheduleReport::HoleTable, {});
    report.show();
    // A browser that followed one of the links would show another page or none, so comparing its
    // markup before and after reveals any navigation.
    const QString shown = report.browser()->toHtml();
    QSignalSpy schedules(fixture.tdoa(), &TDOAModel::NotifyScheduleEvent);
    int anchorEvents = 0;
    connect(fixture.nodes(), &NodesModel::NotifyAnchorEvent, this, [&anchorEvents] { ++anchorEvents; });

    // The zone link carries the uid of a real schedule, so a handler that ignored the kind of link
    // would select it and be noticed. The other two have a foreign scheme or none.
    for (const QString &link : {QStringLiteral("morvande://zone/") + schedule->getUID(),
                                QStringLiteral("https://example.com/page"), QStringLiteral("page.html")})
        report->onLinkClicked(QUrl(link));
    QCOMPARE(schedules.size(), 0);
    QCOMPARE(anchorEvents, 0);
    QCOMPARE(report.browser()->toHtml(), shown);
}

void TestAutoScheduleReport::saves_data()
{
    // The name as typed, the kind of file selected in the chooser (none: its first) and the file written.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("pdf");
    const QString pdf = QStringLiteral("PDF (*.pdf)");
    const QString html = QStringLiteral("HTML (*.html)");
    // The suffix is compared without regard to case, so "r.PDF" is kept as typed and does not
    // become "r.PDF.pdf".
    QTest::newRow("r.PDF") << "r.PDF" << QString() << "r.PDF" << true;
    // Names beginning with "old" make saves() create a file of that name first, so that the report
    // has something to overwrite.
    QTest::newRow("r.pdf over an older file") << "old.pdf" << QString() << "old.pdf" << true;
    QTest::newRow("r.html, HTML selected") << "r.html" << html << "r.html" << false;
    QTest::newRow("r.html over an older file") << "old.html" << html << "old.html" << false;
    QTest::newRow("no suffix, first kind") << "report" << QString() << "report.pdf" << true;
    QTest::newRow("no suffix, PDF selected") << "verif1" << pdf << "verif1.pdf" << true;
    QTest::newRow("no suffix, HTML selected") << "verif1" << html << "verif1.html" << false;
    // A dot in the name is no suffix of the kind selected.
    QTest::newRow("a dot, PDF selected") << "Report v1.2" << pdf << "Report v1.2.pdf" << true;
    QTest::newRow("a dot, HTML selected") << "Report v1.2" << html << "Report v1.2.html" << false;
    // The kind selected decides the format, and the name says it.
    QTest::newRow("r.pdf, HTML selected") << "r.pdf" << html << "r.pdf.html" << false;
    QTest::newRow("r.htm, PDF selected") << "r.htm" << pdf << "r.htm.pdf" << true;
}

void TestAutoScheduleReport::saves()
{
    QFETCH(QString, name);
    QFETCH(QString, selected);
    QFETCH(QString, written);
    QFETCH(bool, pdf);

    AutoScheduleFixture fixture;
    Anchor *anchor = fixture.addAnchor(QStringLiteral("z"), 0, 0);
    // A name outside ASCII shows that the HTML is written as UTF-8, in which this letter is the
    // two bytes C3 AB checked below.
    anchor->insert(QStringLiteral("name"), QStringLiteral("Zo\u00eb"));
    const QString folder = TestEnvironment::makeTempDir(QStringLiteral("saves-") + name);
    const QString path = folder + QLatin1Char('/') + written;
    // A new report is written with the permissions any new file of the user's gets; one
    // written over an older file keeps the older file's.
    QFile::Permissions permissions;
    {
        // The permissions of a new file depend on the user's umask, so they are read from a probe
        // file. It is removed again because the folder is later expected to hold the report alone.
        QFile probe(folder + QStringLiteral("/probe"));
        QVERIFY(probe.open(QIODevice::WriteOnly));
        permissions = probe.permissions();
        probe.remove();
    }
    if (name.startsWith(QLatin1String("old"))) {
        QFile older(path);
        QVERIFY(older.open(QIODevice::WriteOnly));
        // Filler for the older file. If the new content were written over it without replacing all
        // of it, a run of x would remain, which the HTML branch looks for.
        older.write(QByteArray(100000, 'x'));
        older.close();
        // Read and write for the owner and read for the group. Qt reports the owner's rights a
        // second time as those of the current user, so both sets are needed for the comparison
        // with permissions() to hold.
        permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup;
        QVERIFY(older.setPermissions(permissions));
    }
    // Starts after the setup, so the single change expected at the end is the one made by saving.
    QSignalSpy changes(VornSetting::getInstance(), &VornSetting::SettingChanged);

    Report report;
    report->addTable(QStringLiteral("Anchors"), AutoScheduleReport::AnchorTable, {blockOf({}, {}, {itemOf(anchor)})});
    report.show();
    ScriptedPrompts prompts;
    prompts.answerSaveFile(folder + QLatin1Char('/') + name, selected);
    report.click(QDialogButtonBox::Save);

    QCOMPARE(prompts.calls().size(), 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.permissions(), permissions);
    const QByteArray bytes = file.readAll();
    if (pdf) {
        // Every PDF file begins with these four characters, so this tells the two formats apart
        // whatever the file is called.
        QVERIFY(bytes.startsWith("%PDF"));
    } else {
        QVERIFY(bytes.contains("Auto-schedule: verification"));
        QVERIFY(bytes.contains("Zo\xc3\xab"));
        QVERIFY(!bytes.contains(QByteArray(100, 'x')));
    }
    // Nothing else is left in the folder.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{written});
    QCOMPARE(VornSetting::getInstance()->getString(kDocumentsKey), QFileInfo(folder).absoluteFilePath());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().at(0).toString(), kDocumentsKey);
    QVERIFY(report->isVisible());
}

// An empty "stored" means that no folder has been remembered. The proposal then uses the first
// standard documents folder; value(0) gives an empty string and no error if the system names none.
void TestAutoScheduleReport::proposedName_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("remembered folder") << "/some/folder" << "/some/folder/Report";
    QTest::newRow("no folder yet") << ""
                                   << QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0)
                                              + "/Report";
}

void TestAutoScheduleReport::proposedName()
{
    QFETCH(QString, stored);
    QFETCH(QString, proposed);

    if (!stored.isEmpty())
        VornSetting::getInstance()->insert(kDocumentsKey, stored);
    Report report;
    report.show();
    ScriptedPrompts prompts;
    // An empty path is what a cancelled file chooser returns, so this test looks at the proposal
    // without saving anything.
    prompts.answerSaveFile(QString());
    report.click(QDialogButtonBox::Save);

    QCOMPARE(prompts.calls().size(), 1);
    const ScriptedPrompts::Call &call = prompts.calls().first();
    QCOMPARE(call.kind, ScriptedPrompts::Kind::SaveFile);
    QCOMPARE(call.parent, report.window.data());
    QCOMPARE(call.title, QStringLiteral("Save report"));
    QCOMPARE(call.path, proposed);
    // PDF comes first, which is why a save without a selected kind produces a PDF in saves().
    QCOMPARE(call.filter, QStringLiteral("PDF (*.pdf);;HTML (*.html)"));
}

void TestAutoScheduleReport::cancelledChooserSavesNothing()
{
    const QString folder = TestEnvironment::makeTempDir(QStringLiteral("cancelled"));
    VornSetting::getInstance()->insert(kDocumentsKey, folder);
    // Created after the folder is stored, so that this insertion is not counted. Cancelling must
    // not write the setting again, even with the same value.
    QSignalSpy changes(VornSetting::getInstance(), &VornSetting::SettingChanged);
    Report report;
    report.show();
    ScriptedPrompts prompts;
    prompts.answerSaveFile(QString());
    report.click(QDialogButtonBox::Save);
    QCOMPARE(changes.size(), 0);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{});
    QVERIFY(report->isVisible());
}

// Both formats are tried, since each must end in the same warning when its file cannot be opened.
void TestAutoScheduleReport::unwritableFolderWarns_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("selected");
    QTest::newRow("pdf") << "r.pdf" << "PDF (*.pdf)";
    QTest::newRow("html") << "r.html" << "HTML (*.html)";
}

void TestAutoScheduleReport::unwritableFolderWarns()
{
    QFETCH(QString, name);
    QFETCH(QString, selected);

    // A "folder" that is a file: nothing can be written below it, not even by root.
    const QString root = TestEnvironment::makeTempDir(QStringLiteral("unwritable-") + name);
    const QString blocked = root + QStringLiteral("/blocked");
    QFile plain(blocked);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString path = blocked + QLatin1Char('/') + name;

    Report report;
    report.show();
    ScriptedPrompts prompts;
    // The prompts come in this order: the file chooser, then the warning about the failed save.
    // The second call recorded is therefore the warning.
    prompts.answerSaveFile(path, selected);
    prompts.answerMessage(QMessageBox::Cancel);
    report.click(QDialogButtonBox::Save);

    QCOMPARE(prompts.calls().size(), 2);
    const ScriptedPrompts::Call &warning = prompts.calls().at(1);
    QCOMPARE(warning.icon, QMessageBox::Warning);
    QCOMPARE(warning.parent, report.window.data());
    QCOMPARE(warning.title, QStringLiteral("Save report"));
    QCOMPARE(warning.text, QStringLiteral("Error, unable to open file for exporting\n'%1'").arg(path));
    QCOMPARE(warning.buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));
    // The chosen folder is remembered all the same.
    QCOMPARE(VornSetting::getInstance()->getString(kDocumentsKey), blocked);
    // The plain file is still the one entry, so the failed save has neither replaced it nor left a
    // file beside it.
    QCOMPARE(QDir(root).entryList(QDir::Files | QDir::Hidden), QStringList{"blocked"});
    QVERIFY(report->isVisible());
}

void TestAutoScheduleReport::closeButtonClosesTheWindow()
{
    Report report;
    report.show();
    report.click(QDialogButtonBox::Close);
    // A window deleted on close goes away when the event loop handles the deferred deletion and
    // not during the click, so the check is repeated until the pointer is null or the time runs
    // out.
    QTRY_VERIFY(report.window.isNull());
}

// The include that follows is needed because a class with Q_OBJECT is defined in this .cpp file:
// the code moc generates for it has to be compiled after the class definition.
MORVANDE_TEST_MAIN(TestAutoScheduleReport)
#include "tst_autoschedulereport.moc"
