/*
 * Keeps each test as a tree row that carries its handler, order number, score and last request and
 * reply as item data. A run walks the rows by order number, calls the handler and flags the row,
 * then its group, while signals of the API object file the traffic on m_current when its path
 * equals m_path. Stop, Continue and Cancel arrive as events during the run: they change m_state,
 * m_cancel and the wait loop behind m_hold, which the run consults between tests. Setup needs the
 * form first, then the icons, then the rows, because a new row takes its icon from m_icons.
 */
#include "console/testdialog.h"

#include "ui_testdialog.h"

#include "app/vornsetting.h"
#include "common/boundedtextfeed.h"
#include "common/filereadthread.h"
#include "common/jobwaitdialog.h"
#include "common/log.h"
#include "common/promptservice.h"
#include "common/windowgeometry.h"
#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/datanode.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/location.h"
#include "document/sublocation.h"
#include "document/tdoaschedule.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "graphics/floorplanuploadimagehandler.h"
#include "network/apiproject.h"
#include "project/projecttokendialog.h"

#include <QDir>
#include <QEventLoop>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace {
const QString kGroup = QStringLiteral("TestDialog");
const QString kGeometry = QStringLiteral("geometry");

const int kHandlerType = qRegisterMetaType<TestDialog::Handler>("TestDialog::Handler");

// Deletes the values and then empties the table: qDeleteAll alone would leave dangling pointers
// for the next lookup or release.
template <class T>
void releaseTable(QHash<QString, T *> &table)
{
    qDeleteAll(table);
    table.clear();
}

// Takes the pointer by reference so that the member itself becomes null; a repeated release then
// deletes nothing.
template <class T>
void release(T *&object)
{
    delete object;
    object = nullptr;
}

// Request and reply data as indented JSON; bytes that are no JSON document show as nothing.
// An escaped double quote shows as an apostrophe, which keeps the panes readable.
QString dataText(const QByteArray &data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    QString text = document.isNull() ? QString() : QString::fromUtf8(document.toJson(QJsonDocument::Indented));
    // Matches the two characters backslash and quote, after formatting: the value "say \"hi\""
    // shows as "say 'hi'". The result is for display and need no longer parse as JSON.
    text.replace(QStringLiteral("\\\""), QStringLiteral("'"));
    return text;
}
} // namespace

TestDialog::TestDialog(QWidget *parent, Document *document)
    : QDialog(parent)
    , ui(new Ui::TestDialog)
    , m_document(document)
{
    Q_UNUSED(kHandlerType);
    m_api = new ApiProject(document);
    ui->setupUi(this);
    // Done before the dialog is shown, since changing the flags of a visible window hides it.
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                                     | Qt::WindowContextHelpButtonHint | Qt::WindowSystemMenuHint));
    loadSettings();
    // Its form is taller than a small screen less the title bar.
    WindowGeometry::keepOnScreen(this);

    // The list is indexed by eScore, so the names must stay in the enum's order: Empty 0, Pending
    // 1, Passed 2, Mixed 3, Failed 4.
    for (const char *name : {"icon_empty", "flag_clear_24", "flag_green_24", "flag_yellow_24", "flag_red_24"}) {
        QIcon icon;
        icon.addFile(QStringLiteral(":/images/%1.png").arg(QLatin1String(name)), QSize(24, 24), QIcon::Normal,
                     QIcon::Off);
        m_icons.append(icon);
    }

    connect(m_api, &ApiBase::SendRequest, this, &TestDialog::onSendRequest);
    connect(m_api, &ApiBase::RequestReply, this, &TestDialog::onRequestReply);
    connect(ui->tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { onCurrentItemChanged(current); });

    update(Idle);
    init();
    // No row is current yet; this starts both panes empty.
    onCurrentItemChanged(nullptr);
}

TestDialog::~TestDialog()
{
    // Reads the image field, so it has to run while ui still exists.
    saveSettings();
    releaseAll();
    delete m_api;
    delete ui;
}

void TestDialog::init()
{
    m_count = 0;
    addObjectTests();
    addRelationTests();
    clear();
}

void TestDialog::addAction(const QString &group, const QString &label, Handler handler)
{
    appendItem(handleParent(group), label, std::move(handler));
}

// Finds the group by its displayed text, not by its key, so two keys with the same display name
// share one row. A missing group is added at the end.
QTreeWidgetItem *TestDialog::handleParent(const QString &group)
{
    const QString text = getObjectDisplayName(group);
    for (int i = 0; i < ui->tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = ui->tree->topLevelItem(i);
        if (row->text(0) == text)
            return row;
    }
    auto *row = new QTreeWidgetItem(QStringList{text});
    setScore(row, Empty);
    ui->tree->addTopLevelItem(row);
    return row;
}

QTreeWidgetItem *TestDialog::appendItem(QTreeWidgetItem *parent, const QString &label, Handler handler)
{
    auto *row = new QTreeWidgetItem(QStringList{label});
    row->setData(0, HandlerRole, QVariant::fromValue(std::move(handler)));
    // The number counts across all groups and records the order of registration, which the tree's
    // grouping would otherwise lose.
    row->setData(0, OrderRole, m_count++);
    setScore(row, Empty);
    parent->addChild(row);
    return row;
}

QIcon TestDialog::scoreIcon(eScore score) const
{
    // A score outside the list gives a null icon instead of an out-of-range access.
    return m_icons.value(int(score));
}

void TestDialog::setScore(QTreeWidgetItem *row, eScore score)
{
    row->setData(0, ScoreRole, int(score));
    row->setIcon(0, scoreIcon(score));
}

// Recomputes the group's flag from all its tests; a null row or a group row is ignored. Tests not
// yet scored do not count, and a group without any result is Pending. Passed, Failed, Passed goes
// Pending, Passed, Mixed, Mixed: once both results have occurred, the flag stays Mixed.
void TestDialog::updateParent(QTreeWidgetItem *row)
{
    if (!row || !row->parent())
        return;
    QTreeWidgetItem *group = row->parent();
    eScore result = Pending;
    for (int i = 0; i < group->childCount(); ++i) {
        const int score = group->child(i)->data(0, ScoreRole).toInt();
        if (score == Passed)
            result = (result == Mixed || result == Failed) ? Mixed : Passed;
        else if (score == Failed)
            result = (result == Passed || result == Mixed) ? Mixed : Failed;
    }
    setScore(group, result);
}

QString TestDialog::run()
{
    m_running = true;
    m_cancel = false;
    m_current = nullptr;

    QList<QTreeWidgetItem *> rows;
    for (int g = 0; g < ui->tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem *group = ui->tree->topLevelItem(g);
        setScore(group, Empty);
        for (int i = 0; i < group->childCount(); ++i) {
            setScore(group->child(i), Empty);
            rows.append(group->child(i));
        }
    }
    // Rows were collected group by group, but later tests use objects made by earlier ones in
    // other groups. With tests 0 and 2 in one group and 1 in another, the tree yields 0, 2, 1 and
    // the sort restores 0, 1, 2.
    std::stable_sort(rows.begin(), rows.end(), [](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        return a->data(0, OrderRole).toInt() < b->data(0, OrderRole).toInt();
    });

    ui->progress_bar->setMinimum(0);
    ui->progress_bar->setMaximum(rows.size());
    ui->progress_bar->setValue(0);

    QString refusal;

    for (int i = 0; i < rows.size(); ++i) {
        QTreeWidgetItem *row = rows.at(i);
        m_current = row;
        // The only point where a run is held or cancelled, so a test that has begun is finished
        // and scored first. Rows not reached keep the Empty score.
        if (m_cancel || !waitWhileHeld())
            break;
        ui->progress_label->setText(row->text(0) + QLatin1Char(' ') + row->parent()->text(0));
        setScore(row, Empty);
        ui->tree->setCurrentItem(row, 0, QItemSelectionModel::ClearAndSelect);
        updateParent(row);

        const Handler handler = row->data(0, HandlerRole).value<Handler>();
        // A row without a handler gets one default error and so counts as failed, not as passed.
        const QList<ApiError> errors = handler ? handler() : QList<ApiError>{ApiError()};
        setScore(row, errors.isEmpty() ? Passed : Failed);
        // From here until the next test names its path, requests and replies are no longer filed
        // on any row.
        m_path.clear();
        updateParent(row);
        ui->progress_bar->setValue(i + 1);
        // One refusal among several errors is enough to end the run; the row has already been
        // scored by then.
        const auto refused = std::find_if(errors.cbegin(), errors.cend(),
                                          [](const ApiError &error) { return ApiBase::isRefusal(error); });
        if (refused != errors.cend()) {
            refusal = ApiBase::refusalText(*refused);
            break;
        }
    }
    m_current = nullptr;
    m_running = false;
    return refusal;
}

// Runs a nested event loop so that the buttons still respond while the run is held. The condition
// is tested again after each wake-up, as the state may be Stopped once more. The loop lives on the
// stack, so m_hold is valid only during exec().
bool TestDialog::waitWhileHeld()
{
    while (m_state == Stopped && !m_cancel) {
        QEventLoop hold;
        m_hold = &hold;
        hold.exec();
        m_hold = nullptr;
    }
    return !m_cancel;
}

// Ends a run in either situation: the request under way is cancelled, and a held run is woken to
// see m_cancel. The rows are left by run() itself, not here.
void TestDialog::stop()
{
    m_cancel = true;
    m_api->cancelRequest();
    if (m_hold)
        m_hold->quit();
}

// Drops the objects the tests made locally and sends nothing to the server. Schedules, the
// coverage layer and the IT item are kept; releaseAll() takes those too.
void TestDialog::clear()
{
    releaseTable(m_nodes);
    releaseTable(m_trackables);
    releaseTable(m_sites);
    release(m_site);
    release(m_area);
    release(m_floorplan);
    release(m_bridge);
    release(m_anchor);
    release(m_trackable);
    release(m_nodeWin);
    release(m_nodeTo);
    release(m_zone);
    // The qualified name empties the underlying hash directly, whatever clear() the settings class
    // may offer.
    m_tdoaSettings.QHash<QString, QVariant>::clear();
}

void TestDialog::releaseAll()
{
    // The area names the site as its parent item: it goes first.
    release(m_area);
    clear();
    releaseTable(m_schedules);
    release(m_schedule);
    release(m_coverageLayer);
    release(m_itItem);
}

bool TestDialog::readImage()
{
    // An empty field opens the file dialog once; if that is dismissed too, there is no image and
    // the start is abandoned.
    QString path = ui->field_image->text();
    if (path.isEmpty()) {
        on_button_image_clicked();
        path = ui->field_image->text();
        if (path.isEmpty())
            return false;
    }
    // The image goes up as a floor plan's: the same cap, and a large one is read behind a
    // window that can stop it. A file that cannot be read leaves the bytes read before.
    FileReadThread reader(path, FloorplanUploadImageHandler::MaxFileBytes);
    JobWaitDialog::read(this, &reader, tr("Open Image File"));
    if (reader.outcome() == FileReadThread::Outcome::Read)
        m_image = reader.takeBytes();
    else if (reader.outcome() == FileReadThread::Outcome::TooLarge)
        Log::warning(tr("The image '%1' is larger than %2 MB and is not read.")
                             .arg(path)
                             .arg(FloorplanUploadImageHandler::MaxFileBytes >> 20));
    // Judges the bytes held, not this read: after a failed read, an image from an earlier run
    // still lets the tests start.
    return !m_image.isEmpty();
}

// Sets the state and the buttons that fit it; inside this class the name hides QWidget::update().
// In Canceled, Close is visible but disabled until the run has unwound and Idle enables it again.
// Any state but Stopped also wakes a held run.
void TestDialog::update(eState state)
{
    m_state = state;
    ui->button_start->setVisible(state == Idle);
    ui->button_continue->setVisible(state == Stopped);
    ui->button_stop->setVisible(state == Running);
    ui->button_cancel->setVisible(state == Stopped);
    ui->button_close->setVisible(state == Idle || state == Canceled);
    if (state == Idle)
        ui->button_close->setEnabled(true);
    else if (state == Canceled)
        ui->button_close->setEnabled(false);
    ui->progress_widget->setVisible(state != Idle);
    if (state != Stopped && m_hold)
        m_hold->quit();
}

void TestDialog::loadSettings()
{
    QSettings settings;
    settings.beginGroup(kGroup);
    const QByteArray geometry = settings.value(kGeometry).toByteArray();
    if (!geometry.isEmpty())
        WindowGeometry::restoreSaved(this, geometry);
    ui->field_image->setText(m_storedImage.read(settings).toString());
    // Takes the text from the field, the same source saveSettings() hands to save().
    m_storedImage.take(ui->field_image->text());
}

void TestDialog::saveSettings()
{
    QSettings settings;
    settings.beginGroup(kGroup);
    settings.setValue(kGeometry, WindowGeometry::toStore(this, settings.value(kGeometry).toByteArray()));
    m_storedImage.save(settings, ui->field_image->text());
}

// Files the request on the running test's row. A test that sends several requests with the same
// path keeps the last one; traffic with another path is ignored.
void TestDialog::onSendRequest(const IProperties &request)
{
    if (!m_current || m_path.isEmpty() || request.getString(QStringLiteral("path")) != m_path)
        return;
    // Stored as a plain hash, the type that toHash() gives back when the row is shown.
    m_current->setData(0, RequestRole, QVariant(QHash<QString, QVariant>(request)));
}

void TestDialog::onRequestReply(const IProperties &reply)
{
    if (!m_current || m_path.isEmpty() || reply.getString(QStringLiteral("path")) != m_path)
        return;
    m_current->setData(0, ReplyRole, QVariant(QHash<QString, QVariant>(reply)));
    // A downloaded image replaces m_image, so later tests work with the received bytes; Quit then
    // tells whoever waits for the download that it has arrived.
    if (reply.getInt(QStringLiteral("customer")) == Network::Image) {
        m_image = reply.value(QStringLiteral("result")).toByteArray();
        emit Quit();
    }
}

QString TestDialog::describeRequest(const QHash<QString, QVariant> &request) const
{
    QString headers;
    const QHash<QString, QVariant> headerTable = request.value(QStringLiteral("headers")).toHash();
    for (auto it = headerTable.cbegin(); it != headerTable.cend(); ++it)
        headers += QStringLiteral("\n\t%1: %2").arg(it.key(), it.value().toString());
    // The texts go in through one arg() call, which fills them in a single pass. Chained calls
    // would search inserted text again: an address containing "%2F" would have its "%2" taken for
    // a placeholder.
    return QStringLiteral("ID:   %1\nType: %2\nUrl:  %3\nPath: %4\nHeaders:%5\nData: %6\n")
        .arg(request.value(QStringLiteral("id")).toInt())
        .arg(request.value(QStringLiteral("type")).toInt())
        .arg(request.value(QStringLiteral("url")).toString(), request.value(QStringLiteral("path")).toString(),
             headers, dataText(request.value(QStringLiteral("data")).toByteArray()));
}

QString TestDialog::describeReply(const QHash<QString, QVariant> &reply) const
{
    const IError error(reply.value(QStringLiteral("error")).toHash());
    return QStringLiteral("ID:    %1\nType:  %2\nUrl:   %3\nError: %4\nData:  %5\n")
        .arg(reply.value(QStringLiteral("id")).toInt())
        .arg(reply.value(QStringLiteral("type")).toInt())
        .arg(reply.value(QStringLiteral("url")).toString(), error.getMessage(),
             dataText(reply.value(QStringLiteral("result")).toByteArray()));
}

// Fills both panes from the row's records; a group row, a test not yet sent or no row leaves them
// empty. Masking comes before cutting, so that it sees every secret whole.
void TestDialog::onCurrentItemChanged(QTreeWidgetItem *row)
{
    QString request;
    QString reply;
    if (row) {
        const QHash<QString, QVariant> requestRecord = row->data(0, RequestRole).toHash();
        if (!requestRecord.isEmpty())
            request = describeRequest(requestRecord);
        const QHash<QString, QVariant> replyRecord = row->data(0, ReplyRole).toHash();
        if (!replyRecord.isEmpty())
            reply = describeReply(replyRecord);
    }
    // The records keep the session token as sent; the panes show it masked, as the log does.
    // A large record is shown cut to what a pane lays out within a frame or two.
    ui->text_request->setPlainText(BoundedTextFeed::cutForPane(ApiBase::maskSecrets(request)));
    ui->text_response->setPlainText(BoundedTextFeed::cutForPane(ApiBase::maskSecrets(reply)));
}

void TestDialog::on_button_image_clicked()
{
    const QString filter = tr("All images") + QStringLiteral(" (*.png *.jpeg *.jpg *.jpe *.bmp *.dib *.gif);;")
                           + tr("JPEG image") + QStringLiteral(" (*.jpeg *.jpg *.jpe);;") + tr("PNG image")
                           + QStringLiteral(" (*.png);;") + tr("Windows BMP image")
                           + QStringLiteral(" (*.bmp *.dib);;") + tr("GIF image") + QStringLiteral(" (*.gif)");
    // The dialog opens at the first of these that is set: the current field, the image_dir
    // setting, the documents folder, the working directory.
    QString start = ui->field_image->text();
    if (start.isEmpty())
        start = VornSetting::getInstance()->getString(QStringLiteral("image_dir"));
    if (start.isEmpty()) {
        const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
        start = documents.isEmpty() ? QDir::currentPath() : documents.first();
    }
    const QString path = PromptService::getInstance()->openFile(this, tr("Open Image File"), start, filter);
    // A dismissed dialog returns an empty path, and the field keeps its text.
    if (!path.isEmpty())
        ui->field_image->setText(path);
}

void TestDialog::on_button_start_clicked()
{
    if (!ProjectTokenDialog::logInFirst(this, m_document))
        return;
    if (!readImage())
        return;
    update(Running);
    // Returns only when the run is over; the other buttons' slots are called from event loops
    // inside it. The refusal is reported after Idle, with the dialog usable again.
    const QString refusal = run();
    update(Idle);
    if (!refusal.isEmpty())
        PromptService::getInstance()->message(QMessageBox::Warning, this, windowTitle(), refusal, QMessageBox::Ok);
}

void TestDialog::on_button_stop_clicked()
{
    // Only marks the state: the current test goes on, and the run pauses before the next one.
    update(Stopped);
}

void TestDialog::on_button_continue_clicked()
{
    update(Running);
}

void TestDialog::on_button_cancel_clicked()
{
    // Waking the held run here is harmless before m_cancel is set: its loop returns only after
    // this slot has ended, and then sees the flag.
    update(Canceled);
    stop();
}

void TestDialog::on_button_close_clicked()
{
    reject();
}

// Escape, the Close button and the window's close event all end up here. During a run the call is
// ignored, because run() is still on the stack and uses the dialog's rows and members; the user
// has to cancel first.
void TestDialog::reject()
{
    if (m_running)
        return;
    QDialog::reject();
}
