#pragma once

#include <QWizard>

class ProjectTokenWizard;

// A person at the login wizard (ProjectTokenWizard).

// Types into the first page's server, login and password fields, replacing what they hold.
void typeLoginPage(ProjectTokenWizard &wizard, const QString &server, const QString &login, const QString &password);
// Clicks the row of the table on the current page (companies or projects) whose text is given.
void clickWizardRow(ProjectTokenWizard &wizard, const QString &text);
void clickWizardButton(QWizard &wizard, QWizard::WizardButton which);
// The whole way of a user of one company: the first page, Next, the project's row, Finish.
void logInAndPickProject(ProjectTokenWizard &wizard, const QString &server, const QString &login,
                         const QString &password, const QString &projectRow);
