/*
 * Checks the dialog that lists API paths with their notes: its first-time look, which user actions
 * close it with a result, and how its layout survives between openings. Each test builds its own
 * dialog, finds the widgets by object name and drives them with simulated mouse and key events.
 * The dialogs share state only through the settings group "ApiEndPointsDialog", which is emptied
 * before each test, so a test that needs stored values has to create them itself.
 */
#include "console/apiendpointsdialog.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QtTest>

#include <algorithm>

namespace {

// Reads the texts in the order the rows have now, so two calls compare the sorting too. Each cell
// must hold an item: item() gives null for an unset cell, and the text is read from it directly.
QStringList column(const QTableWidget *table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, column)->text();
    return texts;
}

// Works on its by-value copy and swaps the operands in the comparison, which gives descending
// order by character code, not by locale.
QStringList sortedDescending(QStringList texts)
{
    std::sort(texts.begin(), texts.end(), [](const QString &a, const QString &b) { return b < a; });
    return texts;
}

} // namespace

class TestApiEndPointsDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void firstOpening();
    void acceptsOnlyWithASelection_data();
    void acceptsOnlyWithASelection();
    void layoutComesBack();
    void unreadableHeaderStateIsIgnored();
};

void TestApiEndPointsDialog::init()
{
    // Qt Test runs this before each data row as well, so a header state stored by one row cannot
    // change the order or the widths the next one starts with.
    QSettings().remove(QStringLiteral("ApiEndPointsDialog"));
}

void TestApiEndPointsDialog::firstOpening()
{
    ApiEndPointsDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("API Endpoints"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(child<QDialogButtonBox>(&dialog, "buttons")->button(QDialogButtonBox::Ok)->text(),
             QStringLiteral("Select"));

    const auto *table = child<QTableWidget>(&dialog, "table");
    QCOMPARE(table->rowCount(), 27);
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Endpoint"));
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Note"));
    const QStringList paths = column(table, 0);
    QCOMPARE(paths, sortedDescending(paths));
    QCOMPARE(paths.first(), QStringLiteral("api/zones/"));
    QCOMPARE(dialog.getResult(), QStringLiteral("api/zones/"));
    // Two items are one full row: one cell in each of the two columns.
    QCOMPARE(table->selectedItems().size(), 2);

    // Every row keeps the note of its own path, whatever the order.
    for (const auto &entry : ApiEndPointsDialog::m_body) {
        // The paths were read once and nothing sorts the table since, so an index in the list is
        // also the table row. A path entered twice would be found at its first row both times, and
        // the second note would then have to equal the first.
        const int row = paths.indexOf(entry.first);
        QVERIFY2(row >= 0, qPrintable(entry.first));
        QCOMPARE(table->item(row, 1)->text(), entry.second);
    }
    const int projects = paths.indexOf(QStringLiteral("api/projects/"));
    QCOMPARE(table->item(projects, 1)->text(),
             QStringLiteral("Get all projects accessible to the user that is currently logged in."));
}

void TestApiEndPointsDialog::acceptsOnlyWithASelection_data()
{
    // The action is a small script: its beginning prepares the selection and its ending "select"
    // presses the button. Rejected is also the result of a dialog nobody has closed, so only the
    // "open" column tells a refused Select from a Cancel.
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("path");
    QTest::newRow("select the top row") << "select" << false << int(QDialog::Accepted) << "api/zones/";
    QTest::newRow("return") << "return" << false << int(QDialog::Accepted) << "api/zones/";
    QTest::newRow("select without selection") << "clear, select" << true << int(QDialog::Rejected) << "";
    QTest::newRow("search finds nothing") << "search nothing, select" << true << int(QDialog::Rejected) << "";
    // The search selects a note cell, not a path cell, so the dialog is accepted with an empty
    // path.
    QTest::newRow("search finds a note") << "search note, select" << false << int(QDialog::Accepted) << "";
    QTest::newRow("double-click") << "double-click" << false << int(QDialog::Accepted) << "api/nodes?";
    QTest::newRow("cancel") << "cancel" << false << int(QDialog::Rejected) << "";
    QTest::newRow("escape") << "escape" << false << int(QDialog::Rejected) << "";
}

void TestApiEndPointsDialog::acceptsOnlyWithASelection()
{
    QFETCH(QString, action);
    QFETCH(bool, open);
    QFETCH(int, result);
    QFETCH(QString, path);
    ApiEndPointsDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *table = child<QTableWidget>(&dialog, "table");
    auto *buttons = child<QDialogButtonBox>(&dialog, "buttons");
    auto *search = child<QLineEdit>(&dialog, "input_string");

    if (action.startsWith(QLatin1String("clear")))
        table->clearSelection();
    if (action.startsWith(QLatin1String("search nothing")))
        QTest::keyClicks(search, QStringLiteral("no such endpoint"));
    if (action.startsWith(QLatin1String("search note"))) {
        QTest::keyClicks(search, QStringLiteral("currently logged"));
        // A search hit selects the matching cell alone, unlike the two cells of a row selected at
        // opening.
        QCOMPARE(table->selectedItems().size(), 1);
    }
    // Matching the end lets "clear, select" and plain "select" share this step.
    if (action.endsWith(QLatin1String("select")))
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    if (action == QLatin1String("return"))
        QTest::keyClick(table, Qt::Key_Return);
    if (action == QLatin1String("double-click")) {
        // The rectangle is in viewport coordinates, so the clicks go to the viewport and not to
        // the table. The single click comes first, as in a real double-click.
        const QRect cell = table->visualItemRect(table->findItems(QStringLiteral("api/nodes?"), Qt::MatchExactly).value(0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    if (action == QLatin1String("cancel"))
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    if (action == QLatin1String("escape"))
        QTest::keyClick(table, Qt::Key_Escape);

    QCOMPARE(dialog.isVisible(), open);
    QCOMPARE(dialog.result(), result);
    // After a rejection the path is not compared, so the path column of those rows has no effect.
    if (result == QDialog::Accepted)
        QCOMPARE(dialog.getResult(), path);
}

void TestApiEndPointsDialog::layoutComesBack()
{
    QSize size;
    int noteWidth = 0;
    QStringList notes;
    {
        ApiEndPointsDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *table = child<QTableWidget>(&dialog, "table");
        QHeaderView *header = table->horizontalHeader();
        // Ten pixels inside the section keeps the click off the border, where it would grab the
        // resize handle instead of sorting by notes.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
        QCOMPARE(header->sortIndicatorSection(), 1);
        dialog.resize(700, 400);
        header->resizeSection(0, 230);
        QCoreApplication::processEvents();
        // The size is read back after the events are handled, not assumed to be 700 by 400, since
        // the window may not get exactly what was asked.
        size = dialog.size();
        // Holds the width of section 0, the one set to 230 above.
        noteWidth = header->sectionSize(0);
        notes = column(table, 1);
        dialog.reject();
    }
    QVERIFY(!QSettings().value(QStringLiteral("ApiEndPointsDialog/geometry")).toByteArray().isEmpty());
    QVERIFY(!QSettings().value(QStringLiteral("ApiEndPointsDialog/header_geometry")).toByteArray().isEmpty());
    QVERIFY(!QSettings().value(QStringLiteral("ApiEndPointsDialog/header_state")).toByteArray().isEmpty());

    ApiEndPointsDialog again;
    // This dialog is never shown, so the order, width and size have to be restored by its
    // construction.
    const auto *table = child<QTableWidget>(&again, "table");
    QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), 1);
    QCOMPARE(column(table, 1), notes);
    QCOMPARE(table->horizontalHeader()->sectionSize(0), noteWidth);
    QCOMPARE(again.size(), size);
    // The selection is the top row of the restored order.
    QCOMPARE(table->selectedItems().size(), 2);
}

void TestApiEndPointsDialog::unreadableHeaderStateIsIgnored()
{
    // The length is 1 + 13 + 1 = 15 bytes, without the terminating zero. The escape \x01 ends
    // before the "g", which is no hexadecimal digit.
    QSettings().setValue(QStringLiteral("ApiEndPointsDialog/header_state"), QByteArray("\x01garbage bytes\xff", 15));
    ApiEndPointsDialog dialog;
    const auto *table = child<QTableWidget>(&dialog, "table");
    QCOMPARE(table->rowCount(), 27);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("api/zones/"));
    QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), 0);
    // Not fitted to the contents: a stored value was there.
    QCOMPARE(table->horizontalHeader()->sectionSize(0), 180);
}

MORVANDE_TEST_MAIN(TestApiEndPointsDialog)
#include "tst_apiendpointsdialog.moc"
