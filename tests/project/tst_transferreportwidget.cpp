/*
 * Drives a real, visible report table with hand-made records and checks what a person would see:
 * the rows, their order, their tool tips and the details text below. A test builds a record,
 * passes it to the widget through onError() or addRow(), and reads the result back from the table
 * and the text edit, which are found by object name. The widget is made afresh before each test
 * and each data row, so no records or sorting carry over. Clicks go through real mouse events,
 * which need the window to be exposed first. Where the order of two records matters, the tests
 * wait between them so that their times differ.
 */
#include "common/boundedtextfeed.h"
#include "network/apierror.h"
#include "project/transferreportwidget.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

namespace {
// Builds a record whose message follows from its name: "Read Sites" gives "message of Read Sites"
// on the object "Anchor". Tests rely on this link to tell whether the cells of a row belong
// together. The defaults give a warning from a read without a document.
ApiError record(const QString &name, int level = ApiError::Warning, int action = ApiError::Read,
                const QVariant &doc = QVariant())
{
    ApiError error(QStringLiteral("message of ") + name, QStringLiteral("Anchor"), name, ApiError::eLevel(level),
                   ApiError::eAction(action), doc);
    // Levels and actions beyond the enums arrive as plain numbers from a record's keys.
    error.insert(QStringLiteral("level"), level);
    error.insert(QStringLiteral("action"), action);
    return error;
}

// The report as a person reads it: one "object|name|type|action|text" line per row, top first.
QStringList rows(const QTableWidget *table)
{
    QStringList lines;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 1; column < table->columnCount(); ++column)
            cells << (table->item(row, column) ? table->item(row, column)->text() : QStringLiteral("<none>"));
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

// Selects a cell as a user would, by a left click at its centre. visualItemRect() gives viewport
// coordinates, so the event has to go to the viewport and not to the table. QVERIFY returns from
// this helper alone: after a missing cell the calling test is marked failed but still runs on.
void clickCell(QTableWidget *table, int row, int column)
{
    QTableWidgetItem *cell = table->item(row, column);
    QVERIFY(cell);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualItemRect(cell).center());
}
} // namespace

// Each private slot is a test, and a slot with the suffix "_data" supplies the rows for the test
// of the same name. The class is declared in a .cpp file with Q_OBJECT, which is why the generated
// .moc is included at the end.
class TestTransferReportWidget : public QObject
{
    Q_OBJECT
private:
    // Owned by the test from init() to cleanup(). The table and the details belong to this widget,
    // so the two pointers below are valid for the same span and are looked up again by each
    // init().
    TransferReportWidget *m_widget = nullptr;
    QTableWidget *m_table = nullptr;
    QTextEdit *m_details = nullptr;

private slots:
    // QtTest runs this before each test function and again for each of its data rows.
    void init()
    {
        m_widget = new TransferReportWidget;
        m_widget->resize(900, 500);
        m_widget->show();
        // Mouse clicks and cell rectangles need a laid-out, exposed window, so the tests do not
        // start before it is there.
        QVERIFY(QTest::qWaitForWindowExposed(m_widget));
        // The object names "table" and "details" are what these tests rely on; renaming either
        // child makes init() fail, and with it each test.
        m_table = m_widget->findChild<QTableWidget *>(QStringLiteral("table"));
        m_details = m_widget->findChild<QTextEdit *>(QStringLiteral("details"));
        QVERIFY(m_table && m_details);
    }

    void cleanup()
    {
        delete m_widget;
        m_widget = nullptr;
    }

    void startsEmptyUnderItsHeaders()
    {
        QStringList headers;
        for (int column = 0; column < m_table->columnCount(); ++column)
            headers << m_table->horizontalHeaderItem(column)->text();
        QCOMPARE(headers, (QStringList{"Time", "Object", "Name", "Type", "Action", "Text"}));
        QCOMPARE(m_table->rowCount(), 0);
        QVERIFY(m_details->toPlainText().isEmpty());
        // The indicator stands on Time, descending, before the first record comes, so the newest
        // record goes on top without a click.
        QVERIFY(m_table->horizontalHeader()->isSortIndicatorShown());
        QCOMPARE(m_table->horizontalHeader()->sortIndicatorSection(), 0);
        QCOMPARE(m_table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    }

    void rowsAreTwentyThreePixelsHigh()
    {
        // Checks the default height and then a real row, because a row could still be resized to
        // its contents after it is inserted.
        QCOMPARE(m_table->verticalHeader()->defaultSectionSize(), 23);
        m_widget->onError(record(QStringLiteral("Read Sites"), 0, 0));
        QCOMPARE(m_table->rowHeight(0), 23);
    }

    // Covers numbers that have a name and numbers that have none. A number without a name gives an
    // empty cell; the rest of the row is still filled in.
    void rowShowsTheRecord_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("actionText");
        QTest::newRow("warning, read") << 1 << 0 << "Warning" << "Read";
        QTest::newRow("error, read one") << 2 << 1 << "Error" << "Read one";
        QTest::newRow("critical, write") << 3 << 9 << "Critical" << "Write";
        // Type and action are translated separately: level 0 leaves the type empty while action 8
        // still reads "Send".
        QTest::newRow("level 0, send") << 0 << 8 << "" << "Send";
        QTest::newRow("level 4, action 12") << 4 << 12 << "" << "";
        QTest::newRow("level -1, action -1") << -1 << -1 << "" << "";
    }

    // For the data row "warning, read" the expected line is "Anchor|Read
    // Sites|Warning|Read|message of Read Sites".
    void rowShowsTheRecord()
    {
        QFETCH(int, level);
        QFETCH(int, action);
        QFETCH(QString, type);
        QFETCH(QString, actionText);
        m_widget->onError(record(QStringLiteral("Read Sites"), level, action));

        QCOMPARE(m_table->rowCount(), 1);
        QCOMPARE(rows(m_table),
                 QStringList{QStringLiteral("Anchor|Read Sites|%1|%2|message of Read Sites").arg(type, actionText)});
        const QString time = m_table->item(0, 0)->text();
        // The clock value cannot be foretold, so only its form is checked: hours, minutes, seconds
        // and three digits of milliseconds, with a colon before the milliseconds too, as in
        // "09:05:03:047".
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d$")).match(time).hasMatch(),
                 qPrintable(time));
        // Column 0 is included here, so the tool tip of the time is checked as well.
        for (int column = 0; column < m_table->columnCount(); ++column)
            QCOMPARE(m_table->item(0, column)->toolTip(), m_table->item(0, column)->text());
    }

    // Each row holds one record's cells whatever column the rows are sorted by, for rows
    // that came before the header was clicked and for those that came after.
    void newRowsSettleInTheSortOrderWhole_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("clickFirst");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expectedTopDown");
        const QStringList names{"b", "c", "a", "c"};
        // No click leaves the initial order, descending by time: b, c, a, c arrive in that
        // sequence and read c, a, c, b from the top. One click on the column already sorted by
        // turns the order round.
        QTest::newRow("by time, newest first") << 0 << 0 << true << names << QStringList{"c", "a", "c", "b"};
        QTest::newRow("by time, oldest first") << 0 << 1 << true << names << QStringList{"b", "c", "a", "c"};
        // A first click on another column sorts it ascending and a second one descending, hence
        // one and two clicks for the two name orders.
        QTest::newRow("by name, ascending") << 2 << 1 << true << names << QStringList{"a", "b", "c", "c"};
        QTest::newRow("by name, descending") << 2 << 2 << true << names << QStringList{"c", "c", "b", "a"};
        QTest::newRow("by name, clicked afterwards") << 2 << 1 << false << names << QStringList{"a", "b", "c", "c"};
    }

    // Adds four records before or after the header clicks, then checks three things: no row mixes
    // two records, the names stand in the expected order, and both records named "c" are still
    // there with their own levels.
    void newRowsSettleInTheSortOrderWhole()
    {
        QFETCH(int, column);
        QFETCH(int, clicks);
        QFETCH(bool, clickFirst);
        QFETCH(QStringList, names);
        QFETCH(QStringList, expectedTopDown);
        QHeaderView *header = m_table->horizontalHeader();
        // Works out the position anew for each click, since column widths can change between
        // clicks. The middle of the section stays clear of its edges, where a press would start a
        // resize instead of a sort.
        const auto clickHeader = [&] {
            for (int click = 0; click < clicks; ++click) {
                const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                    header->height() / 2);
                QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
            }
        };
        if (clickFirst)
            clickHeader();
        QStringList expected;
        // The levels run 1, 2, 3, 1 for the four names, so the "c" at index 1 is an error and the
        // one at index 3 a warning.
        for (int i = 0; i < names.size(); ++i) {
            // The level and the text tell the two records named "c" apart.
            m_widget->addRow(record(names[i], i % 3 + 1, ApiError::Insert));
            QTest::qWait(2); // distinct times
        }
        if (!clickFirst)
            clickHeader();

        QStringList lines = rows(m_table);
        // While sorting is on, QTableWidget can move a row as soon as its sort cell is set, and
        // cells set after that by row number would land in another record's row. Comparing each
        // message with the name beside it shows such a mix.
        for (const QString &line : lines) {
            const QStringList cells = line.split(QLatin1Char('|'));
            QCOMPARE(cells.size(), 5);
            QCOMPARE(cells[4], QStringLiteral("message of ") + cells[1]);
        }
        QStringList topDown;
        // Section 1 is the name, because rows() leaves out the time and starts with the object.
        for (const QString &line : lines)
            topDown << line.section(QLatin1Char('|'), 1, 1);
        QCOMPARE(topDown, expectedTopDown);
        // Both "c" rows keep their own level: the later one is "Warning" (index 3).
        QCOMPARE(lines.filter(QStringLiteral("|c|")).size(), 2);
        QVERIFY(lines.contains(QStringLiteral("Anchor|c|Error|Insert|message of c")));
        QVERIFY(lines.contains(QStringLiteral("Anchor|c|Warning|Insert|message of c")));
        // Adding rows must not move the sort indicator away from the clicked column.
        QCOMPARE(header->sortIndicatorSection(), column);
    }

    void selectedRowShowsItsDocument_data()
    {
        QTest::addColumn<QVariant>("doc");
        QTest::addColumn<QString>("expected");
        const QJsonDocument reply(QJsonObject{{"error", "a \"b\""}});
        // Inside JSON the inner quotes are escaped with backslashes; the details show them as
        // plain quotes, so the text is meant for reading and is no longer valid JSON.
        QTest::newRow("JSON reply, escaped quotes") << QVariant::fromValue(reply)
                                                    << "{\n    \"error\": \"a \"b\"\"\n}\n";
        QTest::newRow("property hash")
            << QVariant(QVariantHash{{"name", "a1"}, {"loc_x", 1200}}) << "{\n    \"loc_x\": 1200,\n    \"name\": \"a1\"\n}\n";
        // Hashes, maps, JSON objects and arrays are shown as JSON indented by four spaces with a
        // closing line break, while strings and bytes are shown as they are.
        QTest::newRow("property map") << QVariant(QVariantMap{{"uid", "U1"}}) << "{\n    \"uid\": \"U1\"\n}\n";
        QTest::newRow("markup stays text") << QVariant(QStringLiteral("<b>x</b>")) << "<b>x</b>";
        // The bytes hold JSON, yet they stay on one line: the type of the value decides about the
        // indenting, not its content.
        QTest::newRow("raw reply bytes") << QVariant(QByteArray("{\"error\":\"no\"}")) << "{\"error\":\"no\"}";
        // An invalid variant leaves the message alone in the details, without the blank line that
        // otherwise sets off the document.
        QTest::newRow("no document") << QVariant() << "";
        QTest::newRow("JSON object") << QVariant(QJsonObject{{"message", "2 nodes"}})
                                     << "{\n    \"message\": \"2 nodes\"\n}\n";
        QTest::newRow("JSON array") << QVariant(QJsonArray{"A1", "A2"}) << "[\n    \"A1\",\n    \"A2\"\n]\n";
        QTest::newRow("list of names") << QVariant(QStringLiteral("Forklift 1\nForklift 1"))
                                       << "Forklift 1\nForklift 1";
    }

    void selectedRowShowsItsDocument()
    {
        QFETCH(QVariant, doc);
        QFETCH(QString, expected);
        m_widget->addRow(record(QStringLiteral("first"), 1, 0, QStringLiteral("other document")));
        QTest::qWait(2);
        // Added later, so it takes row 0 and pushes "first" down to row 1. Clicking row 1 first
        // fills the details with another document, which the click on row 0 then has to replace
        // completely.
        m_widget->addRow(record(QStringLiteral("second"), 2, 3, doc));

        // The record's whole message comes first, its document below.
        clickCell(m_table, 1, 2);
        QCOMPARE(m_details->toPlainText(), QStringLiteral("message of first\n\nother document"));
        clickCell(m_table, 0, 2);
        QCOMPARE(m_details->toPlainText(),
                 expected.isEmpty() ? QStringLiteral("message of second") : "message of second\n\n" + expected);
    }

    // A message longer than its column (a save onto a folder that refuses writing) keeps its
    // row one line high, however narrow the table; the whole text is in the row's tool tip
    // and, once the row is selected, in the details.
    void longTextKeepsOneLine()
    {
        const QString text = QStringLiteral(
            "Could not write /home/ann/Projects/Harbour depot/survey 2024/harbour depot ground floor.ktv.part: "
            "Permission denied. The folder refuses new files; choose another folder or ask for the right to write "
            "there, then save again");
        m_widget->onError(record(QStringLiteral("short")));
        ApiError wordy = record(QStringLiteral("harbour depot ground floor.ktv"), ApiError::Critical, ApiError::Write);
        // Replaces the message that record() made from the name, so here the text no longer
        // follows from the name.
        wordy.insert(QStringLiteral("message"), text);
        m_widget->onError(wordy);
        QVERIFY(!m_table->wordWrap());
        // Looks the row up by name because the two records are added without a wait and may carry
        // the same time, which leaves their order open. Gives -1 if no name starts with the text.
        const auto rowOf = [this](const QString &name) {
            for (int row = 0; row < m_table->rowCount(); ++row) {
                if (m_table->item(row, 2)->text().startsWith(name))
                    return row;
            }
            return -1;
        };
        for (const int width : {900, 500}) {
            m_widget->resize(width, 400);
            // Lets the resize and any pending layout work run, so that the heights are measured at
            // the new width.
            QCoreApplication::processEvents();
            QCOMPARE(m_table->rowHeight(rowOf(QStringLiteral("harbour"))), 23);
            QCOMPARE(m_table->rowHeight(rowOf(QStringLiteral("short"))), 23);
        }
        const int row = rowOf(QStringLiteral("harbour"));
        QCOMPARE(m_table->item(row, 5)->toolTip(), text);
        clickCell(m_table, row, 1);
        QCOMPARE(m_details->toPlainText(), text);
    }

    // A reply of thousands of characters: its cell lays out the start of it only, the
    // details below show it whole.
    void aLongReplyShowsWholeInTheDetails()
    {
        // 5006 characters: the six of "reply " and 5000 more.
        const QString text = QStringLiteral("reply ") + QString(5000, QLatin1Char('r'));
        ApiError wordy = record(QStringLiteral("long reply"), ApiError::Critical, ApiError::Write);
        wordy.insert(QStringLiteral("message"), text);
        m_widget->onError(wordy);
        QCOMPARE(m_table->rowCount(), 1);
        // The cell holds the first CellChars characters followed by one ellipsis character
        // (U+2026). The limit is taken from BoundedTextFeed, so the test follows when it changes.
        QCOMPARE(m_table->item(0, 5)->text(), text.left(BoundedTextFeed::CellChars) + QChar(0x2026));
        clickCell(m_table, 0, 1);
        QCOMPARE(m_details->toPlainText(), text);
    }

    void movingWithinARowKeepsTheDetails()
    {
        m_widget->addRow(record(QStringLiteral("first"), 1, 0, QStringLiteral("doc one")));
        QTest::qWait(2);
        m_widget->addRow(record(QStringLiteral("second"), 1, 0, QStringLiteral("doc two")));
        clickCell(m_table, 0, 1);
        QCOMPARE(m_details->toPlainText(), QStringLiteral("message of second\n\ndoc two"));

        // A marker: if the widget wrote the details again for the same row, this text would be
        // gone.
        m_details->setPlainText(QStringLiteral("untouched"));
        clickCell(m_table, 0, 4);
        QCOMPARE(m_details->toPlainText(), QStringLiteral("untouched"));
        // The arrow key moves the current cell from column 4 to column 5, still in row 0, so the
        // marker must survive this way of moving too.
        QTest::keyClick(m_table, Qt::Key_Right);
        QCOMPARE(m_details->toPlainText(), QStringLiteral("untouched"));

        // Here the row changes, so the details are written anew and the marker goes.
        QTest::keyClick(m_table, Qt::Key_Down);
        QCOMPARE(m_details->toPlainText(), QStringLiteral("message of first\n\ndoc one"));
        // Calls the slot directly with no current item, as when the selection is lost; the details
        // must then be emptied rather than keep the last record.
        m_widget->onCurrentItemChanged(nullptr, m_table->item(1, 0));
        QVERIFY(m_details->toPlainText().isEmpty());
    }

    // A new record on top leaves the selected record and its details where they are.
    void newRowKeepsTheSelection()
    {
        m_widget->addRow(record(QStringLiteral("first"), 1, 0, QStringLiteral("doc one")));
        clickCell(m_table, 0, 2);
        QTest::qWait(2);
        m_widget->addRow(record(QStringLiteral("second"), 2, 0, QStringLiteral("doc two")));
        // The clicked record was in row 0 and now stands in row 1; the current cell has moved with
        // its record instead of staying at the row number.
        QCOMPARE(m_table->currentRow(), 1);
        QCOMPARE(m_table->item(1, 2)->text(), QStringLiteral("first"));
        QCOMPARE(m_details->toPlainText(), QStringLiteral("message of first\n\ndoc one"));
    }

    // Columns are fitted at the next event-loop turn, to the same widths Qt's own fit to
    // contents gives.
    void columnsFitTheirContentsOnceRowsArrive()
    {
        const QString longName = QString(120, QLatin1Char('n'));
        m_widget->addRow(record(QStringLiteral("short"), 1, 12));
        m_widget->addRow(record(longName, 3, 1));
        m_widget->addRow(record(QStringLiteral("x"), 0, 9));
        const int nameColumn = 2;
        // Nothing has run the event loop since the rows were added, so the column still has its
        // default width. This shows that the fitting is put off rather than done once per added
        // row.
        QCOMPARE(m_table->columnWidth(nameColumn), m_table->horizontalHeader()->defaultSectionSize());
        // QTRY_VERIFY runs the event loop while it waits, which is what lets the pending fit take
        // place.
        QTRY_VERIFY(m_table->columnWidth(nameColumn) > m_table->fontMetrics().horizontalAdvance(longName));

        QList<int> fitted;
        // Leaves out the last column, whose width comes from the space left over and not from its
        // contents.
        for (int column = 0; column < m_table->columnCount() - 1; ++column)
            fitted << m_table->columnWidth(column);
        m_table->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
        QList<int> byQt;
        for (int column = 0; column < m_table->columnCount() - 1; ++column)
            byQt << m_table->columnWidth(column);
        QCOMPARE(fitted, byQt);
        // The last column still takes the table's remaining width.
        QVERIFY(m_table->horizontalHeader()->stretchLastSection());
    }
};

MORVANDE_TEST_MAIN(TestTransferReportWidget)
#include "tst_transferreportwidget.moc"
