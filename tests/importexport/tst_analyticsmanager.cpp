/*
 * Checks the two reports of AnalyticsManager, the anchor bill and the IT network bill, as CSV
 * bytes, as printed PDF pages and by way of the dialogs that lead to them. A test builds a small
 * project in a Project object, whose document is the current one while the object lives, then
 * exports into a buffer or prints a PDF that pdftotext and pdfinfo read back as words, boxes and
 * page counts. Tests that open dialogs queue the scripted clicks and answers first, because the
 * call that opens a modal dialog does not return until it is closed. The application settings and
 * the shared actions outlive a single test, so initTestCase, init and cleanupTestCase set, reset
 * and restore them. ScreenChecks is separate: previewOfTheDemo starts it in a child process that
 * has a virtual screen.
 */
#include "app/vornsetting.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/location.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "importexport/analyticsdialog.h"
#include "importexport/analyticsmanager.h"
#include "network/networkmanager.h"
#include "project/autosaveservice.h"
#include "simserver/simdemo.h"
#include "simserver/simserver.h"
#include "storage/downloadtransfer.h"
#include "support/dialogdriver.h"
#include "support/itdiagramtesting.h"
#include "support/nodeitemfactory.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/sharedactions.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <tuple>

namespace {

// The UTF-8 byte order mark that the expected CSV of both reports begins with. BOM in the names of
// reports and files below means the bill of materials instead.
const QByteArray kBom("\xEF\xBB\xBF");

// A project made current for the reports: sites, areas with fixed uids, anchors and IT items.
struct Project
{
    // The member document is fully built before this body runs, so the address handed out is that
    // of a usable document.
    Project() { DocumentsManager::Instance()->setCurrentDocument(&document); }
    // The body of a destructor runs before the members are destroyed, so the manager lets go of
    // the document while it still exists. Two Project objects alive at once would break this: the
    // first to go clears the current document of the other.
    ~Project() { DocumentsManager::Instance()->setCurrentDocument(nullptr); }

    PlaceModel *places() { return document.getPlaceModel(); }
    ITDiagramModel *diagram() { return document.getITDiagramModel(); }

    Location *site(const QString &name)
    {
        Location *site = places()->insertLocation();
        site->insert("name", name);
        return site;
    }
    SubLocation *area(Location *site, const QString &name, const QString &uid)
    {
        SubLocation *area = places()->insertSubLocation(site);
        area->insert("name", name);
        area->insert("uid", uid);
        return area;
    }
    // Makes an anchor holding the coordinates named in values and puts it into the nodes model. It
    // returns the anchor, so a test can still change or flag it afterwards.
    Anchor *anchor(const QString &name, const QString &uid, const QString &areaUid, const QVariantHash &values = {})
    {
        Anchor *anchor = NodeItemFactory::anchor(name, uid, areaUid);
        // The factory's x and y are taken off first, so that an anchor made without coordinates
        // has none: the rows of B1 or b5 in anchorCsv_data expect empty fields there. Doing this
        // after the loop would drop the values the test asked for.
        anchor->remove("loc_x");
        anchor->remove("loc_y");
        for (auto it = values.begin(); it != values.end(); ++it)
            anchor->insert(it.key(), it.value());
        // Inserted last, when name, uid, area and values are in place, so the model receives a
        // finished anchor.
        document.getNodesModel()->insertAnchor(anchor, false);
        return anchor;
    }
    // The fixture most cases start from: site "S1", area "Hall" (uid a1), anchor "A1".
    SubLocation *hallWithA1()
    {
        SubLocation *hall = area(site("S1"), "Hall", "a1");
        // Coordinates are stored in millimetres: the CSV shows this anchor as 1500,2000,3000, the
        // printed report as 1.50 2.00 3.00.
        anchor("A1", "u1", "a1", {{"loc_x", 1500}, {"loc_y", 2000}, {"loc_z", 3000}, {"mac_address", "AABBCCDDEEFF"}});
        return hall;
    }
    // Puts a device or cable of the diagram into an area, a1 unless told otherwise, and returns
    // it. The flags for deleted and unfinished items are set on the returned item, after it is in
    // the model.
    ITDiagramItem *add(ITDiagramItem *item, const QString &areaUid = "a1")
    {
        item->setAreaUID(areaUid);
        diagram()->insertItem(nullptr, item, false);
        return item;
    }

    // Held by value: the models that places() and diagram() return belong to this document, so
    // pointers to sites, areas, anchors and items must not be used once the Project is gone.
    Document document;
};

// Runs one of the two CSV exports into memory. Type 0 is the anchor bill and any other value the
// IT network bill, matching the 0 and 1 given to setReportType.
QByteArray exported(AnalyticsManager &manager, int type)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (type == 0)
        manager.exportAnchors(buffer);
    else
        manager.exportDiagram(buffer);
    return buffer.data();
}

// Each call asks for a folder anew, so a test that needs the same file again keeps the returned
// path rather than calling twice.
QString tempFile(const QString &name)
{
    return TestEnvironment::makeTempDir(QStringLiteral("bom")) + QLatin1Char('/') + name;
}

// The report printed to a PDF file, as pdftotext lays it out with its blanks squeezed.
QString printedText(AnalyticsManager &manager, int type, const QString &pdf = tempFile("report.pdf"))
{
    // The type has to be set before printing, since onPrintDocument is given only the printer and
    // takes the kind of report from the manager.
    manager.setReportType(type);
    {
        // The printer lives in a scope of its own, so it is destroyed, and done with the file,
        // before pdftotext opens it.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setOutputFileName(pdf);
        manager.onPrintDocument(&printer);
    }
    QProcess process;
    process.start("pdftotext", {"-layout", pdf, "-"});
    // An empty text stands for any failure: the tool could not start, took over 30 seconds or
    // ended with an error. Callers look for words in the result, so they fail then rather than
    // pass.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    // Only blanks and tabs are squeezed. Line ends must stay, as "Area:\n" is looked for to find a
    // heading without a name, and form feeds must stay, as anchorReportOverSeveralPages splits the
    // pages at them.
    return QString::fromUtf8(process.readAllStandardOutput()).replace(QRegularExpression("[ \\t]+"), " ");
}

// Reads the number after "Pages:" in the output of pdfinfo. It gives 0 when there is no such line,
// which no test accepts as a page count.
int pageCount(const QString &pdf)
{
    QProcess process;
    process.start("pdfinfo", {pdf});
    process.waitForFinished(30000);
    const QRegularExpressionMatch match =
            QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(process.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Every word of the PDF with its box on its page, as pdftotext finds them; empty when the file
// cannot be read.
QString wordBoxes(const QString &pdf)
{
    // With -bbox the tool writes markup with one word element to a line, which is why the lines
    // can be filtered here and matched one at a time in printedWords.
    QProcess process;
    process.start("pdftotext", {"-bbox", pdf, "-"});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n');
    // The file's name and dates are not what is printed.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString &line) {
                                   // Left in, these lines would make two PDFs with the same pages
                                   // compare as different, for instance qt.pdf and ours.pdf.
                                   return line.contains("<meta") || line.contains("<title>");
                               }),
                lines.end());
    return lines.join('\n');
}

// A printed word: its page, its text and its box in points.
struct PrintedWord
{
    // Counted from 1 in printedWords; 0 would mean a word found ahead of the first page element.
    int page = 0;
    QString text;
    QRectF box;
};

// Every word of the PDF as pdftotext finds them, page by page, line by line from the top,
// from the left on a line.
QList<PrintedWord> printedWords(const QString &pdf)
{
    QList<PrintedWord> words;
    // Captures 1 to 4 are the left, top, right and bottom edges and capture 5 the text. The text
    // is taken as it stands in the markup, with escapes such as &amp; left alone, which does no
    // harm where two PDFs are read the same way.
    const QRegularExpression word(
            "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">(.*)</word>");
    int page = 0;
    for (const QString &line : wordBoxes(pdf).split('\n')) {
        // A page element comes before the words of its page, so the counter is already right when
        // they are read.
        if (line.contains("<page"))
            ++page;
        const QRegularExpressionMatch match = word.match(line);
        if (match.hasMatch()) {
            words.append({page, match.captured(5),
                          QRectF(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                                 QPointF(match.captured(3).toDouble(), match.captured(4).toDouble()))});
        }
    }
    // Sorted so that two PDFs can be compared word by word even if their text was drawn in a
    // different order, as cell by cell against row by row.
    std::sort(words.begin(), words.end(), [](const PrintedWord &a, const PrintedWord &b) {
        // Tops are rounded to hundredths of a point, so that words of one line are ordered by
        // their left edge despite tiny differences: 100.001 and 100.004 both become 10000.
        // Rounding to a whole number also keeps the order consistent, which std::sort requires and
        // a comparison with a tolerance would not give.
        return std::make_tuple(a.page, qRound(a.box.top() * 100), a.box.left())
               < std::make_tuple(b.page, qRound(b.box.top() * 100), b.box.left());
    });
    return words;
}

// A document shaped like a report: a large bold title, lines of text and tables of anchors
// with a shaded header row, over several pages. Built with the null page size the reports
// are built with.
void buildReportLike(QTextDocument &document)
{
    // The document is built once and never edited back, so no undo steps need to be recorded.
    document.setUndoRedoEnabled(false);
    document.setPageSize(QSizeF(0, 0));
    QTextCursor cursor(&document);
    // Taken before anything is inserted. Each later insertText names its format, because text
    // inserted without one takes the format at the cursor, which after the title is the large bold
    // one.
    const QTextCharFormat base = cursor.charFormat();
    QTextCharFormat title = base;
    QFont font = base.font();
    font.setWeight(75);
    font.setPointSizeF(font.pointSizeF() + 10);
    title.setFont(font);
    cursor.insertText("\n\tAnchor BOM\n", title);
    cursor.insertText("\nSource:   \t/data/plant.ktv\nCompany:  \tAcme\n", base);
    QTextCharFormat header = base;
    header.setBackground(QColor("#DADADA"));
    for (int area = 0; area < 4; ++area) {
        cursor.insertText(QString("\n      Area: Hall %1").arg(area), base);
        QTextTableFormat format;
        // A header row is repeated at the top of each page the table runs on to, so the printing
        // compared later has to repeat it too.
        format.setHeaderRowCount(1);
        format.setBorder(0);
        format.setCellPadding(2);
        format.setCellSpacing(4);
        // One header row and 60 rows of anchors make 61. The cursor is left in the first cell, so
        // each text below is followed by a step to the next cell, which at the end of a row goes
        // on to the next row.
        cursor.insertTable(61, 3, format);
        for (const char *cell : {"#", "Name", "MAC"}) {
            cursor.insertText(cell, header);
            cursor.movePosition(QTextCursor::NextCell);
        }
        for (int row = 1; row <= 60; ++row) {
            for (const QString &cell : {QString::number(row), QString("N%1-%2").arg(area).arg(row), QString("70B3D5%1").arg(row)}) {
                cursor.insertText(cell, base);
                cursor.movePosition(QTextCursor::NextCell);
            }
        }
        // After the last text the cursor is still in the last cell, as there is no next one.
        // Without this move the next "Area:" line and its table would land inside that cell.
        cursor.movePosition(QTextCursor::End);
    }
    cursor.insertText("\n\nCreation date: today", base);
}

// True when the parts stand in the text in this order; says which is missing otherwise.
bool inOrder(const QString &text, const QStringList &parts)
{
    // Where the search for the next part begins; it only moves forward.
    int from = 0;
    for (const QString &part : parts) {
        const int at = text.indexOf(part, from);
        if (at < 0) {
            qWarning("not found in order: '%s'\n%s", qPrintable(part), qPrintable(text));
            return false;
        }
        // Going on behind the part just found means a part listed twice must stand in the text
        // twice. diagramReport uses this: "Total number of switches: 1" is listed once for the
        // project and once for the hall.
        from = at + part.size();
    }
    return true;
}

// Clicks a standard button of the named button box. It is called from inside scripted dialogs, and
// a failing QVERIFY returns from this helper only: the test is marked as failed but the caller
// runs on.
void clickButton(QDialog *dialog, const char *boxName, QDialogButtonBox::StandardButton which)
{
    auto *box = dialog->findChild<QDialogButtonBox *>(boxName);
    QVERIFY(box);
    QTest::mouseClick(box->button(which), Qt::LeftButton);
}

} // namespace

// Runs in a child process on a virtual screen (TestAnalyticsManager::previewOfTheDemo).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // Arguments: the folder for the picture. The print preview of the anchor BOM of the
    // simulated server's demo project.
    void demoPreview()
    {
        registerDocumentMetaTypes();
        NetworkManager::GetInstance();
        // The child process runs this class alone, without TestAnalyticsManager::initTestCase, so
        // the language is set here as well.
        QSettings().setValue("language", "en_US");
        const QDir folder(screenCheckArguments().value(0));
        // Declared before the document and the download that talk to it, so it outlives them both.
        SimFixture sim;
        QVERIFY(sim.start());
        const QString demo = sim.server().seedDemo();
        Document document;
        const QString email = QString::fromLatin1(SimDemo::AdminEmail);
        const QString token = sim.server().issueToken(email);
        // The properties are filled in a local object and handed back with setProperties below.
        // Address, login, token and project have to be there before the download starts.
        IProperties properties = document.getProperties();
        properties.insert("url", sim.url());
        properties.insert("login", email);
        properties.insert("user_token", token);
        properties.insert("access_login", email);
        properties.insert("access_token", token);
        properties.insert("project_token", demo);
        properties.insert("project", QString::fromLatin1(SimDemo::ProjectName));
        document.setProperties(properties);
        // The same login, token and project as in the properties, given a second time as request
        // headers.
        document.appendHeader("X-User-Email", email);
        document.appendHeader("X-User-Token", token);
        document.appendHeader("X-User-Project", demo);
        {
            // The transfer has a scope of its own, so it is gone before the document is made
            // current and printed.
            DownloadTransfer download(&document);
            QVERIFY(runTransfer(&download).ok);
        }
        // Checked before printing, because a preview of a half loaded project would still show
        // text and pass the pixel checks.
        QCOMPARE(document.getNodesModel()->getAnchors().size(), 20);
        // A plain Document is used here rather than Project, so making it current and clearing it
        // again is done by hand.
        DocumentsManager::Instance()->setCurrentDocument(&document);

        AnalyticsManager manager;
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewDialog preview(&printer);
        preview.resize(1000, 760);
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &manager, &AnalyticsManager::onPrintDocument);
        QImage shot;
        // Has to be set up before exec(), which does not return until the dialog is closed; the
        // reject() at the end of this callback is what closes it.
        whenShown(&preview, [&] {
            // Half a second with events running gives the preview time to ask for the report and
            // draw it before the picture is taken.
            QTest::qWait(500);
            shot = preview.grab().toImage();
            preview.reject();
        });
        preview.exec();
        // Cleared ahead of the checks below: a failing one returns at once, and the manager would
        // be left pointing to a document that is about to be destroyed.
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
        // Saved before the pixels are judged, so the picture is there to look at when they fail.
        // The parent process loads this same file name.
        QVERIFY(shot.save(folder.filePath("bom_preview.png")));
        // The page shows text: dark pixels on the white sheet in the middle of the window.
        const QRect middle(shot.width() / 4, shot.height() / 6, shot.width() / 2, shot.height() * 2 / 3);
        // The middle leaves out toolbar and borders: for a picture of 1000 by 760 it is 500 by 506
        // pixels from (250, 126). Over 30% of it must be nearly white for the sheet and over 0.1%
        // dark for the text; an empty page would meet the first condition but not the second.
        QVERIFY(pixelShare(shot, middle, [](const QColor &c) { return c.lightness() > 230; }) > 0.3);
        QVERIFY(pixelShare(shot, middle, [](const QColor &c) { return c.lightness() < 100; }) > 0.001);
    }
};

// QtTest runs the slots in the order declared, calls init before each test and each of its data
// rows, and takes the rows from the slot of the same name ending in _data.
class TestAnalyticsManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void actionsFollowTheCurrentDocument();
    void anchorCsv_data();
    void anchorCsv();
    void anchorCsvReadsBackAsRecords();
    void diagramCsv_data();
    void diagramCsv();
    void diagramCsvSumsCablesSegmentBySegment();
    void diagramCsvFollowsTheProjectBetweenExports_data();
    void diagramCsvFollowsTheProjectBetweenExports();
    void anchorReport_data();
    void anchorReport();
    void anchorReportOverSeveralPages();
    void recoveredProjectNamesNoCrashCopy_data();
    void recoveredProjectNamesNoCrashCopy();
    void reportPrintsAsTheTextDocumentWould_data();
    void reportPrintsAsTheTextDocumentWould();
    void anchorTablesPrintAsACellPerText_data();
    void anchorTablesPrintAsACellPerText();
    void reportOnAPrinterWithoutMarginsPrintsWithNarrowOnes();
    void diagramReport();
    void viewRoad();
    void exportRoad();
    void exportUnderAnotherName_data();
    void exportUnderAnotherName();
    void exportIntoAPathThatCannotBeWritten();
    void exportFailingMidwayKeepsTheEarlierFile();
    void previewOfTheDemo();

private:
    // The report action is first and the export action second, in the order registered; viewRoad
    // takes its action by position.
    QList<QAction *> m_actions;
    // The language found in the settings before the run, put back by cleanupTestCase.
    QString m_language;
};

void TestAnalyticsManager::initTestCase()
{
    m_actions = registerSharedActions(this, {}, {"action_analytics_report", "action_analytics_export"});
    // Read before the next line overwrites it. The tests expect English texts and an en_US date,
    // so they need the language fixed.
    m_language = QSettings().value("language").toString();
    QSettings().setValue("language", "en_US");
}

void TestAnalyticsManager::init()
{
    resetSharedActions(m_actions);
    // The export tests store the folder of the chosen file here; removed, it cannot decide the
    // folder proposed in the next test.
    VornSetting::getInstance()->remove("documents_dir");
}

void TestAnalyticsManager::cleanupTestCase()
{
    QSettings().setValue("language", m_language);
}

// Follows the enabled state through three stages with one manager: no document, a current
// document, and none again once the Project is destroyed at the end of the inner scope.
void TestAnalyticsManager::actionsFollowTheCurrentDocument()
{
    AnalyticsManager manager;
    for (QAction *action : qAsConst(m_actions))
        QVERIFY(!action->isEnabled());
    {
        Project project;
        for (QAction *action : qAsConst(m_actions))
            QVERIFY(action->isEnabled());
    }
    for (QAction *action : qAsConst(m_actions))
        QVERIFY(!action->isEnabled());
}

// Each row names a change to the project and the complete bytes expected. The header has 11
// fields, and rows begin with a line feed rather than end with one, so a bill without anchors is
// the header alone and there is no line end after the last row.
void TestAnalyticsManager::anchorCsv_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray header = kBom + "#,Name,Type,X,Y,Z,Yaw,UID,MAC,Area UID,Area name";
    QTest::newRow("one anchor") << "" << header + "\n1,A1,ANCHOR,1500,2000,3000,,u1,AABBCCDDEEFF,a1,Hall";
    QTest::newRow("no anchors") << "no anchors" << header;
    // The name is A1, "north". Its comma and quotes make it a quoted field, in which each quote is
    // doubled.
    QTest::newRow("quoted fields") << "quotes"
                                   << header + "\n1,\"A1, \"\"north\"\"\",ANCHOR,1500,2000,3000,,u1,AABBCCDDEEFF,a1,Hall";
    // Z0 has no area: its area uid and name stay empty, and it is numbered on after the anchors
    // that have one.
    QTest::newRow("anchor without area listed once, last")
            << "without area"
            << header + "\n1,A1,ANCHOR,1500,2000,3000,,u1,AABBCCDDEEFF,a1,Hall"
                        "\n2,Z0,ANCHOR,,,,45.5,u0,,,";
    // The anchor itself carries no flag here, so this also shows that it is not listed as an
    // anchor without area once its area is deleted.
    QTest::newRow("deleted area left out") << "deleted area" << header;
    QTest::newRow("deleted site left out") << "deleted site" << header;
    // The order is annex, Hall, Yard: names are compared without regard to case, where a plain
    // comparison would put the capitals first, and the sites do not group the areas, as Hall of S1
    // stands between two areas of S2.
    QTest::newRow("areas by name over the project")
            << "more areas"
            << header + "\n1,B1,ANCHOR,,,,,u3,,a3,annex"
                        "\n2,A1,ANCHOR,1500,2000,3000,,u1,AABBCCDDEEFF,a1,Hall"
                        "\n3,B2,BRIDGE,,,,,u2,,a2,Yard";
    // Case is ignored here as well: compared by character code, Z9 would come before b5.
    QTest::newRow("anchors of an area by name")
            << "more anchors"
            << header + "\n1,A1,ANCHOR,1500,2000,3000,,u1,AABBCCDDEEFF,a1,Hall"
                        "\n2,b5,ANCHOR,,,,,u5,,a1,Hall"
                        "\n3,Z9,ANCHOR,,,,,u9,,a1,Hall";
}

void TestAnalyticsManager::anchorCsv()
{
    QFETCH(QString, change);
    QFETCH(QByteArray, expected);
    Project project;
    SubLocation *hall = change == "no anchors" ? project.area(project.site("S1"), "Hall", "a1") : project.hallWithA1();
    if (change == "quotes")
        project.document.getNodesModel()->findAnchorByUID("u1")->insert("name", "A1, \"north\"");
    if (change == "without area")
        project.anchor("Z0", "u0", QString(), {{"yaw", 45.5}});
    if (change == "deleted area")
        hall->setDeleteFlag(true);
    if (change == "deleted site")
        project.places()->getLocations().first()->setDeleteFlag(true);
    if (change == "more areas") {
        // The areas and anchors are made in an order different from the one expected, so the file
        // cannot be right merely by following the order of insertion.
        Location *second = project.site("S2");
        project.area(second, "Yard", "a2");
        project.area(second, "annex", "a3");
        project.anchor("B2", "u2", "a2", {{"type", "BRIDGE"}});
        project.anchor("B1", "u3", "a3");
        // Gone is deleted while its area stays; the expected rows do not have it.
        project.anchor("Gone", "u4", "a3")->setDeleteFlag(true);
    }
    if (change == "more anchors") {
        project.anchor("Z9", "u9", "a1");
        project.anchor("b5", "u5", "a1");
    }
    AnalyticsManager manager;
    QCOMPARE(exported(manager, 0), expected);
}

void TestAnalyticsManager::anchorCsvReadsBackAsRecords()
{
    Project project;
    QStringList expected;
    // Pairs of uid and name. The comma in "Yard, west" makes the area column need quotes too.
    const QList<QPair<QString, QString>> areas{{"a1", "Hall"}, {"a2", "Yard, west"}, {"a3", "Store"}};
    Location *first = project.site("S1");
    Location *second = project.site("S2");
    project.area(first, areas.at(0).second, areas.at(0).first);
    project.area(first, areas.at(1).second, areas.at(1).first);
    project.area(second, areas.at(2).second, areas.at(2).first);
    // Written in the order the file lists them: areas by name, anchors in the model's order.
    const QList<int> areaOrder{0, 2, 1};
    int number = 0;
    for (int a : areaOrder) {
        // The areas take 7, 7 and 6 anchors: the last stops early at 20 in all.
        for (int i = 0; i < 7 && number < 20; ++i) {
            // Numbered with two digits, so that the order by name is the order made.
            const QString base = QString("A%1").arg(number, 2, 10, QLatin1Char('0'));
            // The second anchor of each area, A01, A08 and A15, gets a name with a comma and
            // quotes.
            const QString name = i == 1 ? base + ", \"quoted\"" : base;
            const QString uid = QString("u%1").arg(number);
            const QString mac = QString("00AA0000000000%1").arg(number, 2, 10, QLatin1Char('0'));
            project.anchor(name, uid, areas.at(a).first,
                           {{"loc_x", 100 * number}, {"loc_y", -5 * number}, {"loc_z", 2500}, {"mac_address", mac}});
            // The fields are joined with the unit separator, which none of them contains, while
            // commas and quotes do occur in them. The Python script joins its fields in the same
            // way, so whole records compare as strings. The empty field is the yaw.
            expected.append(QStringList{QString::number(number + 1), name, "ANCHOR", QString::number(100 * number),
                                        QString::number(-5 * number), "2500", "", uid, mac, areas.at(a).first,
                                        areas.at(a).second}
                                    .join(QChar(0x1f)));
            ++number;
        }
    }
    QCOMPARE(number, 20);

    AnalyticsManager manager;
    const QString path = tempFile("anchors.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    manager.exportAnchors(file);
    // Closing writes out what is still buffered; Python opens the file by its path right after.
    file.close();

    QProcess python;
    // An independent CSV reader judges the quoting. The utf-8-sig encoding takes off the byte
    // order mark, newline='' leaves line ends to the csv module, and [1:] skips the header.
    python.start("python3", {"-c", "import csv, sys\n"
                                   "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                   "    for row in list(csv.reader(f))[1:]:\n"
                                   "        sys.stdout.write('\\x1f'.join(row) + '\\n')\n",
                             path});
    QVERIFY(python.waitForFinished(30000));
    QCOMPARE(python.exitCode(), 0);
    const QStringList records = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(records, expected);
}

// The figures after number and name are switches, ports, injectors, splitters, length in metres,
// segments and connectors.
void TestAnalyticsManager::diagramCsv_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("hallLine");
    // The hall: a switch at the origin; the cable's other end lies where the row says.
    QTest::newRow("440 mm to an anchor") << "anchor 440" << "1,Hall,1,1,0,0,0.4,1,2";
    // With the row before it this pins down the rounding to tenths of a metre: 440 mm is 0.44 and
    // shows as 0.4, 460 mm is 0.46 and shows as 0.5.
    QTest::newRow("460 mm to an anchor") << "anchor 460" << "1,Hall,1,1,0,0,0.5,1,2";
    // A cable uses a port at each end that is a switch, so this one counts two ports, where a
    // cable to an anchor counts one.
    QTest::newRow("between two switches") << "two switches" << "1,Hall,2,2,0,0,1.0,1,2";
    // Without a position for the far end there is no length to add, yet the cable still counts
    // with its port, its segment and two connectors.
    QTest::newRow("an end that cannot be placed") << "unplaced" << "1,Hall,1,1,0,0,0.0,1,2";
    // The layout also holds a device of type WIN_ANCHOR, which shows up in none of the columns.
    QTest::newRow("injector and splitter") << "devices" << "1,Hall,1,0,1,1,0.0,0,0";
    // Of all the items in this layout only sw1 is neither flagged nor unfinished, so it is what
    // remains.
    QTest::newRow("deleted and unfinished items") << "left out" << "1,Hall,1,0,0,0,0.0,0,0";
}

void TestAnalyticsManager::diagramCsv()
{
    QFETCH(QString, layout);
    QFETCH(QString, hallLine);
    Project project;
    project.area(project.site("S1"), "Hall", "a1");
    project.add(makeDevice(ITDiagramItem::Switch, "sw1"));
    const ITDiagram::LinkPoint fromSwitch{ITDiagramItem::Switch, "sw1"};
    if (layout.startsWith("anchor")) {
        // The distance is taken from the layout's own name: "anchor 440" gives 440 as x, with the
        // switch at the origin.
        project.anchor("A1", "u1", "a1", {{"loc_x", layout.section(' ', 1).toInt()}, {"loc_y", 0}, {"loc_z", 0}});
        project.add(makeCable("c1", fromSwitch, {ITDiagramItem::WinAnchor, "u1"}));
    } else if (layout == "two switches") {
        project.add(makeDevice(ITDiagramItem::Switch, "sw2", 1000));
        project.add(makeCable("c1", fromSwitch, {ITDiagramItem::Switch, "sw2"}));
    } else if (layout == "unplaced") {
        project.add(makeCable("c1", fromSwitch, {ITDiagramItem::WinAnchor, "nowhere"}));
    } else if (layout == "devices") {
        project.add(makeDevice("INJECTOR", "inj"));
        project.add(makeDevice("SPLITTER", "spl"));
        project.add(makeDevice("WIN_ANCHOR", "ref"));
    } else {
        project.add(makeDevice(ITDiagramItem::Switch, "sw2"))->setDeleteFlag(true);
        project.add(makeDevice("INJECTOR", "inj"))->setInProcessFlag(true);
        project.add(makeCable("c1", fromSwitch, {ITDiagramItem::Switch, "sw2"}))->setDeleteFlag(true);
        project.add(makeCable("c2", fromSwitch, {ITDiagramItem::Switch, "sw1"}))->setInProcessFlag(true);
    }
    // Material of a deleted area is not billed.
    project.area(project.site("Old"), "Gone", "a9")->setDeleteFlag(true);
    // The switch itself is not flagged. It must be missing from the project total as well as from
    // the list of areas.
    project.add(makeDevice(ITDiagramItem::Switch, "sw9"), "a9");

    AnalyticsManager manager;
    // Everything from the third field on: "1,Hall,1,1,0,0,0.4,1,2" gives "1,1,0,0,0.4,1,2". With a
    // single area listed, the project total has to repeat its figures.
    const QString totals = hallLine.section(',', 2);
    QCOMPARE(exported(manager, 1),
             kBom + "#,Area name,Switches,Ports,Injectors,Splitters,Length,Segments,Connectors\n" + hallLine.toUtf8()
                     + "\n,,,,,,,\n,Project total:," + totals.toUtf8());
}

// Cables of several segments between devices and anchors of different areas, with coordinates
// stored as whole numbers, fractions and texts: each segment is rounded to the millimetre before
// it is added, every area's line and the totals to the tenth of a metre.
void TestAnalyticsManager::diagramCsvSumsCablesSegmentBySegment()
{
    Project project;
    Location *first = project.site("S1");
    project.area(first, "Hall", "a1");
    project.area(first, "Yard", "a2");
    project.area(project.site("S2"), "Store", "a3");
    // One coordinate is a fraction and one a text, and both must be read as numbers.
    project.anchor("A1", "u1", "a1", {{"loc_x", 1500.4}, {"loc_y", "2000.5"}, {"loc_z", 3000}});
    project.anchor("A2", "u2", "a2", {{"loc_x", -1200}, {"loc_y", 700}, {"loc_z", 2600}});
    project.anchor("A3", "u3", "a1", {{"loc_x", 10}, {"loc_y", 10}})->setDeleteFlag(true);
    project.add(makeDevice(ITDiagramItem::Switch, "sw1"));
    project.add(makeDevice(ITDiagramItem::Switch, "sw2", 4000, 3000, 2500));
    project.add(makeDevice(ITDiagramItem::Injector, "inj", 1000, 1000, 1000), "a2");
    project.add(makeDevice(ITDiagramItem::Splitter, "spl", -500, 200), "a2");
    const ITDiagram::LinkPoint sw1{ITDiagramItem::Switch, "sw1"};
    const ITDiagram::LinkPoint sw2{ITDiagramItem::Switch, "sw2"};
    const ITDiagram::LinkPoint inj{ITDiagramItem::Injector, "inj"};
    const ITDiagram::LinkPoint spl{ITDiagramItem::Splitter, "spl"};
    // 707 + 2828 + 3201 = 6736 mm
    project.add(makeCable("c1", sw1, {ITDiagramItem::WinAnchor, "u1"}, {{500, 500, 0}, {2500, 2500, 0}}));
    // 3000 + 4000 + 2500 = 9500 mm
    project.add(makeCable("c2", sw2, sw1, {{4000, 0, 2500}, {0, 0, 2500}}));
    // An anchor flagged deleted cannot be placed: nothing is added.
    project.add(makeCable("c3", sw2, {ITDiagramItem::WinAnchor, "u3"}, {{1, 2, 3}}));
    // 976 + 2464 + 214 = 3654 mm
    project.add(makeCable("c4", inj, {ITDiagramItem::WinAnchor, "u2"}, {{333, 444, 555}, {-1000, 777, 2600}}), "a2");
    // 1972 mm
    project.add(makeCable("c5", spl, inj), "a2");
    // A cable of the yard from the hall's switch: 707 + 300 = 1007 mm
    project.add(makeCable("c6", sw1, spl, {{-500, 500, 0}}), "a2");
    // Bends stored as a fraction and as a text: 225 + 2280 + 3000 = 5505 mm
    ITDiagramItem *c7 = makeCable("c7", sw1, {ITDiagramItem::WinAnchor, "u1"});
    // This is a list taken from the cable, changed here and written back with setPositions below.
    // The start stays at index 0 and the bends go in at 1 and 2, ahead of the far end.
    QVariantList positions = c7->getPositions();
    // The 225 mm counted above belongs to the bend at whole millimetres, (101, 201, 0): the root
    // of 50602 is 224.95. From the fractions it would be 224, and the hall's line would read 21.7
    // either way.
    positions.insert(1, QVariantMap{{"x", 100.5}, {"y", "200.5"}, {"z", 0}});
    positions.insert(2, QVariantMap{{"x", 1500}, {"y", 2001}, {"z", 0}});
    c7->setPositions(positions);
    project.add(c7);

    // Ports follow the cable's area, not the switch's. The hall has five: one each for c1, c3 and
    // c7 and two for c2, which joins two switches. The yard has no switch but one port, because c6
    // starts at the hall's sw1.
    AnalyticsManager manager;
    // The hall adds up to 6736 + 9500 + 5505 = 21741 mm, the yard to 3654 + 1972 + 1007 = 6633 mm.
    // The total is made from the millimetres, 28374 or 28.4 m, not from the rounded lines, which
    // would give 21.7 + 6.6 = 28.3. Segments counts cables, not the stretches between bends: four
    // in the hall, c3 without a length included, each with two connectors.
    QCOMPARE(exported(manager, 1), kBom + "#,Area name,Switches,Ports,Injectors,Splitters,Length,Segments,Connectors"
                                          "\n1,Hall,2,5,0,0,21.7,4,8"
                                          "\n2,Store,0,0,0,0,0.0,0,0"
                                          "\n3,Yard,0,1,1,1,6.6,3,6"
                                          "\n,,,,,,,\n,Project total:,2,6,1,1,28.4,7,14");
}

void TestAnalyticsManager::diagramCsvFollowsTheProjectBetweenExports_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("hallLine");
    // The hall: switches sw1 at the origin and sw2 at (1000, 0), anchor A1 (u1) at (3000, 4000)
    // and the cable c1 from sw1 to A1, 5 m long. Each change comes after a first export.
    QTest::newRow("nothing") << "" << "1,Hall,2,1,0,0,5.0,1,2";
    // Moved to (6000, 8000), the anchor is 10 m from the switch.
    QTest::newRow("anchor moved and announced") << "anchor updated" << "1,Hall,2,1,0,0,10.0,1,2";
    QTest::newRow("anchor dragged on the plan") << "anchor dragged" << "1,Hall,2,1,0,0,10.0,1,2";
    // Only the anchors move: A1 goes to (6000, 4000), which is 7211 mm from sw1 and shows as 7.2.
    QTest::newRow("anchors of the area shifted") << "anchors shifted" << "1,Hall,2,1,0,0,7.2,1,2";
    QTest::newRow("anchors reloaded") << "anchors reloaded" << "1,Hall,2,1,0,0,10.0,1,2";
    QTest::newRow("anchor re-keyed, cable following") << "anchor re-keyed" << "1,Hall,2,1,0,0,5.0,1,2";
    // The cable still names u1, which no longer exists, so its far end has no place: the length is
    // 0, but port, segment and connectors stay.
    QTest::newRow("anchor re-keyed, cable left behind") << "anchor re-keyed alone" << "1,Hall,2,1,0,0,0.0,1,2";
    QTest::newRow("anchor deleted with its cable") << "anchor deleted" << "1,Hall,2,0,0,0,0.0,0,0";
    QTest::newRow("switch moved") << "switch moved" << "1,Hall,2,1,0,0,4.0,1,2";
    // The devices move by 3 m and the anchor does not, so sw1 stands at (3000, 0), 4 m from A1,
    // the same as if it had been moved by itself.
    QTest::newRow("diagram of the area shifted") << "diagram shifted" << "1,Hall,2,1,0,0,4.0,1,2";
    QTest::newRow("switch re-keyed, cable following") << "switch re-keyed" << "1,Hall,2,1,0,0,5.0,1,2";
    QTest::newRow("switch deleted with its cable") << "switch deleted" << "1,Hall,1,0,0,0,0.0,0,0";
    // The way now leads through (3000, 0): 3 m and then 4 m.
    QTest::newRow("bend put in") << "bend" << "1,Hall,2,1,0,0,7.0,1,2";
    QTest::newRow("bend put in and taken out") << "bend out" << "1,Hall,2,1,0,0,5.0,1,2";
    // From sw2 at (1000, 0) the distance is 4472 mm, shown as 4.5.
    QTest::newRow("cable's end moved to the other switch") << "relinked" << "1,Hall,2,1,0,0,4.5,1,2";
    QTest::newRow("cable moved to another area") << "cable to yard" << "1,Hall,2,0,0,0,0.0,0,0";
    QTest::newRow("diagram reloaded") << "diagram reloaded" << "1,Hall,1,1,0,0,7.0,1,2";
    QTest::newRow("cable marked as being drawn") << "cable in process" << "1,Hall,2,0,0,0,0.0,0,0";
    // The device moves from the switches to the injectors, while the port stays: the cable's own
    // link point still names a switch.
    QTest::newRow("switch made an injector") << "switch retyped" << "1,Hall,1,1,1,0,5.0,1,2";
    QTest::newRow("cable's bag replaced") << "cable parsed" << "1,Hall,2,1,0,0,7.0,1,2";
    // Without positions there are no ends to measure or count ports at, yet the cable is still one
    // segment with two connectors.
    QTest::newRow("cable's bag written in place") << "cable written" << "1,Hall,2,0,0,0,0.0,1,2";
}

// A bill made twice: the second one shows the project as it is then, whatever changed in
// between and however the change came.
void TestAnalyticsManager::diagramCsvFollowsTheProjectBetweenExports()
{
    QFETCH(QString, change);
    QFETCH(QString, hallLine);
    Project project;
    project.area(project.site("S1"), "Hall", "a1");
    project.area(project.site("S2"), "Yard", "a2");
    NodesModel *nodes = project.document.getNodesModel();
    ITDiagramModel *diagram = project.diagram();
    Anchor *a1 = project.anchor("A1", "u1", "a1", {{"loc_x", 3000}, {"loc_y", 4000}, {"loc_z", 0}});
    ITDiagramItem *sw1 = project.add(makeDevice(ITDiagramItem::Switch, "sw1"));
    project.add(makeDevice(ITDiagramItem::Switch, "sw2", 1000));
    ITDiagramItem *c1 = project.add(makeCable("c1", {ITDiagramItem::Switch, "sw1"}, {ITDiagramItem::WinAnchor, "u1"}));
    // The same manager makes both bills. Anything it kept from the first one and failed to renew
    // would show in the second.
    AnalyticsManager manager;
    const QByteArray header = kBom + "#,Area name,Switches,Ports,Injectors,Splitters,Length,Segments,Connectors\n";
    // Builds a whole bill from the hall's line. The yard is empty, so the totals are the hall's
    // own figures; the change that moves the cable to the yard breaks that rule and has its
    // expected bytes written out at the end.
    const auto expected = [&header](const QString &hall) {
        return header + hall.toUtf8() + "\n2,Yard,0,0,0,0,0.0,0,0\n,,,,,,,\n,Project total:," + hall.section(',', 2).toUtf8();
    };
    // This first export must come before the change, since the test is about what a manager does
    // that has already made a bill.
    QCOMPARE(exported(manager, 1), expected("1,Hall,2,1,0,0,5.0,1,2"));

    if (change == "anchor updated") {
        a1->insert("loc_x", 6000);
        a1->insert("loc_y", 8000);
        nodes->updateAnchor(a1, true);
    } else if (change == "anchor dragged") {
        nodes->onAnchorPositionChanged("u1", QPointF(6000, 8000));
    } else if (change == "anchors shifted") {
        nodes->moveContent("a1", "offset_x", 3000);
    } else if (change == "anchors reloaded") {
        Anchor *reloaded = NodeItemFactory::anchor("A1", "u1", "a1", 6000, 8000);
        reloaded->insert("loc_z", 0);
        // The new anchor takes the place of the whole list, under the same uid. The pointer a1 is
        // not used again after this.
        nodes->setAnchors({reloaded});
    } else if (change.startsWith("anchor re-keyed")) {
        // The uid is changed on the anchor first, and the models are then told the old one. The
        // nodes model is told in both cases, the diagram only when the cable is meant to follow.
        a1->insert("uid", "u9");
        nodes->reindex(a1, "u1");
        if (change == "anchor re-keyed")
            diagram->reindex(a1, "u1");
    } else if (change == "anchor deleted") {
        nodes->removeAnchor(a1, true);
    } else if (change == "switch moved") {
        sw1->setObjectPosition(3000, 0, 0);
        diagram->updateItem(nullptr, sw1, true);
    } else if (change == "diagram shifted") {
        diagram->moveContent("a1", "offset_x", 3000);
    } else if (change == "switch re-keyed") {
        sw1->setUID("sw9");
        diagram->reindex(sw1, "sw1");
    } else if (change == "switch deleted") {
        diagram->deleteItem(nullptr, sw1, true);
    } else if (change == "bend") {
        c1->setLinkVertices({{3000, 0, 0}});
    } else if (change == "bend out") {
        c1->setLinkVertices({{3000, 0, 0}});
        // An export with the bend in place, so that the last one has to notice the bend being
        // taken out, not merely repeat the very first result.
        QCOMPARE(exported(manager, 1), expected("1,Hall,2,1,0,0,7.0,1,2"));
        diagram->deleteVertices(c1, {0}, true);
    } else if (change == "relinked") {
        c1->setLinkPoint1({ITDiagramItem::Switch, "sw2"});
        diagram->updateItem(nullptr, c1, true);
    } else if (change == "cable to yard") {
        c1->setAreaUID("a2");
        diagram->updateItem(nullptr, c1, true);
    } else if (change == "diagram reloaded") {
        // The new diagram has no sw2, hence one switch in the expected line, and its cable has the
        // bend at (3000, 0), hence 7 m.
        ITDiagramItem *device = makeDevice(ITDiagramItem::Switch, "sw1");
        ITDiagramItem *cable = makeCable("c1", {ITDiagramItem::Switch, "sw1"}, {ITDiagramItem::WinAnchor, "u1"},
                                         {{3000, 0, 0}});
        device->setAreaUID("a1");
        cable->setAreaUID("a1");
        diagram->setItems({{"sw1", device}, {"c1", cable}});
    } else if (change == "cable in process") {
        c1->setInProcessFlag(true);
    } else if (change == "switch retyped") {
        sw1->setType(ITDiagramItem::Injector);
    } else if (change == "cable parsed") {
        // A second cable that only supplies contents for c1. It never enters the diagram, so the
        // test owns it and frees it.
        const std::unique_ptr<ITDiagramItem> bent(
                makeCable("c1", {ITDiagramItem::Switch, "sw1"}, {ITDiagramItem::WinAnchor, "u1"}, {{3000, 0, 0}}));
        bent->setAreaUID("a1");
        c1->parse(bent->collect(IConnector::ProjectFile));
    } else if (change == "cable written") {
        (*c1)["positions"] = QVariantList{};
    }
    if (change == "cable to yard") {
        QCOMPARE(exported(manager, 1), header + hallLine.toUtf8() + "\n2,Yard,0,1,0,0,5.0,1,2\n,,,,,,,\n,Project total:,2,1,0,0,5.0,1,2");
    } else {
        QCOMPARE(exported(manager, 1), expected(hallLine));
    }
}

// The texts in shown must appear in this order, between the title lines and the creation date;
// those in hidden must appear nowhere. "Area:" directly followed by a line end is the heading of
// the anchors without area.
void TestAnalyticsManager::anchorReport_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    QTest::newRow("one anchor") << "" << QStringList{"Site: S1", "Area: Hall", "1 A1 ANCHOR 1.50 2.00 3.00 AABBCCDDEEFF"}
                                << QStringList{"Area:\n"};
    // 1236 mm prints as 1.24. The missing y prints as 0.00, where the CSV would leave the field
    // empty.
    QTest::newRow("metres rounded, missing as 0.00")
            << "rounding" << QStringList{"1 A1 ANCHOR 1.24 0.00 3.00 AABBCCDDEEFF"} << QStringList{};
    // Case does not matter in the order: alpha, Beta, S1 and east, West. The site Empty has an
    // area but no anchor in it, and is not printed.
    QTest::newRow("sites and areas by name")
            << "names"
            << QStringList{"Site: alpha", "Area: east", "1 E1", "Area: West", "1 W1", "Site: Beta", "Site: S1"}
            << QStringList{"Site: Empty"};
    // The site is still named although its one area is gone.
    QTest::newRow("deleted area not shown") << "deleted area" << QStringList{"Site: S1"} << QStringList{"Hall", "A1"};
    // Every table numbers its rows from 1, so Z0 is row 1 here, whereas the CSV counts on and
    // makes it 2.
    QTest::newRow("anchor without area once, after the sites")
            << "without area"
            << QStringList{"Site: S1", "Area: Hall", "1 A1", "Area:\n", "1 Z0 ANCHOR 0.00 0.00 0.00 45.5"}
            << QStringList{"2 Z0"};
    QTest::newRow("anchors of an area by name") << "more anchors" << QStringList{"1 A1", "2 b5", "3 Z9"}
                                                << QStringList{};
}

void TestAnalyticsManager::anchorReport()
{
    QFETCH(QString, change);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    Project project;
    project.document.setProjectProperty("filepath", "/data/plant.ktv");
    project.document.setProjectProperty("company", "Acme");
    project.document.setProjectProperty("project", "Plant");
    SubLocation *hall = project.hallWithA1();
    Anchor *a1 = project.document.getNodesModel()->findAnchorByUID("u1");
    if (change == "rounding") {
        a1->insert("loc_x", 1236);
        // Removed rather than set to 0, to test what is printed for a coordinate that does not
        // exist.
        a1->remove("loc_y");
    } else if (change == "names") {
        Location *alpha = project.site("alpha");
        project.area(alpha, "West", "w");
        project.area(alpha, "east", "e");
        project.anchor("W1", "uw", "w");
        project.anchor("E1", "ue", "e");
        project.area(project.site("Beta"), "Yard", "y");
        project.anchor("Y1", "uy", "y");
        project.area(project.site("Empty"), "Void", "v");
    } else if (change == "deleted area") {
        hall->setDeleteFlag(true);
    } else if (change == "without area") {
        project.anchor("Z0", "u0", QString(), {{"yaw", 45.5}});
    } else if (change == "more anchors") {
        project.anchor("Z9", "u9", "a1");
        project.anchor("b5", "u5", "a1");
    }
    AnalyticsManager manager;
    const QString format = QLocale("en_US").dateTimeFormat(QLocale::ShortFormat);
    // The clock is read before and after printing, because the minute may change in between; the
    // printed date may be either of the two.
    const QString before = QDateTime::currentDateTime().toString(format);
    const QString pdf = tempFile("report.pdf");
    const QString text = printedText(manager, 0, pdf);
    const QString after = QDateTime::currentDateTime().toString(format);
    // The one list checks the heading lines, the row's own texts and the closing date in one pass,
    // so the order of the parts is tested too.
    QVERIFY(inOrder(text, QStringList{"Anchor BOM", "Source: /data/plant.ktv", "Company: Acme", "Project: Plant"}
                                  + shown + QStringList{"Creation date:"}));
    for (const QString &part : hidden)
        QVERIFY2(!text.contains(part), qPrintable(part));
    // The en_US short date and time of the printing.
    const QString date = text.section("Creation date: ", 1).section('\n', 0, 0).trimmed();
    QVERIFY2(date == before || date == after, qPrintable(date));
    if (change.isEmpty()) {
        QVERIFY(inOrder(text, {"Area: Hall", "# Name Type X Y Z Yaw MAC", "1 A1"}));
        QCOMPARE(pageCount(pdf), 1);
        // Page 1 as a picture for a person to look at (MORVANDE_SHOTS_DIR).
        const QString picture = shotsFolder() + "/anchor_bom";
        // Given without a suffix, as pdftoppm adds .png itself; -singlefile keeps it from adding a
        // page number.
        QCOMPARE(QProcess::execute("pdftoppm", {"-r", "60", "-png", "-singlefile", pdf, picture}), 0);
        const QImage page(picture + ".png");
        QVERIFY(!page.isNull());
        QVERIFY(pixelShare(page, page.rect(), [](const QColor &c) { return c.lightness() < 128; }) > 0.001);
    }
}

void TestAnalyticsManager::anchorReportOverSeveralPages()
{
    Project project;
    project.area(project.site("S1"), "Hall", "a1");
    // Three digits make the order by name the order of creation, so N299 has to be row 300.
    for (int i = 0; i < 300; ++i)
        project.anchor(QString("N%1").arg(i, 3, 10, QLatin1Char('0')), QString("u%1").arg(i), "a1");
    // No file path is set in this project, so the source line names the server.
    project.document.setProjectProperty("url", "https://rtls.example:8443");
    AnalyticsManager manager;
    const QString pdf = tempFile("long.pdf");
    const QString text = printedText(manager, 0, pdf);
    QVERIFY(text.contains("Source: https://rtls.example:8443"));
    const int pages = pageCount(pdf);
    QVERIFY2(pages > 1, qPrintable(QString::number(pages)));
    // pdftotext ends every page with a form feed: the header stands on each.
    const QStringList pageTexts = text.split('\f', Qt::SkipEmptyParts);
    // Checked first so that the loop below cannot read past the end of the list. More parts than
    // pages are allowed, as text may follow the last form feed.
    QVERIFY(pageTexts.size() >= pages);
    for (int page = 0; page < pages; ++page)
        QVERIFY2(pageTexts.at(page).contains("# Name Type X Y Z Yaw MAC"), qPrintable(QString::number(page)));
    QVERIFY(text.contains("300 N299"));
}

void TestAnalyticsManager::recoveredProjectNamesNoCrashCopy_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("source");
    QTest::newRow("file project") << QString() << "Source: Recovered work, not saved yet";
    QTest::newRow("server project") << "https://rtls.example:8443"
                                    << "Source: https://rtls.example:8443 (Recovered work, not saved yet)";
}

// A recovered project still names its crash copy as its file: the report says what it is
// rather than where the auto-save keeps it for now.
void TestAnalyticsManager::recoveredProjectNamesNoCrashCopy()
{
    QFETCH(QString, url);
    QFETCH(QString, source);
    Project project;
    project.anchor("A1", "u1", project.area(project.site("S1"), "Hall", "a1")->getUID());
    // The report has to recognise this path as the crash copy and print a phrase instead of it.
    project.document.setFilePath(AutoSaveService::GetInstance()->getPath(AutoSaveService::AutoSaveFile));
    if (!url.isEmpty())
        project.document.setProjectProperty("url", url);
    AnalyticsManager manager;
    const QString text = printedText(manager, 0, tempFile("recovered.pdf"));
    QVERIFY2(text.contains(source), qPrintable(text));
    QVERIFY(!text.contains("auto-save"));
}

void TestAnalyticsManager::reportPrintsAsTheTextDocumentWould_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("pages"); // 0: more than one
    QTest::newRow("every page") << 0 << 0 << 0;
    QTest::newRow("a range of pages") << 2 << 3 << 2;
    // The document ends before page 99: the range has to stop at the last page, with nothing added
    // or failing.
    QTest::newRow("a range past the last page") << 4 << 99 << 0;
}

// The report's own printing puts every word where QTextDocument::print puts it, on as many
// pages, with the same page numbers, over the printer's range of pages.
void TestAnalyticsManager::reportPrintsAsTheTextDocumentWould()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, pages);
    // Prints a newly built document either with printReport or with Qt's own print, with all other
    // settings the same, so a difference between the PDFs can only come from the printing.
    const auto print = [&](const QString &name, bool ours) {
        const QString pdf = tempFile(name);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setOutputFileName(pdf);
        // From 0 to 0 is how QPrinter is told to print every page.
        printer.setFromTo(from, to);
        QTextDocument document;
        buildReportLike(document);
        if (ours)
            AnalyticsManager::printReport(document, &printer);
        else
            document.print(&printer);
        return pdf;
    };
    const QString expected = print("qt.pdf", false);
    const QString actual = print("ours.pdf", true);
    if (pages)
        QCOMPARE(pageCount(expected), pages);
    else
        QVERIFY(pageCount(expected) > 1);
    QCOMPARE(pageCount(actual), pageCount(expected));
    const QString expectedWords = wordBoxes(expected);
    // Two PDFs that could not be read would both give empty text and compare as equal, so a word
    // that must be there is looked for first: the last row, N3-60, where the range reaches the
    // end, and "Hall" on pages 2 and 3.
    QVERIFY(expectedWords.contains(pages ? "Hall" : "N3-60"));
    QCOMPARE(wordBoxes(actual), expectedWords);
}

void TestAnalyticsManager::anchorTablesPrintAsACellPerText_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("anchors");
    // 1 when each row is printed as one cell with its texts set at tab stops, 8 when the table
    // keeps one cell per text.
    QTest::addColumn<int>("columns"); // of the tables printed
    QTest::newRow("names of several widths")
            << QStringList{"A", "Anchor near the door", "W", "Mast 12"} << 4 << 1;
    QTest::newRow("over several pages") << QStringList{"N"} << 150 << 1;
    QTest::newRow("wider than the page: long names broken into lines")
            << QStringList{"Anchor on the north wall above the loading bay door",
                           "Anchor 1000 beside the second pillar of the hall"}
            << 6 << 1;
    QTest::newRow("a word wider than its column broken anywhere")
            << QStringList{"Anchor", "Z" + QString(60, 'M')} << 4 << 1;
    // A tab inside a name would act like the tabs that lead to the next column, so this table is
    // expected to keep its 8 cells to a row.
    QTest::newRow("a name holding a tab") << QStringList{"Left\tright"} << 3 << 8;
    // Text running from right to left changes the order of a line made of several texts, so here
    // too the 8 cells are kept.
    QTest::newRow("a right-to-left name") << QStringList{QString::fromUtf8("\xd7\xa2\xd7\x95\xd7\x92\xd7\x9f 3")} << 3 << 8;
}

// The anchor tables printed as rows of one cell put every word where tables of one cell per
// text put it: at its column, on its line and page, under the titles repeated on each page.
void TestAnalyticsManager::anchorTablesPrintAsACellPerText()
{
    QFETCH(QStringList, names);
    QFETCH(int, anchors);
    QFETCH(int, columns);
    Project project;
    project.area(project.site("S1"), "Hall", "a1");
    project.area(project.site("S2"), "Yard", "a2");
    for (int i = 0; i < anchors; ++i) {
        // The names are used in turn, and each fifth anchor gets the first name with its number
        // instead: with the four names of the first row, anchor 4 is "A4". Each third anchor goes
        // to the yard, so two tables are filled.
        project.anchor(i % 5 == 4 ? names.first() + QString::number(i) : names.at(i % names.size()),
                       QString("u%1").arg(i), i % 3 == 2 ? "a2" : "a1",
                       {{"loc_x", 1234567 * (i % 7)}, {"loc_y", -2500 * i}, {"loc_z", 2500},
                        {"yaw", i % 2 ? QVariant(12.5 * i) : QVariant()},
                        {"mac_address", QString("70B3D5FFFE%1").arg(i, 6, 16, QChar('0'))}});
    }
    AnalyticsManager manager;
    // As the report prints its tables, one on the printer's pages, one without a page.
    const auto print = [&](const QString &name, bool onPage, int *tableColumns) {
        const QString pdf = tempFile(name);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setOutputFileName(pdf);
        QTextDocument document;
        // The one difference between the two documents: with the printer as paint device the
        // report knows the page its tables will have, without it there is no page to set tab stops
        // for.
        if (onPage)
            document.documentLayout()->setPaintDevice(&printer);
        document.setUndoRedoEnabled(false);
        document.setPageSize(QSizeF(0, 0));
        QTextCursor cursor(&document);
        // One edit block around the whole report keeps the layout from being brought up to date
        // after each insertion.
        cursor.beginEditBlock();
        manager.reportAnchors(cursor, &project.document);
        cursor.endEditBlock();
        // Tables are frames directly under the root frame. The widest counts, so a single table
        // with 8 cells to a row makes the result 8.
        for (QTextFrame *frame : document.rootFrame()->childFrames()) {
            if (auto *table = qobject_cast<QTextTable *>(frame))
                *tableColumns = std::max(*tableColumns, table->columns());
        }
        AnalyticsManager::printReport(document, &printer);
        return pdf;
    };
    int cellColumns = 0;
    int printedColumns = 0;
    const QList<PrintedWord> expected = printedWords(print("cells.pdf", false, &cellColumns));
    const QList<PrintedWord> actual = printedWords(print("rows.pdf", true, &printedColumns));
    QCOMPARE(cellColumns, 8);
    QCOMPARE(printedColumns, columns);
    // Guards against comparing two empty lists. A row has at least seven words, number, name,
    // type, x, y, z and MAC, since half the anchors have no yaw.
    QVERIFY(expected.size() > anchors * 7);
    // Equal sizes are needed before the loop, which reads both lists with one index.
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const PrintedWord &want = expected.at(i);
        const PrintedWord &got = actual.at(i);
        const QString where = QString("word %1 '%2' on page %3 at %4,%5; printed '%6' on page %7 at %8,%9")
                                      .arg(i).arg(want.text).arg(want.page).arg(want.box.left()).arg(want.box.top())
                                      .arg(got.text).arg(got.page).arg(got.box.left()).arg(got.box.top());
        // A tab stop stands within a tenth of a printer's dot of the column it replaces.
        QVERIFY2(got.text == want.text && got.page == want.page && qAbs(got.box.left() - want.box.left()) < 0.02
                         && qAbs(got.box.right() - want.box.right()) < 0.02
                         && qAbs(got.box.top() - want.box.top()) < 0.001,
                 qPrintable(where));
    }
}

// A printer without margins prints the report with margins of 2 mm, its tables shared out
// over the page that leaves.
void TestAnalyticsManager::reportOnAPrinterWithoutMarginsPrintsWithNarrowOnes()
{
    Project project;
    project.area(project.site("S1"), "Hall", "a1");
    for (int i = 0; i < 6; ++i) {
        project.anchor(i % 2 ? "Anchor on the north wall above the loading bay door" : "Anchor 1000 by the pillar",
                       QString("u%1").arg(i), "a1",
                       {{"loc_x", 1234567 * i}, {"loc_y", -2500 * i}, {"mac_address", "70B3D5FFFE00000" + QString::number(i)}});
    }
    AnalyticsManager manager;
    const auto print = [&](const QString &name, const QMarginsF &margins) {
        const QString pdf = tempFile(name);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(margins, QPageLayout::Millimeter);
        printer.setOutputFileName(pdf);
        manager.onPrintDocument(&printer);
        // Read back within the lambda, after onPrintDocument has returned.
        QList<PrintedWord> words = printedWords(pdf);
        // The time of printing aside.
        const auto date = std::find_if(words.begin(), words.end(), [](const PrintedWord &word) {
            return word.text == "Creation";
        });
        // The date is the last thing printed, so the rest of the list goes with it. If the word
        // were not found, nothing would be erased.
        words.erase(date, words.end());
        return words;
    };
    // The reference is printed with the 2 mm set openly; the second print asks for no margins and
    // must come out the same.
    const QList<PrintedWord> expected = print("narrow.pdf", QMarginsF(2, 2, 2, 2));
    const QList<PrintedWord> actual = print("none.pdf", QMarginsF());
    QVERIFY(expected.size() > 6 * 7);
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const PrintedWord &want = expected.at(i);
        const PrintedWord &got = actual.at(i);
        QVERIFY2(got.text == want.text && got.page == want.page && got.box == want.box,
                 qPrintable(QString("'%1' at %2,%3 printed as '%4' at %5,%6")
                                    .arg(want.text).arg(want.box.left()).arg(want.box.top())
                                    .arg(got.text).arg(got.box.left()).arg(got.box.top())));
    }
}

// Puts the cases of a site side by side: S1 with material, S2 with an area but none, S3 with only
// a deleted area and S4 without areas.
void TestAnalyticsManager::diagramReport()
{
    Project project;
    project.hallWithA1();
    Location *second = project.site("S2");
    project.area(second, "Annex", "a2");
    // The site is still printed, but neither this area nor a line in its place.
    project.area(project.site("S3 bare"), "Old", "a3")->setDeleteFlag(true);
    // A site that never had an area is left out altogether, unlike S3.
    project.site("S4 without areas");
    project.add(makeDevice(ITDiagramItem::Switch, "sw1"));
    project.anchor("A2", "u2", "a1", {{"loc_x", 3000}, {"loc_y", 4000}, {"loc_z", 0}});
    // From the origin to (3000, 4000) is the 5.0 m expected below. It uses one port, as only one
    // end is a switch.
    project.add(makeCable("c1", {ITDiagramItem::Switch, "sw1"}, {ITDiagramItem::WinAnchor, "u2"}));
    AnalyticsManager manager;
    const QString text = printedText(manager, 1);
    QVERIFY(inOrder(text, {"IT network BOM", "Project total:", "Total number of switches: 1",
                           "Total number of ethernet ports: 1", "Total number of POE injectors: 0",
                           "Total number of splitters: 0", "Minimum length of the cabling estimated (m): 5.0",
                           "Total number of segments of cables: 1", "Total number of connectors: 2",
                           "Site: S1", "Area: Hall", "Total number of switches: 1", "Site: S2", "Area: Annex - None",
                           "Site: S3 bare", "Creation date:"}));
    QVERIFY(!text.contains("Old"));
    QVERIFY(!text.contains("S4"));
}

void TestAnalyticsManager::viewRoad()
{
    Project project;
    project.hallWithA1();
    AnalyticsManager manager;
    QAction *view = m_actions.at(0);
    // This test goes through the action, so initial() is called before the trigger; the export
    // tests call onExport() directly and do without it.
    manager.initial();

    ModalScript cancel;
    // Queued before the trigger, which does not return until the dialog has been answered.
    cancel.on<AnalyticsDialog>([](AnalyticsDialog *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("View BOM"));
        QVERIFY(dialog->findChild<QRadioButton *>("rb_bom")->isChecked());
        QCOMPARE(dialog->getResult(), 0);
        clickButton(dialog, "button_box", QDialogButtonBox::Cancel);
    });
    // The dialog opens with the anchor bill, 0, selected, whatever the type was. Starting from 1
    // therefore shows that cancelling leaves the type alone instead of taking over the dialog's 0.
    manager.setReportType(1);
    view->trigger();
    // Nothing left to do means the dialog really opened; otherwise the checks inside the script
    // would never have run and the test would pass.
    QCOMPARE(cancel.pending(), 0);
    QCOMPARE(manager.getReportType(), 1);

    ModalScript script;
    script.on<AnalyticsDialog>([](AnalyticsDialog *dialog) {
        QTest::mouseClick(dialog->findChild<QRadioButton *>("rb_infrastructure"), Qt::LeftButton);
        clickButton(dialog, "button_box", QDialogButtonBox::Ok);
    });
    script.on<QPrintPreviewDialog>([](QPrintPreviewDialog *preview) { preview->reject(); });
    // Starting from 0 this time, so the 1 at the end can only come from the choice in the dialog.
    manager.setReportType(0);
    view->trigger();
    QCOMPARE(script.pending(), 0);
    QCOMPARE(manager.getReportType(), 1);
}

void TestAnalyticsManager::exportRoad()
{
    Project project;
    project.hallWithA1();
    AnalyticsManager manager;
    ScriptedPrompts prompts;
    const QString folder = TestEnvironment::makeTempDir("bom-export");
    VornSetting::getInstance()->insert("documents_dir", folder);

    // Cancelled chooser: nothing written, the folder kept.
    ModalScript first;
    first.on<AnalyticsDialog>([](AnalyticsDialog *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Export BOM"));
        clickButton(dialog, "button_box", QDialogButtonBox::Ok);
    });
    // An empty name is what a cancelled file chooser returns.
    prompts.answerSaveFile(QString());
    manager.onExport();
    // Just the chooser: the report dialog is answered by the ModalScript and is not counted among
    // the prompts.
    QCOMPARE(prompts.calls().size(), 1);
    const ScriptedPrompts::Call call = prompts.calls().first();
    QCOMPARE(call.kind, ScriptedPrompts::Kind::SaveFile);
    QCOMPARE(call.title, QStringLiteral("Export"));
    QCOMPARE(call.filter, QStringLiteral("CSV (*.csv);;All files (*.*)"));
    // Proposed in the folder, named for the report (after the project's name when it has one).
    QCOMPARE(QFileInfo(call.path).absolutePath(), QFileInfo(folder).absoluteFilePath());
    QVERIFY2(QFileInfo(call.path).fileName().endsWith(QStringLiteral("Anchor BOM.csv")), qPrintable(call.path));
    QCOMPARE(VornSetting::getInstance()->getString("documents_dir"), folder);

    // A chosen file: written, its folder remembered and announced.
    const QString other = TestEnvironment::makeTempDir("bom-export-other");
    // Begun after documents_dir was set above, so the one signal expected is that of the export.
    QSignalSpy announced(VornSetting::getInstance(), &VornSetting::SettingChanged);
    ModalScript second;
    second.on<AnalyticsDialog>([](AnalyticsDialog *dialog) {
        QTest::mouseClick(dialog->findChild<QRadioButton *>("rb_infrastructure"), Qt::LeftButton);
        clickButton(dialog, "button_box", QDialogButtonBox::Ok);
    });
    prompts.answerSaveFile(other + "/it.csv");
    manager.onExport();
    QFile file(other + "/it.csv");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith(kBom + "#,Area name,"));
    QCOMPARE(VornSetting::getInstance()->getString("documents_dir"), other);
    QCOMPARE(announced.size(), 1);
    QCOMPARE(announced.at(0).at(0).toString(), QStringLiteral("documents_dir"));
    QCOMPARE(announced.at(0).at(1).toString(), other);

    // A cancelled report dialog asks nothing more.
    ModalScript third;
    third.on<AnalyticsDialog>([](AnalyticsDialog *dialog) { dialog->reject(); });
    // The earlier choosers are forgotten, so an empty list afterwards means that this export did
    // not ask for a file.
    prompts.clearCalls();
    manager.onExport();
    QVERIFY(prompts.calls().isEmpty());
}

// The bill is CSV whatever the name chosen under "All files": a name of another kind gets
// ".csv" added, and the user is told where the bill went; a file of that name is replaced
// only when the user agrees.
void TestAnalyticsManager::exportUnderAnotherName_data()
{
    QTest::addColumn<QString>("name");
    // The file expected to hold the bill; empty when the user declines and the earlier file has to
    // stay as it is.
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("told");
    QTest::addColumn<int>("replace"); // the answer about an existing file; 0: there is none
    QTest::addColumn<QString>("selected"); // the kind of file selected in the chooser; none: its first
    const QString every = QStringLiteral("All files (*.*)");
    QTest::newRow("csv") << "bom.csv" << "bom.csv" << false << 0 << QString();
    QTest::newRow("CSV in capitals") << "bom.CSV" << "bom.CSV" << false << 0 << QString();
    // The chooser gives a name the suffix of the kind of file selected.
    QTest::newRow("no extension") << "bom" << "bom.csv" << false << 0 << QString();
    QTest::newRow("pdf, CSV selected") << "bom.pdf" << "bom.pdf.csv" << false << 0 << QString();
    // With every kind of file selected, the name chosen is the user's; the bill is CSV all the same.
    QTest::newRow("pdf") << "bom.pdf" << "bom.pdf.csv" << true << 0 << every;
    QTest::newRow("pdf, its csv replaced") << "bom.pdf" << "bom.pdf.csv" << true << int(QMessageBox::Yes) << every;
    // After a No nothing is written, so there is no message about where the bill went either.
    QTest::newRow("pdf, its csv kept") << "bom.pdf" << "" << false << int(QMessageBox::No) << every;
}

void TestAnalyticsManager::exportUnderAnotherName()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    QFETCH(bool, told);
    QFETCH(int, replace);
    QFETCH(QString, selected);
    Project project;
    project.hallWithA1();
    const QString folder = TestEnvironment::makeTempDir("bom-named");
    const QString asCsv = folder + "/bom.pdf.csv";
    // Puts a file in the way under the name the bill will get, bom.pdf.csv, not under the name
    // chosen. It is closed at the end of the block, before the export looks for it.
    if (replace != 0) {
        QFile earlier(asCsv);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier bytes");
    }
    AnalyticsManager manager;
    ScriptedPrompts prompts;
    ModalScript script;
    script.on<AnalyticsDialog>([](AnalyticsDialog *dialog) { clickButton(dialog, "button_box", QDialogButtonBox::Ok); });
    prompts.answerSaveFile(folder + "/" + name, selected);
    // The answers are queued in the order the questions come: first whether to replace, then the
    // note telling where the bill is.
    if (replace != 0)
        prompts.answerMessage(QMessageBox::StandardButton(replace));
    if (told)
        prompts.answerMessage(QMessageBox::Ok);
    manager.onExport();

    QStringList texts;
    for (const ScriptedPrompts::Call &call : prompts.calls()) {
        if (call.kind == ScriptedPrompts::Kind::Message)
            texts << call.text;
    }
    const QString tellsWhere = "The bill of materials is written as CSV, to:\n'" + asCsv + "'";
    QStringList expected;
    if (replace != 0)
        expected << tellsWhere + "\nThat file already exists. Do you want to replace it?";
    if (told)
        expected << tellsWhere;
    QCOMPARE(texts, expected);
    // Only the file named last holds the bill; nothing ever gets the name chosen if that
    // is not a CSV file's.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{written.isEmpty() ? "bom.pdf.csv" : written});
    QFile file(folder + "/" + (written.isEmpty() ? "bom.pdf.csv" : written));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (written.isEmpty())
        QCOMPARE(bytes, QByteArray("earlier bytes"));
    else
        QVERIFY(bytes.startsWith(kBom + "#,Name,Type,"));
}

void TestAnalyticsManager::exportIntoAPathThatCannotBeWritten()
{
    Project project;
    AnalyticsManager manager;
    ScriptedPrompts prompts;
    // A plain file standing where the path needs a folder cannot be opened into by any user, while
    // a folder without write permission would not stop an administrator.
    const QString blocker = tempFile("plain-file");
    QFile plain(blocker);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString path = blocker + "/bom.csv";
    QSignalSpy announced(VornSetting::getInstance(), &VornSetting::SettingChanged);
    ModalScript script;
    script.on<AnalyticsDialog>([](AnalyticsDialog *dialog) { clickButton(dialog, "button_box", QDialogButtonBox::Ok); });
    prompts.answerSaveFile(path);
    prompts.answerMessage(QMessageBox::Ok);
    manager.onExport();

    // The chooser and the error message, nothing more.
    QCOMPARE(prompts.calls().size(), 2);
    const ScriptedPrompts::Call warning = prompts.calls().at(1);
    QCOMPARE(warning.kind, ScriptedPrompts::Kind::Message);
    QCOMPARE(warning.title, QStringLiteral("Export"));
    QCOMPARE(warning.text, "Error, unable to open file for exporting:\n'" + path + "'");
    // The folder of the chosen name is remembered and announced although the export failed.
    QCOMPARE(VornSetting::getInstance()->getString("documents_dir"), blocker);
    QCOMPARE(announced.size(), 1);
}

void TestAnalyticsManager::exportFailingMidwayKeepsTheEarlierFile()
{
    Project project;
    project.area(project.site("S1"), "Hall", "a1");
    // A row takes more than 40 bytes, so the bill is over 80,000 bytes, far beyond the limit of
    // 4096 set below.
    for (int i = 0; i < 2000; ++i)
        project.anchor(QString("Anchor number %1").arg(i), QString("uid-%1").arg(i), "a1");
    const QString path = tempFile("kept.csv");
    QFile earlier(path);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier bytes");
    // Closed so that the bytes are on disk and the file can be opened again for reading at the
    // end.
    earlier.close();

    AnalyticsManager manager;
    ScriptedPrompts prompts;
    ModalScript script;
    script.on<AnalyticsDialog>([](AnalyticsDialog *dialog) { clickButton(dialog, "button_box", QDialogButtonBox::Ok); });
    prompts.answerSaveFile(path);
    prompts.answerMessage(QMessageBox::Ok);

    // Files may grow to 4 KiB only: the export of 2000 anchors cannot be written whole.
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the limit again
    // without special rights.
    small.rlim_cur = 4096;
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, the write
    // fails with an error instead, and that is what the export has to deal with.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    manager.onExport();
    // The limit applies to the whole process, so it is lifted before any check that could return
    // early, and ahead of the signal handler, so that no write meets the limit with the default
    // action back in place.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);

    QCOMPARE(prompts.calls().size(), 2);
    QCOMPARE(prompts.calls().at(1).text, "Error, unable to open file for exporting:\n'" + path + "'");
    // The earlier bytes must be there complete: a failed export may neither cut the file short nor
    // leave part of the new bill in it.
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier bytes"));
}

void TestAnalyticsManager::previewOfTheDemo()
{
    const QString folder = shotsFolder();
    bool skipped = false;
    // The returned text is empty on success. Otherwise it gives the reason, of a failure or, when
    // skipped is set, of the check not being run. The screen is larger than the preview's 1000 by
    // 760, so the window fits.
    const QString failure = runScreenCheck(QSize(1280, 900), QStringLiteral("demoPreview"), folder, &skipped);
    if (skipped)
        QSKIP(qPrintable(failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Loading the picture proves that the child got as far as saving it.
    QVERIFY(!QImage(QDir(folder).filePath("bom_preview.png")).isNull());
}

namespace {
// What the child process runs in place of TestAnalyticsManager; the arguments carry the name of
// the check and the folder for its picture.
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
}

// One program serves as both parent and child. The include that follows is needed because the
// Q_OBJECT classes are defined in a .cpp, where the generated code has to be compiled together
// with them.
MORVANDE_TEST_MAIN_WITH_CHILD(TestAnalyticsManager, runChecks)
#include "tst_analyticsmanager.moc"
