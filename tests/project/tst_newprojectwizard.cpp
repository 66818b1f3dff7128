/*
 * Drives NewProjectWizard by simulated typing and clicks, then checks what its second page
 * proposes and what Finish writes into the Document. init gives every test and every data row a
 * new document, a new wizard working on it, and no documents_dir preference. The second page takes
 * its proposals when it is entered, so the preference, the file path and the project name have to
 * be in place before Next is pressed. Message boxes and the folder chooser are answered by
 * ScriptedPrompts, whose answers are queued before the click that raises the question.
 */
#include "app/vornsetting.h"
#include "document/document.h"
#include "document/tdoamodel.h"
#include "project/newprojectwizard.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>

namespace {
// keyClicks inserts at the cursor, so the old text has to go first. Typing, unlike setText, also
// emits textEdited, as a user's input would.
void retype(QLineEdit *edit, const QString &text)
{
    edit->clear();
    QTest::keyClicks(edit, text);
}

// The click goes through the real button, so a disabled one ignores it and the page or result
// checks that follow fail.
void press(QWizard &wizard, QWizard::WizardButton which)
{
    QTest::mouseClick(wizard.button(which), Qt::LeftButton);
}

// An empty path removes the key instead of storing an empty value, so "no preference" means that
// the key is absent. The setting is not tied to the wizard or the document, which is why init has
// to clear it.
void setDocumentsDir(const QString &path)
{
    if (path.isEmpty())
        VornSetting::getInstance()->remove(QStringLiteral("documents_dir"));
    else
        VornSetting::getInstance()->insert(QStringLiteral("documents_dir"), path);
}

// value(0) gives an empty string when the platform reports no location; initTestCase turns that
// into a failure before other tests depend on it.
QString documentsLocation()
{
    return QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
}
}

class TestNewProjectWizard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(!documentsLocation().isEmpty());
        // Several rows expect exactly this folder as the proposal or as the chooser's start. It is
        // created up front because the wizard does not offer a missing folder as it stands, as the
        // "missing documents folder" row shows for the preference.
        QVERIFY(QDir().mkpath(documentsLocation()));
    }

    void init()
    {
        // Cleared before the wizard is built, so that a preference set by the previous row cannot
        // influence it.
        setDocumentsDir(QString());
        m_document = new Document;
        m_wizard = new NewProjectWizard(nullptr, m_document);
    }

    void cleanup()
    {
        // The wizard was given a pointer to the document, so it goes first and never outlives it.
        delete m_wizard;
        delete m_document;
    }

    void firstPageShowsTheDocument()
    {
        IProperties properties;
        properties.insert("company", "ACME");
        properties.insert("project", "North");
        properties.insert("login", "ann@k.org");
        // The wizard already exists at this point, so its fields can match only if it picks up the
        // document's values after construction.
        m_document->setProperties(properties);
        m_document->getTDOAModel()->setLSBVersion(2);
        m_wizard->show();
        QCOMPARE(m_wizard->windowTitle(), QStringLiteral("New Project"));
        QCOMPARE(child<QLineEdit>(m_wizard, "input_company")->text(), QStringLiteral("ACME"));
        QCOMPARE(child<QLineEdit>(m_wizard, "input_project")->text(), QStringLiteral("North"));
        QCOMPARE(child<QLineEdit>(m_wizard, "input_customer")->text(), QStringLiteral("ann@k.org"));
        // The test sets just the LSB version; the 2 shown here does not come from a value it gave
        // the document.
        QCOMPARE(child<QSpinBox>(m_wizard, "input_tdoa_version")->value(), 2);
        QCOMPARE(child<QSpinBox>(m_wizard, "input_lsb_version")->value(), 2);
    }

    void secondPageProposesAFileName_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("filePath");
        QTest::addColumn<QString>("documentsDir");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("dir");
        const QString docs = documentsLocation();
        const QString base = TestEnvironment::makeTempDir("proposals");
        // Only "sites" is created. The "missing" and "gone" folders used below stay absent on
        // purpose.
        QDir(base).mkpath("sites");
        // The proposed name ends at the first dot, so "plant.north" gives "plant", and
        // "site.v2.ktv" further down gives "site" rather than "site.v2".
        QTest::newRow("dotted project name") << "plant.north" << "" << "" << "plant" << docs;
        QTest::newRow("two words") << "North plant" << "" << "" << "North plant" << docs;
        QTest::newRow("documents folder preferred") << "North" << "" << base << "North" << base;
        // A folder that does not exist is replaced by its parent: base/missing becomes base.
        QTest::newRow("missing documents folder") << "North" << "" << base + "/missing" << "North" << base;
        // An existing file path wins over the project name, so the proposal is "site" and not
        // "North".
        QTest::newRow("file path") << "North" << base + "/sites/site.v2.ktv" << "" << "site" << base + "/sites";
        // The file path also wins over the preference, even when its folder is gone: base/gone
        // leads to its parent base, although base/sites exists and is preferred.
        QTest::newRow("file path in a missing folder")
            << "North" << base + "/gone/site.ktv" << base + "/sites" << "site" << base;
    }

    void secondPageProposesAFileName()
    {
        QFETCH(QString, project);
        QFETCH(QString, filePath);
        QFETCH(QString, documentsDir);
        QFETCH(QString, name);
        QFETCH(QString, dir);
        setDocumentsDir(documentsDir);
        // Rows without a path leave the document untouched, so the wizard has to build its
        // proposal from the project name.
        if (!filePath.isEmpty())
            m_document->setFilePath(filePath);
        m_wizard->show();
        retype(child<QLineEdit>(m_wizard, "input_project"), project);
        press(*m_wizard, QWizard::NextButton);
        QCOMPARE(m_wizard->currentId(), 1);
        QCOMPARE(child<QLineEdit>(m_wizard, "editor_filename")->text(), name);
        QCOMPARE(child<QLineEdit>(m_wizard, "editor_dir")->text(), dir);
    }

    // A proposal the user has not edited is worked out again each time the second page is entered,
    // so a renamed project does not keep its old file name.
    void goingBackAndRenamingProposesTheNewName()
    {
        m_wizard->show();
        retype(child<QLineEdit>(m_wizard, "input_project"), "North");
        press(*m_wizard, QWizard::NextButton);
        QCOMPARE(child<QLineEdit>(m_wizard, "editor_filename")->text(), QStringLiteral("North"));
        press(*m_wizard, QWizard::BackButton);
        QCOMPARE(m_wizard->currentId(), 0);
        retype(child<QLineEdit>(m_wizard, "input_project"), "South");
        press(*m_wizard, QWizard::NextButton);
        QCOMPARE(child<QLineEdit>(m_wizard, "editor_filename")->text(), QStringLiteral("South"));
    }

    void finishingSetsTheProject_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("lsbVersion");
        // A name without the extension gets it appended: "plant" becomes "plant.ktv".
        QTest::newRow("plain name") << "plant" << "plant.ktv" << 1;
        // The extension is recognised whatever its case and is then kept as typed, so no second
        // one is added.
        QTest::newRow("extension in capitals") << "x.KTV" << "x.KTV" << 2;
        // Only the ending counts. This name ends in ".bak", so ".ktv" is appended although it
        // already occurs in the middle.
        QTest::newRow("backup name") << "x.ktv.bak" << "x.ktv.bak.ktv" << 1;
    }

    void finishingSetsTheProject()
    {
        QFETCH(QString, typed);
        QFETCH(QString, fileName);
        QFETCH(int, lsbVersion);
        const QString dir = TestEnvironment::makeTempDir("finish-" + QString::fromLatin1(QTest::currentDataTag()));
        // Starting from 1 makes the 2 checked at the end the work of Finish.
        m_document->getTDOAModel()->setTDOAVersion(1);
        // Starts from the other version, 3 - 1 = 2 or 3 - 2 = 1, so the final check cannot pass
        // unless Finish writes the value.
        m_document->getTDOAModel()->setLSBVersion(3 - lsbVersion);
        ScriptedPrompts prompts; // fails on any question
        m_wizard->show();
        // Texts are taken as typed, blanks and all.
        retype(child<QLineEdit>(m_wizard, "input_company"), " ACME ");
        retype(child<QLineEdit>(m_wizard, "input_project"), "North");
        retype(child<QLineEdit>(m_wizard, "input_customer"), "ann@k.org");
        auto *lsb = child<QSpinBox>(m_wizard, "input_lsb_version");
        // With the old number selected, the typed digit replaces it instead of being added next to
        // it.
        lsb->selectAll();
        QTest::keyClicks(lsb, QString::number(lsbVersion));
        press(*m_wizard, QWizard::NextButton);
        retype(child<QLineEdit>(m_wizard, "editor_filename"), typed);
        retype(child<QLineEdit>(m_wizard, "editor_dir"), dir);
        press(*m_wizard, QWizard::FinishButton);

        QCOMPARE(m_wizard->result(), int(QDialog::Accepted));
        QCOMPARE(m_document->getFilePath(), QDir(dir).absoluteFilePath(fileName));
        QCOMPARE(m_document->getProjectProperty("company"), QStringLiteral(" ACME "));
        QCOMPARE(m_document->getProjectProperty("project"), QStringLiteral("North"));
        QCOMPARE(m_document->getProjectProperty("login"), QStringLiteral("ann@k.org"));
        QCOMPARE(m_document->getTDOAModel()->getTDOAVersion(), 2);
        QCOMPARE(m_document->getTDOAModel()->getLSBVersion(), lsbVersion);
        // Finish records the path in the document but creates nothing on disk.
        QVERIFY(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    void withoutAFileThereIsNoFilePath()
    {
        m_wizard->show();
        retype(child<QLineEdit>(m_wizard, "input_project"), "North");
        press(*m_wizard, QWizard::NextButton);
        // An empty name would bring up a warning while the group is checked, as
        // emptyFileNameWarnsAndStays shows. Unchecking the group makes the name irrelevant.
        child<QLineEdit>(m_wizard, "editor_filename")->clear();
        auto *group = child<QGroupBox>(m_wizard, "group_file");
        QVERIFY(group->isChecked());
        group->setChecked(false);
        press(*m_wizard, QWizard::FinishButton);
        QCOMPARE(m_wizard->result(), int(QDialog::Accepted));
        // No path is set, yet the project name and the version below are still applied.
        QCOMPARE(m_document->getFilePath(), QString());
        QCOMPARE(m_document->getProjectName(), QStringLiteral("North"));
        QCOMPARE(m_document->getTDOAModel()->getTDOAVersion(), 2);
    }

    void emptyFileNameWarnsAndStays()
    {
        ScriptedPrompts prompts;
        // The question comes up while the Finish click is being handled, so the answer has to be
        // waiting beforehand.
        prompts.answerMessage(QMessageBox::Cancel);
        m_wizard->show();
        // The project name is still empty, which does not keep the wizard from moving on to the
        // second page.
        press(*m_wizard, QWizard::NextButton);
        child<QLineEdit>(m_wizard, "editor_filename")->clear();
        press(*m_wizard, QWizard::FinishButton);
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().first().title, QStringLiteral("Warning"));
        QCOMPARE(prompts.calls().first().text, QStringLiteral("The project file name is empty!"));
        QCOMPARE(prompts.calls().first().buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));
        QVERIFY(m_wizard->isVisible());
        QCOMPARE(m_wizard->currentId(), 1);
        QCOMPARE(m_document->getProjectName(), QString());
    }

    void anExistingFileIsReplacedOnlyWhenTheUserSaysSo()
    {
        const QString dir = TestEnvironment::makeTempDir("existing");
        const QString path = QDir(dir).absoluteFilePath("x.ktv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Known content, read back at the end to tell whether the wizard touched the file.
        file.write("kept as it is");
        file.close();

        ScriptedPrompts prompts;
        prompts.answerMessage(QMessageBox::No);
        m_wizard->show();
        retype(child<QLineEdit>(m_wizard, "input_project"), "North");
        press(*m_wizard, QWizard::NextButton);
        retype(child<QLineEdit>(m_wizard, "editor_filename"), "x");
        retype(child<QLineEdit>(m_wizard, "editor_dir"), dir);
        press(*m_wizard, QWizard::FinishButton);
        QCOMPARE(prompts.calls().size(), 1);
        const ScriptedPrompts::Call call = prompts.calls().first();
        QCOMPARE(call.title, QStringLiteral("Warning"));
        // The question names the completed file, "x.ktv", although just "x" was typed, and adds
        // the full path.
        QCOMPARE(call.text, QStringLiteral("'x.ktv' already exists.\n(%1)\nDo you want to replace it?").arg(path));
        QCOMPARE(call.buttons, QMessageBox::Yes | QMessageBox::No);
        // With No as the default, an unthinking Return keeps the existing file.
        QCOMPARE(call.defaultButton, QMessageBox::No);
        QVERIFY(m_wizard->isVisible());
        QCOMPARE(m_document->getFilePath(), QString());

        // The wizard stayed on the same page with its texts, so a second Finish asks again without
        // anything being retyped.
        prompts.answerMessage(QMessageBox::Yes);
        press(*m_wizard, QWizard::FinishButton);
        QCOMPARE(m_wizard->result(), int(QDialog::Accepted));
        QCOMPARE(m_document->getFilePath(), path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Yes merely lets the wizard take over the path. The old bytes are still there, and no
        // other file has appeared beside it.
        QCOMPARE(file.readAll(), QByteArray("kept as it is"));
        QCOMPARE(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"x.ktv"});
    }

    void folderButtonAsksForAFolder_data()
    {
        // "shown" is the text in the folder field, "start" the folder the chooser has to open in,
        // and "result" the field's text after the answer.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("documentsDir");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("result");
        const QString base = TestEnvironment::makeTempDir("chooser");
        QDir(base).mkpath("docs/sub");
        QTest::newRow("shown folder") << base << "" << base << base + "/docs" << base + "/docs";
        // The shown folder is missing, so the preference decides: for base/docs/sub the chooser
        // opens one level higher, in base/docs. The empty answer stands for a cancelled chooser
        // and leaves the field as it was, even though its folder does not exist.
        QTest::newRow("missing folder, preference") << base + "/gone" << base + "/docs/sub" << base + "/docs"
                                                    << "" << base + "/gone";
        QTest::newRow("empty, no preference") << "" << "" << documentsLocation() << base << base;
    }

    void folderButtonAsksForAFolder()
    {
        QFETCH(QString, shown);
        QFETCH(QString, documentsDir);
        QFETCH(QString, start);
        QFETCH(QString, answer);
        QFETCH(QString, result);
        setDocumentsDir(documentsDir);
        ScriptedPrompts prompts;
        prompts.answerFolder(answer);
        m_wizard->show();
        press(*m_wizard, QWizard::NextButton);
        // Set after Next, because entering the page fills this field with a proposal that would
        // overwrite it.
        child<QLineEdit>(m_wizard, "editor_dir")->setText(shown);
        QTest::mouseClick(child<QToolButton>(m_wizard, "button_dir"), Qt::LeftButton);
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().first().title, QStringLiteral("Select Directory"));
        QCOMPARE(prompts.calls().first().path, start);
        QCOMPARE(child<QLineEdit>(m_wizard, "editor_dir")->text(), result);
    }

private:
    // Both objects are made in init and deleted in cleanup, which QtTest also runs after a failed
    // check. Between cleanup and the next init the pointers must not be used.
    Document *m_document = nullptr;
    NewProjectWizard *m_wizard = nullptr;
};

MORVANDE_TEST_MAIN(TestNewProjectWizard)
#include "tst_newprojectwizard.moc"
