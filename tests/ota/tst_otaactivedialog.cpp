/*
 * Drives OTAActiveDialog with hand-built nodes and checks which of them it offers as sources of an
 * image, how it orders and formats the rows, and which address it returns. A test fills a Nodes
 * store, passes its pointers with kRecord to the dialog and reads the table back through the
 * lookup helpers. Tests of the open dialog register a callback with whenShown before calling exec,
 * since exec blocks until the dialog is closed. The picture is taken in a child process, where
 * runChecks hands control to ScreenChecks; the parent then loads the saved file.
 */
#include "document/datanode.h"
#include "ota/otaactivedialog.h"
#include "support/dialogdriver.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QJsonDocument>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// CRC and GIT equal the defaults of holding(), so a node built with those defaults counts as
// holding this image.
const QVariantMap kRecord{{"FileType", 2}, {"CRC", "1A2B3C4D"}, {"GIT", "00ABCDEF"}};

// Nodes the dialog reads; it owns none of them.
class Nodes
{
public:
    // The returned pointer stays valid as long as this object: the vector may move its unique_ptr
    // elements when it grows, but the nodes themselves stay where they are.
    DataNode *add(const QString &mac, const QJsonObject &status, const QJsonObject &target = {{"addr", "0000"}},
                  const QString &parentMac = QString())
    {
        auto node = std::make_unique<DataNode>();
        node->setMac(mac);
        node->setName("Node " + mac.right(2));
        node->setType("WIN");
        // A null parentMac leaves the property unset, and the dialog then shows an empty parent
        // cell.
        if (!parentMac.isNull())
            node->insert("parent_mac_address", parentMac);
        node->getParameters()->insert("ota_s", QJsonValue(status));
        node->getParameters()->insert("ota_fw", QJsonValue(target));
        m_nodes.push_back(std::move(node));
        return m_nodes.back().get();
    }
    QList<DataNode *> all() const
    {
        QList<DataNode *> out;
        for (const auto &node : m_nodes)
            out.append(node.get());
        return out;
    }

private:
    std::vector<std::unique_ptr<DataNode>> m_nodes;
};

// p_r is the number of pages received and p_t the total, which the dialog turns into a percentage.
QJsonObject holding(int received, int total, const QString &crc = "1A2B3C4D", const QString &git = "00ABCDEF")
{
    return {{"crc", crc}, {"git", git}, {"p_r", received}, {"p_t", total}};
}

QTableWidget *table(const OTAActiveDialog &dialog)
{
    return child<QTableWidget>(&dialog, "list_neighbors");
}

QStringList column(const OTAActiveDialog &dialog, int index)
{
    QStringList texts;
    for (int row = 0; row < table(dialog)->rowCount(); ++row)
        texts.append(table(dialog)->item(row, index)->text());
    return texts;
}

// The dialog sorts these as A2 (5%), A3 (42%), A1 (100%), which differs from the insertion order.
// okNeedsAChosenRow relies on A3 being row 1.
void fillFleet(Nodes &nodes)
{
    nodes.add("0011223344A1", holding(21, 21), {{"addr", "0000"}}, "0011223344a0");
    nodes.add("0011223344A2", holding(1, 20), {{"addr", "FFFF"}}, "0011223344a0");
    nodes.add("0011223344A3", holding(42, 100), {{"addr", "0011223344A1"}}, "0011223344a1");
}

} // namespace

// Runs in a child process on a virtual screen (TestOtaActiveDialog::screenshot starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // Arguments: the folder for the picture.
    void threeNeighbours()
    {
        const QDir folder(screenCheckArguments().value(0));
        Nodes nodes;
        fillFleet(nodes);
        OTAActiveDialog dialog(nullptr, kRecord, nodes.all(), {});
        QImage shot;
        whenShown(&dialog, [&] {
            table(dialog)->selectRow(1);
            QCoreApplication::processEvents();
            shot = dialog.grab().toImage();
            dialog.reject();
        });
        dialog.exec();
        // The checks wait until exec has returned, because a failed QVERIFY inside the callback
        // would leave only the lambda and skip the reject that closes the dialog.
        QVERIFY(shot.save(folder.filePath(QStringLiteral("ota_active_dialog.png"))));
        QCOMPARE(shot.size(), QSize(792, 332));
        // Every row and the header are on screen above the buttons.
        const QTableWidget *list = table(dialog);
        // Row 2 is the last of the three. Its top edge plus 24 pixels is mapped from the viewport
        // to dialog coordinates before it is compared with the button.
        const int lastRowBottom = list->viewport()->mapTo(&dialog, QPoint(0, list->rowViewportPosition(2) + 24)).y();
        QVERIFY(lastRowBottom < child<QPushButton>(&dialog, "button_ok")->y());
        QVERIFY(!list->horizontalHeader()->isHidden());
    }
};

class TestOtaActiveDialog : public QObject
{
    Q_OBJECT
private slots:
    void listsOthersHoldingTheImage_data();
    void listsOthersHoldingTheImage();
    void rowsSortedByPercentWithFullAddresses();
    void okNeedsAChosenRow();
    void cancelRejects();
    void screenshot();
};

void TestOtaActiveDialog::listsOthersHoldingTheImage_data()
{
    QTest::addColumn<QJsonObject>("status");
    QTest::addColumn<QJsonObject>("target");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("percent"); // empty: not listed

    const QJsonObject loading{{"crc", "1A2B3C4D"}, {"git", "00ABCDEF"}, {"addr", "0000"}};
    // 3 of 8 is 37.5%, rounded to 38. The texts are padded to four characters, so their order as
    // text equals their order as numbers.
    QTest::newRow("3 of 8 pages") << holding(3, 8) << loading << false << " 38%";
    QTest::newRow("no pages known") << holding(0, 0) << loading << false << "  0%";
    // A total of zero has to give 0% whatever was received, as there is nothing to divide by.
    QTest::newRow("pages received, none in total") << holding(5, 0) << loading << false << "  0%";
    QTest::newRow("all pages") << holding(8, 8) << loading << false << "100%";
    QTest::newRow("also selected") << holding(8, 8) << loading << true << "";
    // Holding every page is not enough: with an empty ota_fw the node is left out.
    QTest::newRow("never told to load") << holding(8, 8) << QJsonObject() << false << "";
    QTest::newRow("another CRC") << holding(8, 8, "FFFFFFFF") << loading << false << "";
    QTest::newRow("another GIT") << holding(8, 8, "1A2B3C4D", "00ABCDEE") << loading << false << "";
    QTest::newRow("no status") << QJsonObject() << loading << false << "";
}

void TestOtaActiveDialog::listsOthersHoldingTheImage()
{
    QFETCH(QJsonObject, status);
    QFETCH(QJsonObject, target);
    QFETCH(bool, selected);
    QFETCH(QString, percent);

    Nodes nodes;
    // This node holds the same image but is among the chosen ones, so it is not listed and the
    // table can show the candidate alone.
    DataNode *downloading = nodes.add("0011223344FF", holding(0, 8));
    DataNode *candidate = nodes.add("0011223344AA", status, target);
    QList<DataNode *> chosen{downloading};
    if (selected)
        chosen.append(candidate);
    OTAActiveDialog dialog(nullptr, kRecord, nodes.all(), chosen);
    // An empty percent stands for no rows at all, not for a row with an empty cell.
    QCOMPARE(column(dialog, 3), percent.isEmpty() ? QStringList() : QStringList{percent});
}

void TestOtaActiveDialog::rowsSortedByPercentWithFullAddresses()
{
    Nodes nodes;
    nodes.add("0011223344A1", holding(100, 100), {{"addr", "0000"}}, "0011223344a0");
    // The lower-case MAC shows that addresses are upper-cased by the dialog, while the name made
    // from the MAC as given stays "Node a2".
    nodes.add("0011223344a2", holding(5, 100), {{"addr", "0000"}}, "0011223344a0");
    nodes.add("001122FFFE3344A3", holding(42, 100), {{"addr", "0000"}});
    OTAActiveDialog dialog(nullptr, kRecord, nodes.all(), {});

    QCOMPARE(dialog.windowTitle(), QString("Neighbors of selected nodes"));
    QCOMPARE(dialog.size(), QSize(792, 332));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(column(dialog, 3), QStringList({"  5%", " 42%", "100%"}));
    // A 12-digit MAC gets FFFE after its first six digits, so 0011223344a2 becomes
    // 001122FFFE3344A2; the 16-digit one is unchanged.
    QCOMPARE(column(dialog, 0), QStringList({"001122FFFE3344A2", "001122FFFE3344A3", "001122FFFE3344A1"}));
    // Parent addresses are upper-cased too, but keep their twelve digits.
    QCOMPARE(column(dialog, 1), QStringList({"0011223344A0", "", "0011223344A0"}));
    QCOMPARE(column(dialog, 2), QStringList({"WIN", "WIN", "WIN"}));
    QCOMPARE(column(dialog, 4), QStringList({"Node a2", "Node A3", "Node A1"}));
    // Every cell of a row names the row's node.
    for (int row = 0; row < 3; ++row) {
        for (int cell = 0; cell < 5; ++cell)
            QCOMPARE(table(dialog)->item(row, cell)->data(Qt::UserRole).toString(), column(dialog, 0).at(row));
    }
}

void TestOtaActiveDialog::okNeedsAChosenRow()
{
    Nodes nodes;
    fillFleet(nodes);
    OTAActiveDialog dialog(nullptr, kRecord, nodes.all(), {});
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok);
    whenShown(&dialog, [&] {
        // A view that gets the focus makes its first cell current; here none is.
        table(dialog)->setCurrentIndex(QModelIndex());
        QTest::mouseClick(child<QPushButton>(&dialog, "button_ok"), Qt::LeftButton);
        // Warned, still open; then a row is chosen and OK pressed again.
        QVERIFY(dialog.isVisible());
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().at(0).title, QString("Set active OTA mode"));
        QCOMPARE(prompts.calls().at(0).text, QString("The neighbor is not selected!"));
        QCOMPARE(prompts.calls().at(0).icon, QMessageBox::Warning);
        QTableWidget *list = table(dialog);
        // visualItemRect returns viewport coordinates, so the click must go to the viewport and
        // not to the table itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(1, 4)).center());
        QTest::mouseClick(child<QPushButton>(&dialog, "button_ok"), Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.chosenNeighbor(), QString("001122FFFE3344A3"));
    // Still one call, so the second OK raised no warning.
    QCOMPARE(prompts.calls().size(), 1);
}

void TestOtaActiveDialog::cancelRejects()
{
    Nodes nodes;
    fillFleet(nodes);
    OTAActiveDialog dialog(nullptr, kRecord, nodes.all(), {});
    whenShown(&dialog, [&] {
        // With a row selected, the empty result below comes from cancelling and not from the lack
        // of a choice.
        table(dialog)->selectRow(0);
        QTest::mouseClick(child<QPushButton>(&dialog, "button_cancel"), Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(dialog.chosenNeighbor(), QString());
}

void TestOtaActiveDialog::screenshot()
{
    const QString folder = shotsFolder();
    bool skipped = false;
    // The slot is named by text, which must match ScreenChecks::threeNeighbours; the folder
    // arrives there as argument 0.
    const QString failure = runScreenCheck(QSize(1280, 800), QStringLiteral("threeNeighbours"), folder, &skipped);
    // Tested before the failure text, because on a skip that text holds the reason and would fail
    // the check below.
    if (skipped)
        QSKIP(qPrintable(failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("ota_active_dialog.png"))).isNull());
}

namespace {
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
} // namespace

MORVANDE_TEST_MAIN_WITH_CHILD(TestOtaActiveDialog, runChecks)
#include "tst_otaactivedialog.moc"
