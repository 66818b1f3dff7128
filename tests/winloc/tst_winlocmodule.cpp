#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QtTest>

class TestWinLocModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void leavingAsksOnlyWithUnsavedChanges_data();
    void leavingAsksOnlyWithUnsavedChanges();
    void treeLookupsAndReplacement();
};

void TestWinLocModule::initTestCase()
{
    WinLocModule::InitInstance(nullptr);
}

void TestWinLocModule::leavingAsksOnlyWithUnsavedChanges_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("answer"); // NoButton: no question expected
    QTest::addColumn<bool>("leaves");
    QTest::newRow("nothing unsaved") << false << int(QMessageBox::NoButton) << true;
    QTest::newRow("unsaved, Yes") << true << int(QMessageBox::Yes) << true;
    QTest::newRow("unsaved, No") << true << int(QMessageBox::No) << false;
}

void TestWinLocModule::leavingAsksOnlyWithUnsavedChanges()
{
    QFETCH(bool, changed);
    QFETCH(int, answer);
    QFETCH(bool, leaves);
    WinLocModule *winloc = WinLocModule::GetInstance();
    winloc->setChanged(changed);
    ScriptedPrompts prompts;
    if (answer != QMessageBox::NoButton)
        prompts.answerMessage(QMessageBox::StandardButton(answer));

    QCOMPARE(winloc->confirmCommitExit(nullptr), leaves);

    if (answer != QMessageBox::NoButton) {
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().first().title, QStringLiteral("Exit"));
        QCOMPARE(prompts.calls().first().text, QStringLiteral("Do you want to exit without saving your changes?"));
        QCOMPARE(prompts.calls().first().defaultButton, QMessageBox::No);
    }
    winloc->setChanged(false);
}

void TestWinLocModule::treeLookupsAndReplacement()
{
    WinLocModule *winloc = WinLocModule::GetInstance();
    auto *root = new ClusterItem(ClusterItem::Root);
    auto *cluster = new ClusterItem(ClusterItem::Cluster, root);
    cluster->insert(QStringLiteral("item_id"), 3);
    auto *anchor = new ClusterItem(ClusterItem::ClusterAnchor, cluster);
    anchor->insert(QStringLiteral("item_uid"), QStringLiteral("a1"));
    winloc->setCurrentRoot(root);
    winloc->setSelection(nullptr, {anchor});

    QCOMPARE(winloc->findItemByUID(QStringLiteral("a1")), anchor);
    QVERIFY(!winloc->findItemByUID(QStringLiteral("nobody")));
    QCOMPARE(winloc->findItemByID(3, root), cluster);

    // A new tree drops the old one and the selection that pointed into it.
    winloc->setCurrentRoot(new ClusterItem(ClusterItem::Root));
    QVERIFY(winloc->getSelection().isEmpty());
    QVERIFY(!winloc->findItemByUID(QStringLiteral("a1")));
    QVERIFY(WinLocModule::pre_open());
    winloc->setOpenRefusedForTests(true);
    QVERIFY(!winloc->open());
    winloc->setOpenRefusedForTests(false);
    winloc->close();
    QVERIFY(!winloc->getCurrentRoot());
}

MORVANDE_TEST_MAIN(TestWinLocModule)
#include "tst_winlocmodule.moc"
