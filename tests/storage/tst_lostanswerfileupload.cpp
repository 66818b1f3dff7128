#include "document/metatypes.h"
#include "network/networkmanager.h"
#include "support/lostanswerfixture.h"
#include "support/testenvironment.h"

#include <QtTest>

// "Save to server" by a file project's upload into an empty server project, whose answer to one insert is lost after the server carried
// it out (late, stopped, malformed, or the program killed while it waited), for every kind of
// item; then saved again, as it is or after a recovery. The server ends as after one save that
// nothing interrupted: nothing is there twice, nothing is missing (LostAnswerFixture).
class TestLostAnswerFileUpload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void savedOnceAfterALostAnswer_data();
    void savedOnceAfterALostAnswer();

private:
    LostAnswerFixture m_fixture{LostAnswerFixture::Path::FileUpload};
};

void TestLostAnswerFileUpload::initTestCase()
{
    registerDocumentMetaTypes();
    NetworkManager::GetInstance();
    QVERIFY(m_fixture.start());
}

void TestLostAnswerFileUpload::savedOnceAfterALostAnswer_data()
{
    m_fixture.addRows();
}

void TestLostAnswerFileUpload::savedOnceAfterALostAnswer()
{
    QFETCH(QString, route);
    QFETCH(QString, loss);
    QFETCH(QString, retry);
    m_fixture.run(route, loss, retry);
}

MORVANDE_TEST_MAIN(TestLostAnswerFileUpload)
#include "tst_lostanswerfileupload.moc"
