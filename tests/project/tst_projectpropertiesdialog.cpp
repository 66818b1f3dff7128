/*
 * Opens ProjectPropertiesDialog on a Document and checks which fields can be edited and when OK
 * writes them back. init supplies a new document with known texts, TDOA version 2 and LSB version
 * 1, and tests that need another state change it before they construct the dialog. The dialogs
 * live on the stack, so they are gone before cleanup frees the document. Two tests put up a plain
 * widget named "LsbDialog" to stand for the Location Service dialog, whose presence blocks a
 * change of the LSB version.
 */
#include "document/document.h"
#include "document/tdoamodel.h"
#include "project/projectpropertiesdialog.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {
// Removes the old text with a key press, as a user would, so an empty text also leaves the field
// cleared.
void retype(QWidget *dialog, const char *name, const QString &text)
{
    auto *edit = child<QLineEdit>(dialog, name);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// The selection makes the typed number replace the old one; otherwise a 2 typed next to a 1 would
// read as 12 or 21, or be refused.
void setSpin(QWidget *dialog, const char *name, int value)
{
    auto *spin = child<QSpinBox>(dialog, name);
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(value));
}

// button() returns null for a button the box does not have, so ask only for those of the current
// mode: Ok and Cancel when editable, Close when read-only.
void press(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    QTest::mouseClick(child<QDialogButtonBox>(dialog, "buttonBox")->button(which), Qt::LeftButton);
}

const QString kLsbWarning = QStringLiteral("The LSB version cannot be changed when the Location Service dialog is open.");
}

class TestProjectPropertiesDialog : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_document = std::make_unique<Document>();
        IProperties properties;
        properties.insert("company", "ACME");
        properties.insert("project", "North");
        properties.insert("login", "ann@k.org");
        m_document->setProperties(properties);
        m_document->getTDOAModel()->setTDOAVersion(2);
        // Tests that switch the LSB version to 2 need this 1 as their starting point, or they
        // would show no change.
        m_document->getTDOAModel()->setLSBVersion(1);
    }

    void cleanup()
    {
        m_document.reset();
    }

    void showsTheProject_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("server");
        // Without a url, the server field shows a fixed text instead of staying empty.
        QTest::newRow("local file") << "" << "[created as a local file]";
        QTest::newRow("file bound to a server") << "https://srv.example" << "https://srv.example";
    }

    void showsTheProject()
    {
        QFETCH(QString, url);
        QFETCH(QString, server);
        m_document->setProjectProperty("url", url);
        ProjectPropertiesDialog dialog(nullptr, m_document.get());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Project Properties"));
        QCOMPARE(child<QLineEdit>(&dialog, "input_server")->text(), server);
        // This field is read-only in both rows, also where the other texts can be edited.
        QVERIFY(child<QLineEdit>(&dialog, "input_server")->isReadOnly());
        QCOMPARE(child<QLineEdit>(&dialog, "input_company")->text(), QStringLiteral("ACME"));
        QCOMPARE(child<QLineEdit>(&dialog, "input_project")->text(), QStringLiteral("North"));
        QCOMPARE(child<QLineEdit>(&dialog, "input_customer")->text(), QStringLiteral("ann@k.org"));
        // Having a url does not lock the project by itself; it takes setLoadFromServer, as in
        // serverProjectIsReadOnly.
        QVERIFY(!child<QLineEdit>(&dialog, "input_company")->isReadOnly());
        QCOMPARE(child<QSpinBox>(&dialog, "input_lsb_version")->value(), 1);
        const QList<QAbstractButton *> buttons = child<QDialogButtonBox>(&dialog, "buttonBox")->buttons();
        QCOMPARE(buttons.size(), 2);
    }

    void serverProjectIsReadOnly()
    {
        m_document->setProjectProperty("url", "https://srv.example");
        m_document->setLoadFromServer();
        // A copy taken before the dialog opens, to compare with the whole set of properties
        // afterwards.
        const IProperties before = m_document->getProperties();
        ProjectPropertiesDialog dialog(nullptr, m_document.get());
        dialog.show();
        for (const char *name : {"input_server", "input_company", "input_project", "input_customer"})
            QVERIFY2(child<QLineEdit>(&dialog, name)->isReadOnly(), name);
        for (const char *name : {"input_tdoa_version", "input_lsb_version"})
            QVERIFY2(child<QSpinBox>(&dialog, name)->isReadOnly(), name);
        auto *box = child<QDialogButtonBox>(&dialog, "buttonBox");
        QCOMPARE(box->buttons().size(), 1);
        // With nothing to apply, a single Close button takes the place of Ok and Cancel. It
        // rejects the dialog, hence the Rejected result below.
        QCOMPARE(box->standardButton(box->buttons().first()), QDialogButtonBox::Close);

        QTest::keyClicks(child<QLineEdit>(&dialog, "input_company"), "X");
        // In an editable spin box this key would step the version from 1 to 2.
        QTest::keyClick(child<QSpinBox>(&dialog, "input_lsb_version"), Qt::Key_Up);
        press(&dialog, QDialogButtonBox::Close);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(m_document->getProperties(), before);
        QCOMPARE(m_document->getTDOAModel()->getLSBVersion(), 1);
    }

    void clearButtonsOnlyWhereTheTextCanChange_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("local file") << false;
        QTest::newRow("server project") << true;
    }

    void clearButtonsOnlyWhereTheTextCanChange()
    {
        QFETCH(bool, server);
        if (server) {
            m_document->setProjectProperty("url", "https://srv.example");
            m_document->setLoadFromServer();
        }
        ProjectPropertiesDialog dialog(nullptr, m_document.get());
        dialog.show();
        for (const char *name : {"input_server", "input_company", "input_project", "input_customer"}) {
            const auto *edit = child<QLineEdit>(&dialog, name);
            // A clear button has to appear exactly where the text can be changed, so the two flags
            // must always be opposite.
            QVERIFY2(edit->isClearButtonEnabled() == !edit->isReadOnly(), name);
        }
        QVERIFY(!child<QLineEdit>(&dialog, "input_server")->isClearButtonEnabled());
        // Fixes the expected state for each row. The loop alone would also pass if every field
        // were read-only without a clear button.
        QCOMPARE(child<QLineEdit>(&dialog, "input_project")->isClearButtonEnabled(), !server);
    }

    void okAppliesTrimmedTextsAndConvertsToVersion2()
    {
        // The document starts at version 1 while the dialog can only show 2, so pressing OK is
        // what converts it.
        m_document->getTDOAModel()->setTDOAVersion(1);
        ProjectPropertiesDialog dialog(nullptr, m_document.get());
        dialog.show();
        // The spin box holds only 2.
        QCOMPARE(child<QSpinBox>(&dialog, "input_tdoa_version")->value(), 2);
        // OK strips blanks at both ends, so "  Kelstane " is stored as "Kelstane". The new project
        // wizard differs here and keeps them.
        retype(&dialog, "input_company", "  Kelstane ");
        retype(&dialog, "input_project", "\tSouth  ");
        retype(&dialog, "input_customer", " bob@k.org");
        setSpin(&dialog, "input_lsb_version", 2);
        press(&dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_document->getProjectProperty("company"), QStringLiteral("Kelstane"));
        QCOMPARE(m_document->getProjectProperty("project"), QStringLiteral("South"));
        QCOMPARE(m_document->getProjectProperty("login"), QStringLiteral("bob@k.org"));
        QCOMPARE(m_document->getTDOAModel()->getTDOAVersion(), 2);
        QCOMPARE(m_document->getTDOAModel()->getLSBVersion(), 2);
    }

    void cancelAppliesNothing()
    {
        m_document->getTDOAModel()->setTDOAVersion(1);
        const IProperties before = m_document->getProperties();
        {
            // The inner block destroys the dialog before the checks, so anything it saves on
            // closing or on destruction is already in place.
            ProjectPropertiesDialog dialog(nullptr, m_document.get());
            dialog.show();
            retype(&dialog, "input_company", "Kelstane");
            setSpin(&dialog, "input_lsb_version", 2);
            press(&dialog, QDialogButtonBox::Cancel);
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        QCOMPARE(m_document->getProperties(), before);
        // The dialog displayed 2, but without OK the document keeps its 1.
        QCOMPARE(m_document->getTDOAModel()->getTDOAVersion(), 1);
        QCOMPARE(m_document->getTDOAModel()->getLSBVersion(), 1);
        // Cancel drops the project values, yet the window geometry is still saved.
        QVERIFY(!QSettings().value("ProjectPropertiesDialog/geometry").toByteArray().isEmpty());
    }

    void lsbVersionStaysWhileTheLocationServiceDialogIsOpen_data()
    {
        QTest::addColumn<bool>("nested");
        QTest::newRow("own window") << false;
        QTest::newRow("inside another window") << true;
    }

    void lsbVersionStaysWhileTheLocationServiceDialogIsOpen()
    {
        QFETCH(bool, nested);
        auto window = std::make_unique<QMainWindow>();
        // Without a parent the widget is a window of its own; otherwise it is a child of the main
        // window. The properties dialog has to find it in both cases.
        auto *lsbDialog = new QWidget(nested ? window.get() : nullptr);
        // The widget is a bare QWidget that is never shown, so the dialog can know it only by this
        // name, and its existence alone is enough to block the change.
        lsbDialog->setObjectName("LsbDialog");
        // Exactly one owner in each row: the main window deletes a nested widget, this pointer a
        // separate one. Holding the nested widget here too would delete it twice.
        std::unique_ptr<QWidget> ownWindow(nested ? nullptr : lsbDialog);

        ScriptedPrompts prompts;
        prompts.answerMessage(QMessageBox::Ok);
        ProjectPropertiesDialog dialog(nullptr, m_document.get());
        dialog.show();
        retype(&dialog, "input_company", "Kelstane");
        setSpin(&dialog, "input_lsb_version", 2);
        press(&dialog, QDialogButtonBox::Ok);
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().first().title, QStringLiteral("Project Properties"));
        QCOMPARE(prompts.calls().first().text, kLsbWarning);
        QCOMPARE(prompts.calls().first().icon, QMessageBox::Warning);
        QVERIFY(dialog.isVisible());
        // The refusal covers the whole OK: the company is not stored either, although just the LSB
        // version was blocked.
        QCOMPARE(m_document->getProjectProperty("company"), QStringLiteral("ACME"));
        QCOMPARE(m_document->getTDOAModel()->getLSBVersion(), 1);

        // Once that dialog is closed, the same values go through.
        ownWindow.reset();
        // One of the two resets deletes the widget: the first in the "own window" row, this one in
        // the nested row, where ownWindow was null from the start.
        window.reset();
        press(&dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_document->getProjectProperty("company"), QStringLiteral("Kelstane"));
        QCOMPARE(m_document->getTDOAModel()->getLSBVersion(), 2);
    }

    void otherChangesApplyWhileTheLocationServiceDialogIsOpen()
    {
        // Lives until the end of the test, so it is present when OK is pressed.
        QWidget lsbDialog;
        lsbDialog.setObjectName("LsbDialog");
        ScriptedPrompts prompts; // no question expected
        ProjectPropertiesDialog dialog(nullptr, m_document.get());
        dialog.show();
        retype(&dialog, "input_company", "Kelstane");
        // The LSB version is still 1, as in the document. The warning depends on a changed value,
        // not just on the other dialog being there.
        press(&dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_document->getProjectProperty("company"), QStringLiteral("Kelstane"));
    }

private:
    // The dialogs borrow the document through get() and do not own it, so it has to stay alive as
    // long as they do.
    std::unique_ptr<Document> m_document;
};

MORVANDE_TEST_MAIN(TestProjectPropertiesDialog)
#include "tst_projectpropertiesdialog.moc"
