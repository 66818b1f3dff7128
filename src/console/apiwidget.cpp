#include "console/apiwidget.h"

#include "ui_apiwidget.h"

#include "common/boundedtextfeed.h"
#include "common/maskedhistory.h"
#include "console/apiendpointsdialog.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "network/apiproject.h"
#include "network/ierror.h"
#include "network/networkmanager.h"
#include "project/projecttokendialog.h"
#include "views/searchmanager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLineEdit>
#include <QPointer>
#include <QTime>

namespace {
const QString kGroup = QStringLiteral("ApiWidget");
const QString kRequests = QStringLiteral("Requests");
constexpr int kStoredRequests = 30;
constexpr int kDayMs = 24 * 60 * 60 * 1000;

} // namespace

ApiWidget::ApiWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ApiWidget)
    , m_history(SharedRecord::settingsTextList(kGroup, kRequests, kStoredRequests))
{
    ui->setupUi(this);
    ui->button_send->setEnabled(false);
    loadSettings();
    m_api = new ApiProject();
    connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
            &ApiWidget::onCurrentDocumentChanged);
    connect(ui->field_request->lineEdit(), &QLineEdit::returnPressed, this, &ApiWidget::onReturnPressed);
    MaskedHistory::selectMaskOnPick(ui->field_request);
    SearchManager::GetInstance()->appendEditor(ui->field_result);
}

ApiWidget::~ApiWidget()
{
    saveSettings();
    delete m_api;
    delete ui;
}

void ApiWidget::onCurrentDocumentChanged(Document *current, Document *)
{
    m_api->setDocument(current);
    ui->button_send->setEnabled(current != nullptr && !m_pending);
}

void ApiWidget::onReturnPressed()
{
    if (ui->button_send->isEnabled())
        sendRequest();
}

void ApiWidget::on_button_send_clicked()
{
    sendRequest();
}

void ApiWidget::on_button_points_clicked()
{
    ApiEndPointsDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString path = dialog.getResult();
    if (!path.isEmpty())
        ui->field_request->setEditText(path);
}

void ApiWidget::sendRequest()
{
    if (m_pending)
        return;
    const QString path = ui->field_request->currentText().simplified();
    if (path.isEmpty())
        return;
    // A path picked from the history goes with the secret typed again, never with its mask.
    if (!MaskedHistory::checkSendable(ui->field_request, this, tr("API request")))
        return;
    Document *document = m_api->getDocument();
    if (!document)
        return;
    // The console's requests would carry the credentials the server refuses.
    const QPointer<Document> asked(document);
    if (!ProjectTokenDialog::logInFirst(this, document) || !asked || m_pending)
        return;

    // The URL the network layer will ask for, built by the same rule.
    IProperties record;
    record.insert(QStringLiteral("url"), document->getProperties().getString(QStringLiteral("url"), QString()));
    record.insert(QStringLiteral("path"), path);
    // The address and the answer are shown as the log shows them: without secrets.
    const QString url = ApiBase::maskSecrets(NetworkManager::requestUrl(record));
    ui->field_result->setPlainText(url);

    m_pending = true;
    ui->button_send->setEnabled(false);
    setCursor(Qt::WaitCursor);
    ui->field_result->setEnabled(false);

    IError error;
    const QTime start = QTime::currentTime();
    const QPointer<ApiWidget> self(this);
    const QByteArray body = m_api->awaitGetResource(path, Network::Console, &error);
    if (!self)
        return;
    showTime(start, QTime::currentTime());

    // One plain-text set of the whole box: markup in an answer or a path shows as typed,
    // and a large answer is laid out once instead of paragraph by paragraph.
    QString shown = url;
    if (!error.getMessage().isEmpty())
        shown += QLatin1Char('\n') + tr("Error: ") + ApiBase::maskSecrets(error.getMessage());
    QJsonParseError parsing;
    const QJsonDocument answer = QJsonDocument::fromJson(body, &parsing);
    QString text;
    if (!answer.isNull()) {
        text = QString::fromUtf8(answer.toJson(QJsonDocument::Indented));
        shown += QLatin1Char('\n') + ApiBase::maskSecrets(text);
    } else if (!body.isEmpty()) {
        // The server answered with something else (a page of a proxy, a cut answer): it is
        // shown as it came, and said to be no JSON.
        text = QString::fromUtf8(body);
        shown += QLatin1Char('\n') + tr("The answer is not JSON (%1 at character %2):").arg(parsing.errorString()).arg(parsing.offset)
                 + QLatin1Char('\n') + ApiBase::maskSecrets(text);
    } else {
        shown += QLatin1Char('\n');
    }
    // A large answer is shown cut to what the box lays out within a frame or two; the size
    // below is the whole answer's.
    ui->field_result->setPlainText(BoundedTextFeed::cutForPane(shown));
    showSize(static_cast<unsigned int>(text.size()));
    updateRequestsList(path);

    unsetCursor();
    ui->field_result->setEnabled(true);
    m_pending = false;
    ui->button_send->setEnabled(DocumentsManager::Instance()->getCurrentDocument() != nullptr);
}

void ApiWidget::showTime(const QTime &start, const QTime &end)
{
    int ms = start.msecsTo(end);
    if (ms == 0) {
        ui->field_time->setText(QStringLiteral("-"));
        return;
    }
    if (ms < 0)
        ms += kDayMs;
    if (ms <= 999) {
        ui->field_time->setText(tr("%1 ms").arg(ms));
        return;
    }
    const QString minutes = QStringLiteral("%1").arg((ms % 3600000) / 60000, 2, 10, QLatin1Char('0'));
    const QString seconds = QStringLiteral("%1").arg((ms % 60000) / 1000, 2, 10, QLatin1Char('0'));
    const QString millis = QStringLiteral("%1").arg(ms % 1000, 3, 10, QLatin1Char('0'));
    if (ms < 3600000)
        ui->field_time->setText(QStringLiteral("%1:%2.%3").arg(minutes, seconds, millis));
    else
        ui->field_time->setText(QStringLiteral("%1:%2:%3.%4").arg(QString::number(ms / 3600000), minutes, seconds, millis));
}

void ApiWidget::showSize(unsigned int count)
{
    if (count == 0) {
        ui->field_size->setText(QStringLiteral("-"));
        return;
    }
    static const char *const units[] = {"B", "K", "M", "G", "T"};
    constexpr int lastUnit = int(sizeof(units) / sizeof(units[0])) - 1;
    if (count < 1024) {
        ui->field_size->setText(QStringLiteral("%1 %2").arg(count).arg(QLatin1String(units[0])));
        return;
    }
    double value = count;
    int unit = 0;
    while (value >= 1024 && unit < lastUnit) {
        value /= 1024;
        ++unit;
    }
    ui->field_size->setText(QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(units[unit])));
}

// The history holds the path as the pane shows it: a secret typed into it is neither listed
// nor stored. The field goes on holding the path as typed, to be sent again.
void ApiWidget::updateRequestsList(const QString &path)
{
    const QString entry = MaskedHistory::entryOf(path);
    QComboBox *field = ui->field_request;
    const int found = field->findText(entry, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (found != 0) {
        if (found > 0)
            field->removeItem(found);
        field->insertItem(0, entry);
        field->setCurrentIndex(0);
    }
    field->setEditText(path);
}

void ApiWidget::loadSettings()
{
    ui->field_request->clear();
    ui->field_request->addItems(MaskedHistory::entriesOf(SharedRecord::texts(m_history.load()), kStoredRequests));
}

void ApiWidget::saveSettings()
{
    QJsonArray requests;
    for (int i = 0; i < ui->field_request->count(); ++i)
        requests.append(ui->field_request->itemText(i));
    m_history.save(requests, SharedRecord::KeepMine);
}
