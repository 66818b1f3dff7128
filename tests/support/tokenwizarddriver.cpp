/*
 * Works the login wizard with simulated keys and mouse clicks on its widgets, so its own input
 * handling runs. logInAndPickProject chains the other helpers without waiting in between, so the
 * project table must be filled by the time the click on Next returns.
 */
#include "support/tokenwizarddriver.h"

#include "project/logincombobox.h"
#include "project/projecttokenwizard.h"
#include "support/widgetlookup.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

void typeLoginPage(ProjectTokenWizard &wizard, const QString &server, const QString &login, const QString &password)
{
    const QList<QPair<QLineEdit *, QString>> fields{
        {child<QComboBox>(&wizard, "field_server_1")->lineEdit(), server},
        {child<LoginComboBox>(&wizard, "field_login_1")->lineEdit(), login},
        {child<QLineEdit>(&wizard, "field_password_1"), password}};
    for (const auto &field : fields) {
        // Select all and Delete empty the field first, so an empty text leaves it empty.
        field.first->selectAll();
        QTest::keyClick(field.first, Qt::Key_Delete);
        QTest::keyClicks(field.first, field.second);
    }
}

void clickWizardRow(ProjectTokenWizard &wizard, const QString &text)
{
    auto *table = child<QTableWidget>(&wizard, wizard.currentId() == 1 ? "table_companies_2" : "table_projects_3");
    const QList<QTableWidgetItem *> found = table->findItems(text, Qt::MatchExactly);
    // QVERIFY2 records the failure and leaves this function only; the caller carries on with its
    // next step.
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    // visualItemRect is in viewport coordinates, so the click goes to the viewport, not the table.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualItemRect(found.first()).center());
}

void clickWizardButton(QWizard &wizard, QWizard::WizardButton which)
{
    QTest::mouseClick(wizard.button(which), Qt::LeftButton);
}

void logInAndPickProject(ProjectTokenWizard &wizard, const QString &server, const QString &login,
                         const QString &password, const QString &projectRow)
{
    typeLoginPage(wizard, server, login, password);
    clickWizardButton(wizard, QWizard::NextButton);
    clickWizardRow(wizard, projectRow);
    clickWizardButton(wizard, QWizard::FinishButton);
}
