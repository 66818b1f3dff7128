#include "document/metatypes.h"
#include "network/networkmanager.h"
#include "support/lostanswerfixture.h"
#include "support/testenvironment.h"

#include <QtTest>

// "Save to server" by the upload of a project recovered from its crash copy, whose answer to one insert is lost after the server carried
// it out (late, stopped, malformed, or the program killed while it waited), for every kind of
// item; then saved again, as it is or after a recovery. The server ends as after one save that
// nothing interrupted: nothing is there twice, nothing is missing (LostAnswerFixture).
class TestLostAnswerRecoveredUpload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void savedOnceAfterALostAnswer_data();
    void savedOnceAfterALostAnswer();

private:
    LostAnswerFixture m_fixture{LostAnswerFixture::Path::RecoveredUpload};
};

void TestLostAnswerRecoveredUpload::initTestCase()
{
    registerDocumentMetaTypes();
    NetworkManager::GetInstance();
    QVERIFY(m_fixture.start());
}

void TestLostAnswerRecoveredUpload::savedOnceAfterALostAnswer_data()
{
    m_fixture.addRows();
}

void TestLostAnswerRecoveredUpload::savedOnceAfterALostAnswer()
{
    QFETCH(QString, route);
    QFETCH(QString, loss);
    QFETCH(QString, retry);
    m_fixture.run(route, loss, retry);
}

MORVANDE_TEST_MAIN(TestLostAnswerRecoveredUpload)
#include "tst_lostanswerrecoveredupload.moc"
