#include "storage/projectfileclaim.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <unistd.h>

// Whether another copy has a project file open is seen whatever way the file is reached: by
// its name, by a hard link of another name and folder, after the copy's claim was removed by a
// cleaner; and a copy that saves a new file under the name keeps it held. A copy's own hold
// never counts as another's.

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

void removeClaims()
{
    const QDir claims(ProjectFileClaim::claimsFolder());
    for (const QString &name : claims.entryList(QDir::Files))
        QFile::remove(claims.filePath(name));
}

} // namespace

class TestProjectFileClaim : public QObject
{
    Q_OBJECT
private slots:
    void heldFileIsSeenByAnyWay_data();
    void heldFileIsSeenByAnyWay();
    void ownHoldIsNotAnothers();
    void savedFileStaysHeld();
};

void TestProjectFileClaim::heldFileIsSeenByAnyWay_data()
{
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("claimRemoved");
    QTest::newRow("by its name") << false << false;
    QTest::newRow("by a hard link") << true << false;
    QTest::newRow("its claim removed") << false << true;
    QTest::newRow("by a hard link, its claim removed") << true << true;
}

void TestProjectFileClaim::heldFileIsSeenByAnyWay()
{
    QFETCH(bool, link);
    QFETCH(bool, claimRemoved);
    const QDir folder(TestEnvironment::makeTempDir(QStringLiteral("held")));
    const QDir other(TestEnvironment::makeTempDir(QStringLiteral("elsewhere")));
    const QString file = folder.filePath(QStringLiteral("q.ktv"));
    QVERIFY(writeFile(file, "project"));
    QString reached = file;
    if (link) {
        reached = other.filePath(QStringLiteral("same.ktv"));
        QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(reached).constData()), 0);
    }

    // Another copy: a claim object of its own.
    ProjectFileClaim theirs;
    theirs.claim(file, ProjectFileClaim::stampOf(file));
    if (claimRemoved)
        removeClaims();
    const ProjectFileClaim mine;
    QVERIFY(mine.isOpenElsewhere(reached));
    theirs.release();
    QVERIFY(!mine.isOpenElsewhere(reached));
}

void TestProjectFileClaim::ownHoldIsNotAnothers()
{
    const QDir folder(TestEnvironment::makeTempDir(QStringLiteral("own")));
    const QString file = folder.filePath(QStringLiteral("p.ktv"));
    const QString link = folder.filePath(QStringLiteral("p-link.ktv"));
    QVERIFY(writeFile(file, "project"));
    QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);
    ProjectFileClaim mine;
    mine.claim(file, ProjectFileClaim::stampOf(file));
    QVERIFY(!mine.isOpenElsewhere(file));
    QVERIFY(!mine.isOpenElsewhere(link));
    // Still held after asking.
    const ProjectFileClaim theirs;
    QVERIFY(theirs.isOpenElsewhere(link));
}

void TestProjectFileClaim::savedFileStaysHeld()
{
    const QDir folder(TestEnvironment::makeTempDir(QStringLiteral("saved")));
    const QString file = folder.filePath(QStringLiteral("p.ktv"));
    QVERIFY(writeFile(file, "first"));
    ProjectFileClaim mine;
    mine.claim(file, ProjectFileClaim::stampOf(file));
    // A save puts a new file under the name, then claims it again with its new state.
    const QString written = folder.filePath(QStringLiteral("p.ktv.saving"));
    QVERIFY(writeFile(written, "second"));
    QVERIFY(::rename(QFile::encodeName(written).constData(), QFile::encodeName(file).constData()) == 0);
    mine.claim(file, ProjectFileClaim::stampOf(file));
    removeClaims();
    const ProjectFileClaim theirs;
    QVERIFY(theirs.isOpenElsewhere(file));
    QVERIFY(!mine.isOpenElsewhere(file));
}

MORVANDE_TEST_MAIN(TestProjectFileClaim)
#include "tst_projectfileclaim.moc"
