#pragma once

#include <QDialog>
#include <QPointer>

class Document;
class QAbstractButton;
class QContextMenuEvent;
class QTableWidgetItem;

namespace Ui {
class AboutDialog;
}

// The "About..." window: the application's name, version, organisation and web address,
// and, for a project that lives on a location server, the server's address and the
// software packages it reports as installed and available. The package list is asked for
// when the window opens and again on Reset (F5); it can be copied with the server's
// address, and copied or exported from the table's context menu. An answer without a list
// of packages (a failed request, a broken body) shows an empty table and no message. After
// the server ended the session, the log-in is asked for first; declined or refused, the
// window says so where the table's note goes.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    // document may be null; it is not owned.
    AboutDialog(QWidget *parent, Document *document);
    ~AboutDialog() override;

    // Shows the window, asks for the packages while the busy indicator shows, then runs
    // the modal loop.
    int exec() override;
    // Asks the server for its packages and fills the table; nothing unless the project
    // lives on a server.
    void reset();
    // A cell that can be selected and copied but not edited.
    static QTableWidgetItem *createItem(const QString &text);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private slots:
    void on_action_reset_triggered();
    void on_buttonBox_clicked(QAbstractButton *button);
    void on_commandLinkButton_clicked();
    void on_button_copy_clicked();

private:
    bool isServerDialog() const;

    Ui::AboutDialog *ui;
    QPointer<Document> m_document;
    bool m_serverDialog = false;
};
