#include "app/aboutdialog.h"
#include "ui_aboutdialog.h"

#include "app/euladialog.h"
#include "common/log.h"
#include "document/document.h"
#include "importexport/modelreport.h"
#include "network/apierror.h"
#include "network/apiproject.h"
#include "project/projecttokendialog.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDate>
#include <QJsonArray>
#include <QMenu>
#include <QPushButton>
#include <QUrl>

AboutDialog::AboutDialog(QWidget *parent, Document *document)
    : QDialog(parent)
    , ui(new Ui::AboutDialog)
    , m_document(document)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("About %1").arg(QCoreApplication::applicationName()));

    ui->label_product->setText(QCoreApplication::applicationName() + QLatin1Char(' ')
                               + QCoreApplication::applicationVersion());
    ui->label_company->setText(QCoreApplication::organizationName());
    ui->label_copyright->setText(tr("Copyright © %1. All rights reserved.").arg(QDate::currentDate().year()));
    const QString domain = QCoreApplication::organizationDomain();
    ui->label_domain->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(domain));
    ui->label_domain->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                              | Qt::LinksAccessibleByKeyboard);

    // The row names the server's host; the address it is reached at is in its tip.
    if (document) {
        const QString address = document->getServerIP();
        const QString host = QUrl::fromUserInput(address).host();
        ui->field_hostname->setText(host.isEmpty() ? address : host);
        ui->field_hostname->setToolTip(address);
    }
    m_serverDialog = document && !document->isLoadFromFile();

    ui->buttonBox->button(QDialogButtonBox::Reset)->setEnabled(m_serverDialog);
    ui->progressBar->hide();
    ui->label_available->setVisible(!m_serverDialog);

    new ModelReport(ui->table_componetns, QStringLiteral("About %1 %2.csv")
                                              .arg(QCoreApplication::applicationName(),
                                                   QCoreApplication::applicationVersion()));
    addAction(ui->action_reset);
    // The form turns sorting on before it has columns, which leaves the sort indicator past
    // the last column; the list starts sorted by name instead.
    ui->table_componetns->sortByColumn(0, Qt::AscendingOrder);
}

AboutDialog::~AboutDialog()
{
    delete ui;
}

bool AboutDialog::isServerDialog() const
{
    // The document may be closed while the window is open.
    return m_serverDialog && m_document;
}

int AboutDialog::exec()
{
    // Modal from the start: shown before the modal loop, the window would otherwise stay
    // modeless, since the loop's own show() finds it visible already.
    const bool wasModal = testAttribute(Qt::WA_ShowModal);
    setAttribute(Qt::WA_ShowModal, true);
    show();
    reset();
    // Closed while the packages were asked for: the window stays closed.
    const int answer = isVisible() ? QDialog::exec() : result();
    setAttribute(Qt::WA_ShowModal, wasModal);
    return answer;
}

void AboutDialog::reset()
{
    if (!isServerDialog())
        return;
    ui->label_available->hide();
    // After the server ended the session the log-in comes first, as for every command that
    // asks the server; declined, the packages are not asked for, and the window says why.
    if (!ProjectTokenDialog::logInFirst(this, m_document.data()) || !m_document) {
        ui->table_componetns->setRowCount(0);
        ui->label_available->setText(tr("The server ended the session: log in again to read its packages."));
        ui->label_available->show();
        return;
    }
    ui->progressBar->show();

    ApiProject api(m_document.data());
    ApiError error;
    const QJsonDocument answer = api.readPackages(&error);
    if (ApiBase::isRefusal(error)) {
        ui->label_available->setText(ApiBase::refusalText(error));
        ui->label_available->show();
    }
    Log::debug(QStringLiteral("Packages: ") + ApiBase::maskSecrets(QString::fromUtf8(answer.toJson(QJsonDocument::Indented))));

    QTableWidget *table = ui->table_componetns;
    table->setRowCount(0);
    table->setSortingEnabled(false);
    // Anything but an object with a "packages" array reads as no packages.
    const QJsonArray packages = answer.object().value(QStringLiteral("packages")).toArray();
    for (const QJsonValue &value : packages) {
        const QJsonObject package = value.toObject();
        const QString name = package.value(QStringLiteral("name")).toString();
        if (name.isEmpty())
            continue;
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, createItem(name));
        table->setItem(row, 1, createItem(package.value(QStringLiteral("installed")).toString()));
        table->setItem(row, 2, createItem(package.value(QStringLiteral("avail_stable")).toString()));
    }
    table->setSortingEnabled(true);
    table->resizeColumnsToContents();
    ui->progressBar->hide();
}

QTableWidgetItem *AboutDialog::createItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

void AboutDialog::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    ModelReport::addActionInMenu(&menu, ui->table_componetns, QStringLiteral("action_copy_to_clipboard"));
    ModelReport::addActionInMenu(&menu, ui->table_componetns, QStringLiteral("action_export_into_csv"));
    menu.addSeparator();
    menu.addAction(ui->action_reset);
    menu.exec(event->globalPos());
}

void AboutDialog::on_action_reset_triggered()
{
    reset();
}

void AboutDialog::on_buttonBox_clicked(QAbstractButton *button)
{
    if (button == ui->buttonBox->button(QDialogButtonBox::Reset))
        reset();
}

void AboutDialog::on_commandLinkButton_clicked()
{
    EulaDialog dialog(this);
    dialog.exec();
}

void AboutDialog::on_button_copy_clicked()
{
    QString text = QStringLiteral("%1\t%2\n").arg(ui->label_hostname->text(), ui->field_hostname->text());
    if (ui->label_available->isHidden()) {
        const QTableWidget *table = ui->table_componetns;
        text += QStringLiteral("\n#");
        for (int column = 0; column < table->columnCount(); ++column)
            text += QLatin1Char('\t') + table->horizontalHeaderItem(column)->text();
        for (int row = 0; row < table->rowCount(); ++row) {
            text += QLatin1Char('\n') + QString::number(row + 1);
            for (int column = 0; column < table->columnCount(); ++column) {
                const QTableWidgetItem *item = table->item(row, column);
                text += QLatin1Char('\t') + (item ? item->text() : QString());
            }
        }
    } else {
        text += QLatin1Char('\n') + ui->label_available->text();
    }
    QApplication::clipboard()->setText(text);
}
