#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "network/networkmanager.h"
#include "schedule/scheduleitemtablemodel.h"
#include "simserver/simdemo.h"
#include "simserver/simserver.h"
#include "storage/downloadtransfer.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"
#include "views/nodesviewmodel.h"
#include "views/nodesviewwidget.h"

#include <QSettings>
#include <QtTest>

#include <memory>

// The simulated server's demo project as a new user first sees it in the application: each
// panel has something to show and nothing in it looks broken.
class TestDemoProject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void nodesPanelListsTheFreeNodes();
    void schedulesPassTheConnectorChecks();

private:
    std::unique_ptr<SimFixture> m_sim;
    std::unique_ptr<Document> m_document;
};

void TestDemoProject::initTestCase()
{
    registerDocumentMetaTypes();
    NetworkManager::GetInstance();
    QSettings().remove(QStringLiteral("NodesViewWidget"));
    m_sim = std::make_unique<SimFixture>();
    QVERIFY(m_sim->start());
    const QString demo = m_sim->server().seedDemo();
    m_document = std::make_unique<Document>();
    const QString email = QString::fromLatin1(SimDemo::AdminEmail);
    const QString token = m_sim->server().issueToken(email);
    IProperties properties = m_document->getProperties();
    properties.insert("url", m_sim->url());
    properties.insert("login", email);
    properties.insert("user_token", token);
    properties.insert("access_login", email);
    properties.insert("access_token", token);
    properties.insert("project_token", demo);
    properties.insert("project", QString::fromLatin1(SimDemo::ProjectName));
    m_document->setProperties(properties);
    m_document->appendHeader("X-User-Email", email);
    m_document->appendHeader("X-User-Token", token);
    m_document->appendHeader("X-User-Project", demo);
    DownloadTransfer download(m_document.get());
    QVERIFY(runTransfer(&download).ok);
    m_document->setLoadFromServer();
}

void TestDemoProject::cleanupTestCase()
{
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
    m_sim.reset();
}

void TestDemoProject::nodesPanelListsTheFreeNodes()
{
    NodesViewWidget panel;
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    QStringList listed;
    for (int row = 0; row < panel.getModel()->rowCount(); ++row) {
        if (panel.getModel()->index(row, NodesViewModel::ColumnMac).data().toString().isEmpty())
            continue;   // the table's empty last row
        listed.append(panel.getModel()->index(row, NodesViewModel::ColumnType).data().toString() + QLatin1Char(' ')
                      + panel.getModel()->index(row, NodesViewModel::ColumnName).data().toString());
    }
    listed.sort();
    // The default filter: free nodes of every type.
    QCOMPARE(listed, (QStringList{"Tag Tag spare", "Undef Gateway PC", "WIN WIN spare"}));
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

void TestDemoProject::schedulesPassTheConnectorChecks()
{
    TDOAModel *tdoa = m_document->getTDOAModel();
    QVERIFY(!tdoa->getAllSchedules().isEmpty());
    ScheduleItemTableModel model;
    model.setDocument(m_document.get());
    for (TDOASchedule *schedule : tdoa->getAllSchedules()) {
        tdoa->selectSchedule(schedule);
        QVERIFY(model.rowCount() > 0);
        for (int row = 0; row < model.rowCount(); ++row) {
            if (!model.getData(row))
                continue;   // the entry row
            for (int column = 0; column < model.columnCount(); ++column) {
                const QModelIndex cell = model.index(row, column);
                QVERIFY2(!cell.data(Qt::DecorationRole).isValid(),
                         qPrintable(QStringLiteral("%1, row %2, column %3: %4")
                                        .arg(schedule->getName())
                                        .arg(row)
                                        .arg(column)
                                        .arg(cell.data(Qt::ToolTipRole).toString())));
            }
        }
    }
}

MORVANDE_TEST_MAIN(TestDemoProject)
#include "tst_demoproject.moc"
