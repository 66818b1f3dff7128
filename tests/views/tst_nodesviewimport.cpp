/*
 * Drives a CSV import of nodes from end to end: the context menu of the nodes table starts the
 * wizard, scripted handlers answer the dialogs, and the test then checks the questions asked, the
 * resulting document and the summary text. Panel supplies the document and the widget, writeCsv
 * the input file. The menu call runs the whole import, so answers and handlers have to be in place
 * before it. The expected counts follow from the three CSV rows and the two nodes that Panel
 * starts with.
 */
#include "common/log.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "importexport/importassociationdialog.h"
#include "importexport/transfercsv.h"
#include "support/capturedlog.h"
#include "support/contextmenu.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"
#include "views/nodesviewwidget.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTableView>
#include <QWizard>
#include <QtTest>

#include <memory>

namespace {

// Anchor "Hall A" holding the WIN node AABBCCDDEEFF; the free TO node 112233445566
// ("Forklift"). The nodes panel over it, the project made current after the panel.
struct Panel
{
    Panel()
        : document(DocumentBuilder::build(QStringLiteral(
                  R"({"anchors": [{"name": "Hall A", "area": "Hall", "mac": "AABBCCDDEEFF"}],)"
                  R"( "nodes": [{"mac": "112233445566"}]})")))
    {
        // The JSON carries no types and no name for the free node, so they are set here, before
        // the document becomes the current one.
        node("AABBCCDDEEFF")->setType(QStringLiteral("WIN"));
        node("112233445566")->setType(QStringLiteral("TO"));
        node("112233445566")->setName(QStringLiteral("Forklift"));
        DocumentsManager::Instance()->setCurrentDocument(document.get());
    }

    NodesModel *nodes() const { return document->getNodesModel(); }
    DataNode *node(const QString &mac) const { return DocumentBuilder::node(document.get(), mac); }
    QTableView *table() const { return child<QTableView>(&panel, "table"); }

    // Members are destroyed in reverse order: reset first, then the panel, the document last, so
    // the widget is gone before the nodes it shows. Reordering these fields changes that.
    std::unique_ptr<Document> document;
    NodesViewWidget panel;
    CurrentDocumentReset reset;
};

// Returns a null string if the file can't be opened or is written short; the caller tests the path
// for that. The local QFile closes on return, so the bytes are on disk before the path is used.
QString writeCsv(const QByteArray &bytes)
{
    const QString path = TestEnvironment::makeTempDir(QStringLiteral("nodesimport")) + QStringLiteral("/nodes.csv");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

} // namespace

class TestNodesViewImport : public QObject
{
    Q_OBJECT
private slots:
    // A file of three rows through the wizard, the progress dialog and the one question
    // that the retyped anchor node asks, to the summary.
    void importsThroughTheWizard()
    {
        Panel panel;
        panel.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel.panel));
        // Door is a new MAC, so it is added. The second row retypes the anchor's WIN node to TO,
        // which raises the question. The third renames Forklift and leaves the type blank. That
        // makes 1 added and 2 updated.
        const QString path = writeCsv("name,mac_address,node_type\r\n"
                                      "Door,0a0b0c0d0e07,tag\r\n"
                                      ",aabbccddeeff,TO\r\n"
                                      "Lift,112233445566,\r\n");
        QVERIFY(!path.isEmpty());

        ScriptedPrompts prompts;
        prompts.answerOpenFile(path);
        prompts.answerMessage(QMessageBox::Yes); // the forecast: go on
        prompts.answerMessage(QMessageBox::Ok);  // the summary
        QStringList questions;
        {
            ModalScript modals;
            // Both handlers must be registered before runContextMenu, because it returns after the
            // dialogs have been dealt with; pending() is checked right behind it.
            modals.on<TransferCSV>([](TransferCSV *wizard) {
                // The file is read, and each page filled, while the window answers: each
                // step waits for the one before, as a person does.
                const auto settled = [wizard] {
                    return QTest::qWaitFor([wizard] { return !wizard->isBusy(); }, 30000);
                };
                child<QComboBox>(wizard, "input_delimeter")->setCurrentText(QStringLiteral(","));
                QVERIFY(settled());
                wizard->next();
                QVERIFY(settled());
                wizard->next();
                QVERIFY(settled());
                wizard->button(QWizard::FinishButton)->click();
            });
            modals.on<ImportAssociationDialog>([&questions](ImportAssociationDialog *dialog) {
                questions.append(dialog->windowTitle());
                questions.append(child<QLabel>(dialog, "label")->text());
                // This answer decides the checks further down: the node loses its parent and
                // becomes TO, while Hall A stays in the document without a child.
                child<QRadioButton>(dialog, "rb_move")->click();
                dialog->accept();
            });
            runContextMenu(panel.table()->viewport(), QPoint(5, 5), QStringLiteral("&Import CSV"));
            QCOMPARE(modals.pending(), 0);
        }
        // The handler appends a title and a label text per dialog, so 2 strings mean that one
        // question was asked.
        QCOMPARE(questions.size(), 2);
        QCOMPARE(questions.first(), QStringLiteral("Importing Nodes"));
        // The row number doesn't count the header line, and the empty quotes are the blank name in
        // that row.
        QVERIFY2(questions.last().startsWith(QStringLiteral("The MAC address AABBCCDDEEFF of the item \"\" in row 2 ")),
                 qPrintable(questions.last()));
        QCOMPARE(prompts.pendingAnswers(), 0);
        // Call 0 is the file prompt, call 1 the forecast and call 2 the summary.
        QCOMPARE(prompts.calls().size(), 3);
        QCOMPARE(prompts.calls().at(1).title, QStringLiteral("Importing Nodes"));
        QCOMPARE(prompts.calls().at(1).text, QStringLiteral("The import will add 1 node and update 2 nodes."));

        DataNode *door = panel.nodes()->findNodeByMac(QStringLiteral("0A0B0C0D0E07"));
        QVERIFY(door);
        QCOMPARE(door->getName(), QStringLiteral("Door"));
        QCOMPARE(door->getType(), QStringLiteral("TO"));
        DataNode *held = panel.node("AABBCCDDEEFF");
        QCOMPARE(held->getType(), QStringLiteral("TO"));
        QVERIFY(!held->parent());
        Anchor *hallA = DocumentBuilder::anchor(panel.document.get(), QStringLiteral("Hall A"));
        QVERIFY(!hallA->isDeleted());
        QVERIFY(!hallA->getChildNode());
        QCOMPARE(panel.node("112233445566")->getName(), QStringLiteral("Lift"));
        // If the import left the model's signals blocked, views would hear of no later change.
        QVERIFY(!panel.nodes()->signalsBlocked());

        const ScriptedPrompts::Call summary = prompts.calls().last();
        QCOMPARE(summary.title, QStringLiteral("Importing Nodes"));
        QCOMPARE(summary.icon, QMessageBox::Information);
        // The summary is HTML, so the path appears in it escaped.
        QVERIFY2(summary.text.contains(QStringLiteral("<i>%1</i>").arg(path.toHtmlEscaped())), qPrintable(summary.text));
        for (const QString &count : {QStringLiteral("Added: </td><td>1</td>"), QStringLiteral("Updated: </td><td>2</td>")})
            QVERIFY2(summary.text.contains(count), qPrintable(count));
        // Moving the node closes one association and deletes no anchor. The match includes the
        // spaces between the table rows.
        QVERIFY(summary.text.contains(QStringLiteral("<tr><td>Anchors:</td></tr>"
                                                     "      <tr><td style=\"padding-left:2em;\">Deleted: </td><td>0</td></tr>"
                                                     "      <tr><td style=\"padding-left:2em;\">Closed Associations: </td>"
                                                     "<td>1</td></tr>")));
    }
};

MORVANDE_TEST_MAIN(TestNodesViewImport)
#include "tst_nodesviewimport.moc"
