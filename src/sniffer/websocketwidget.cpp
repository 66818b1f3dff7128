#include "sniffer/websocketwidget.h"

#include "ui_websocketwidget.h"

#include "common/log.h"
#include "common/promptservice.h"
#include "common/rowhiding.h"
#include "common/utils.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "network/websocket.h"
#include "project/sessionbanner.h"
#include "sniffer/websocketfilewriter.h"
#include "sniffer/websocketmodel.h"
#include "sniffer/websocketrowdelegate.h"
#include "sniffer/websocketrowheader.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QJsonDocument>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QWidgetAction>

#include <algorithm>

const char *const WebSocketWidget::SettingsGroup = "WebSocketWidget";

namespace {

constexpr int StreamConnected = 2;
constexpr int SuperAdministratorRole = 2;

// The width a column of the table needs to show a cell of that text whole: what the item
// delegate asks of the style for it, and the grid line.
int cellWidth(const QTableView *table, const QString &text)
{
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.font = table->font();
    option.fontMetrics = QFontMetrics(table->font());
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    const QSize size = table->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), table);
    return size.width() + (table->showGrid() ? 1 : 0);
}

// The pattern with each '#' replaced by the widest of the characters in the table's font.
QString widestText(const QTableView *table, const QString &pattern, const QString &characters)
{
    const QFontMetrics metrics(table->font());
    QChar widest = characters.at(0);
    for (const QChar c : characters) {
        if (metrics.horizontalAdvance(c) > metrics.horizontalAdvance(widest))
            widest = c;
    }
    QString text = pattern;
    text.replace(QLatin1Char('#'), widest);
    return text;
}

} // namespace

WebSocketWidget::WebSocketWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::WebSocketWidget)
    , m_defaultChannels{QStringLiteral("alarm"), QStringLiteral("notify"), QStringLiteral("pos"), QStringLiteral("zone_event")}
{
    ui->setupUi(this);
    SessionBanner::addTo(this);
    // The row header and the delegate keep the cost of a batch and of a repaint independent
    // of how many rows the filter hides (the form leaves the colours to the delegate).
    QHeaderView *designed = ui->table->verticalHeader();
    auto *rows = new WebSocketRowHeader(ui->table);
    rows->setMinimumSectionSize(designed->minimumSectionSize());
    rows->setDefaultSectionSize(designed->defaultSectionSize());
    // Every row is one line of the same height, which the delegate's colours count on.
    rows->setSectionResizeMode(QHeaderView::Fixed);
    ui->table->setVerticalHeader(rows);
    ui->table->setItemDelegate(new WebSocketRowDelegate(rows, ui->table));
    // Says what a disk did to the stream file's rows; hidden until it has something to say.
    ui->label_file_state->hide();
    m_model = new WebSocketModel(this);
    ui->table->setModel(m_model);
    // The rows are times, MAC addresses and JSON text: drawn without the font's shaping rules
    // (which such text does not need), the repaint that follows each batch costs a third less.
    QFont tableFont = ui->table->font();
    tableFont.setStyleStrategy(QFont::PreferNoShaping);
    ui->table->setFont(tableFont);
    for (QAction *action : {ui->action_copy, ui->action_delete, ui->action_clear, ui->action_refresh}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    setFilterButtonIcon();
    setChannelsButtonIcon();
    // The filter's clear button comes with the first character typed and asks for room of its
    // own; the box has that room from the start, so the buttons beside it stay put. (Nothing
    // listens to the box yet.)
    ui->edit_filter->setText(QStringLiteral(" "));
    ui->edit_filter->setMinimumWidth(ui->edit_filter->sizeHint().width());
    ui->edit_filter->clear();
    if (!loadSettings()) {
        // The time and the MAC are what tell rows apart: both are shown whole.
        const QString digits = QStringLiteral("0123456789");
        ui->table->setColumnWidth(WebSocketModel::ColumnTime,
                                  cellWidth(ui->table, widestText(ui->table, QStringLiteral("####-##-## ##:##:##.###"), digits)));
        ui->table->setColumnWidth(WebSocketModel::ColumnChannel, 65);
        ui->table->setColumnWidth(WebSocketModel::ColumnMac,
                                  cellWidth(ui->table, widestText(ui->table, QString(16, QLatin1Char('#')),
                                                                  digits + QStringLiteral("ABCDEF"))));
    }
    connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
            &WebSocketWidget::onCurrentDocumentChanged);
    connect(ui->table, &QWidget::customContextMenuRequested, this, &WebSocketWidget::onTableContextMenu);
    connect(ui->edit_filter, &QLineEdit::editingFinished, this, &WebSocketWidget::onFilterEditingFinished);
    connect(ui->edit_filter, &QLineEdit::returnPressed, this, &WebSocketWidget::onFilterReturnPressed);
    ui->widget_toolbar->setEnabled(false);
    updateChannels();
}

WebSocketWidget::~WebSocketWidget()
{
    saveSettings();
    // The monitor thread goes first: its destructor joins the loop.
    delete m_monitor;
    m_monitor = nullptr;
    closeFile();
    delete ui;
}

bool WebSocketWidget::loadSettings()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(SettingsGroup));
    const QByteArray geometry = settings.value(QStringLiteral("header_geometry")).toByteArray();
    const QByteArray state = settings.value(QStringLiteral("header_state")).toByteArray();
    m_savedChannels = m_storedChannels.read(settings).toStringList();
    m_storedChannels.take(m_savedChannels);
    const QString path = m_storedPath.read(settings).toString();
    if (!path.isEmpty())
        m_fileName = path;
    m_storedPath.take(m_fileName);
    bool isNumber = false;
    const int limit = m_storedLimit.read(settings).toInt(&isNumber);
    if (isNumber && limit > 999) {
        ui->limit_spinbox->setValue(limit / 1000);
        m_model->setLimit(limit);
    } else {
        ui->limit_spinbox->setValue(m_model->getLimit() / 1000);
    }
    m_storedLimit.take(m_model->getLimit());
    settings.endGroup();
    QHeaderView *header = ui->table->horizontalHeader();
    header->restoreGeometry(geometry);
    header->restoreState(state);
    return !geometry.isEmpty() && !state.isEmpty();
}

void WebSocketWidget::saveSettings()
{
    if (m_savedChannels.isEmpty())
        m_savedChannels = getSelectedChannels();
    QSettings settings;
    settings.beginGroup(QLatin1String(SettingsGroup));
    settings.setValue(QStringLiteral("header_geometry"), ui->table->horizontalHeader()->saveGeometry());
    settings.setValue(QStringLiteral("header_state"), ui->table->horizontalHeader()->saveState());
    m_storedChannels.save(settings, m_savedChannels);
    m_storedLimit.save(settings, m_model->getLimit());
    m_storedPath.save(settings, m_fileName);
    settings.endGroup();
}

void WebSocketWidget::setFilterButtonIcon()
{
    ui->button_filter->setIcon(QIcon(ui->button_filter->isChecked() ? QStringLiteral(":/images/filter_on_24.png")
                                                                    : QStringLiteral(":/images/filter_off_24.png")));
}

void WebSocketWidget::setChannelsButtonIcon()
{
    ui->button_channels->setIcon(QIcon(ui->button_channels->isChecked() ? QStringLiteral(":/images/stop_24.png")
                                                                        : QStringLiteral(":/images/start_24.png")));
}

void WebSocketWidget::onCurrentDocumentChanged(Document *current, Document *previous)
{
    Q_UNUSED(previous);
    m_model->clearItems();
    if (ui->button_channels->isChecked())
        ui->button_channels->setChecked(false);
    // Only the current document's stream drives the dock: one that is no longer current
    // closes its stream later, and that must not disable the toolbar of the next one.
    if (m_document) {
        disconnect(m_document, nullptr, this, nullptr);
        if (WebSocket *socket = m_document->getWebSocket())
            disconnect(socket, nullptr, this, nullptr);
    }
    ui->widget_toolbar->setEnabled(false);
    m_document = current;
    if (current) {
        connect(current, &Document::WebSoketOpened, this, &WebSocketWidget::onWebSoketOpened);
        connect(current, &Document::WebSoketClosed, this, &WebSocketWidget::onWebSoketClosed);
        m_showAll = current->getProperties().value(QStringLiteral("client_role"), 0).toInt() == SuperAdministratorRole;
        if (WebSocket *socket = current->getWebSocket())
            onWebSoketOpened(socket);
    } else {
        m_showAll = false;
    }
}

void WebSocketWidget::onWebSoketOpened(WebSocket *socket)
{
    if (!socket)
        return;
    connect(socket, &WebSocket::ChannelsSupported, this, &WebSocketWidget::onChannelsSupported, Qt::UniqueConnection);
    connect(socket, &WebSocket::ChannelsSubscribered, this, &WebSocketWidget::onChannelsSubscribered, Qt::UniqueConnection);
    ui->widget_toolbar->setEnabled(true);
}

void WebSocketWidget::onWebSoketClosed(WebSocket *socket)
{
    ui->button_file->setChecked(false);
    ui->widget_toolbar->setEnabled(false);
    if (socket)
        disconnect(socket, nullptr, this, nullptr);
    if (socket && socket == m_monitorSocket) {
        // The document releases this socket soon: the monitor ends here, without asking the
        // closed stream for anything, and the socket is never used again.
        delete m_monitor;
        m_monitor = nullptr;
        m_monitorSocket = nullptr;
        const QSignalBlocker blocker(ui->button_channels);
        ui->button_channels->setChecked(false);
        setChannelsButtonIcon();
        closeFile();
        for (Channel &channel : m_channels)
            channel.subscribed = channel.preSubscribed = false;
        updateChannels();
    }
}

void WebSocketWidget::onChannelsSupported(const QStringList &names)
{
    for (auto it = m_channels.begin(); it != m_channels.end();) {
        if (!names.contains(it.key()))
            it = m_channels.erase(it);
        else
            ++it;
    }
    for (const QString &name : names) {
        if (!m_channels.contains(name)) {
            Channel channel;
            channel.name = name;
            m_channels.insert(name, channel);
        }
    }
    if (!m_savedChannels.isEmpty()) {
        for (const QString &name : qAsConst(m_savedChannels)) {
            auto found = m_channels.find(name);
            if (found != m_channels.end())
                found->checked = true;
        }
        m_savedChannels.clear();
    }
    initChannels();
}

void WebSocketWidget::initChannels()
{
    QMenu *menu = ui->button_channels->menu();
    if (!menu) {
        menu = new QMenu(this);
        ui->button_channels->setMenu(menu);
    } else {
        menu->close();
        menu->clear();
    }
    QStringList names = m_channels.keys();
    std::sort(names.begin(), names.end());
    for (const QString &name : qAsConst(names)) {
        if (m_showAll || m_defaultChannels.contains(name)) {
            auto *box = new QCheckBox(name, menu);
            auto *action = new QWidgetAction(menu);
            action->setDefaultWidget(box);
            menu->addAction(action);
            connect(box, &QCheckBox::stateChanged, this, &WebSocketWidget::onChannelChecked);
        } else {
            m_channels[name].checked = false;
        }
    }
    updateChannels();
}

void WebSocketWidget::updateChannels()
{
    QMenu *menu = ui->button_channels->menu();
    if (!menu)
        return;
    int checked = 0;
    int pending = 0;
    QStringList selected;
    const QList<QCheckBox *> boxes = menu->findChildren<QCheckBox *>();
    for (QCheckBox *box : boxes) {
        const auto found = m_channels.constFind(box->text());
        const bool isChecked = found != m_channels.constEnd() && found->checked;
        bool warn = false;
        if (isChecked) {
            if (!box->isChecked())
                box->setChecked(true);
            ++checked;
            selected << found->name;
            if (m_monitorSocket && !found->subscribed) {
                warn = true;
                ++pending;
            }
        }
        box->setIcon(warn ? getWarningIcon() : QIcon());
    }
    ui->button_channels->setText(pending == 0 ? QStringLiteral("%1").arg(checked)
                                              : QStringLiteral("%1 / %2").arg(checked - pending).arg(checked));
    ui->button_channels->setToolTip(tr("Selected channels: ") + selected.join(QStringLiteral(", ")));
    ui->button_channels->setFixedSize(ui->button_channels->sizeHint());
}

QIcon WebSocketWidget::getWarningIcon()
{
    if (m_warningIcon.isNull())
        m_warningIcon = QIcon(QStringLiteral(":/images/icon_warning.png"));
    return m_warningIcon;
}

QStringList WebSocketWidget::checkedNames() const
{
    QStringList names;
    for (const Channel &channel : m_channels) {
        if (channel.checked)
            names << channel.name;
    }
    std::sort(names.begin(), names.end());
    return names;
}

QStringList WebSocketWidget::getSelectedChannels() const
{
    return checkedNames();
}

void WebSocketWidget::onChannelChecked()
{
    auto *box = qobject_cast<QCheckBox *>(sender());
    if (!box)
        return;
    auto found = m_channels.find(box->text());
    if (found == m_channels.end())
        return;
    if (box->isChecked()) {
        found->checked = true;
        if (m_monitorSocket && !found->subscribed)
            m_monitorSocket->appendSubscriber(found->name);
    } else {
        found->checked = false;
        if (m_monitorSocket && found->subscribed && !found->preSubscribed) {
            m_monitorSocket->removeSubscriber(found->name);
            // The client forgets the name at once; were it checked again before the answer
            // came, it must be asked for again.
            found->subscribed = false;
        }
    }
    if (m_monitor)
        m_monitor->setChannels(checkedNames());
    // Shown at once: a channel asked for is pending until the server confirms it.
    updateChannels();
}

void WebSocketWidget::onChannelsSubscribered(const QStringList &names)
{
    for (Channel &channel : m_channels)
        channel.subscribed = names.contains(channel.name, Qt::CaseSensitive);
    updateChannels();
}

void WebSocketWidget::on_button_channels_toggled(bool checked)
{
    setChannelsButtonIcon();
    if (!checked) {
        stop();
    } else if (!start()) {
        ui->button_channels->setChecked(false);
    }
}

bool WebSocketWidget::isMonitoring() const
{
    return !m_monitorSocket.isNull();
}

bool WebSocketWidget::start()
{
    WebSocket *socket = m_document ? m_document->getWebSocket() : nullptr;
    if (!socket || socket->getStatus() != StreamConnected) {
        updateChannels();
        return false;
    }
    m_monitorSocket = socket;
    const QStringList already = socket->getSubscribers();
    QStringList wanted;
    for (Channel &channel : m_channels) {
        channel.preSubscribed = already.contains(channel.name, Qt::CaseSensitive);
        // A channel the client carries already is never asked for again, even while the
        // answer that confirms it is still on its way.
        if (channel.checked && !channel.subscribed && !channel.preSubscribed)
            wanted << channel.name;
    }
    std::sort(wanted.begin(), wanted.end());
    if (!wanted.isEmpty())
        socket->appendSubscribers(wanted);
    else
        updateChannels();
    if (!m_monitor) {
        m_monitor = new WebSocketData(this, socket, checkedNames());
        connect(m_monitor, &WebSocketData::ReceiveItems, this, &WebSocketWidget::onReceiveItems, Qt::QueuedConnection);
    }
    if (ui->button_file->isChecked())
        openFile(false);
    m_monitor->start();
    updateChannels();
    return true;
}

void WebSocketWidget::stop()
{
    closeFile();
    // The thread goes even when its socket is gone already: a later start gets a fresh one
    // that listens to the socket of that time.
    delete m_monitor;
    m_monitor = nullptr;
    if (!m_monitorSocket) {
        updateChannels();
        return;
    }
    QStringList release;
    for (Channel &channel : m_channels) {
        if (channel.subscribed && !channel.preSubscribed) {
            release << channel.name;
            // As the client: gone at once, so that a start before the answer asks again.
            channel.subscribed = false;
        }
    }
    std::sort(release.begin(), release.end());
    WebSocket *socket = m_monitorSocket;
    m_monitorSocket = nullptr;
    if (!release.isEmpty())
        socket->removeSubscribers(release);
    updateChannels();
}

void WebSocketWidget::onReceiveItems(const WebSocketData::PropetiesList &rows)
{
    const int first = m_model->appendItems(rows);
    // The file opens and closes on this thread only; the writer's thread writes the lines.
    const bool fileOpen = bool(m_writer);
    if (ui->button_filter->isChecked()) {
        const SectionChanges changes(ui->table);
        WebSocketData::PropetiesList passed;
        for (int i = 0; i < rows.size(); ++i) {
            if (!isFiltered(rows.at(i))) {
                // Below 0: a row of this batch that the limit removed at once.
                if (first + i >= 0)
                    ui->table->setRowHidden(first + i, true);
            } else if (fileOpen) {
                passed.append(rows.at(i));
            }
        }
        if (fileOpen)
            m_writer->append(passed);
    } else if (fileOpen) {
        m_writer->append(rows);
    }
    if (ui->button_scrolling->isChecked())
        ui->table->scrollToBottom();
}

bool WebSocketWidget::isFiltered(const IProperties &row) const
{
    if (m_filterText.isEmpty())
        return true;
    // Made once: every row of every batch is looked up under these.
    static const QString keys[] = {QStringLiteral("mac"), QStringLiteral("channel"), QStringLiteral("date_time"),
                                   QStringLiteral("text")};
    for (const QString &key : keys) {
        const auto found = row.constFind(key);
        if (found != row.constEnd() && found->toString().contains(m_filterText, Qt::CaseSensitive))
            return true;
    }
    return false;
}

void WebSocketWidget::filter(int first)
{
    m_filterText = ui->edit_filter->text();
    const bool on = ui->button_filter->isChecked();
    const QList<IProperties> &rows = m_model->getItems();
    setRowsHidden(ui->table, [&](int row) { return on && !isFiltered(rows.at(row)); }, first);
}

void WebSocketWidget::onFilterEditingFinished()
{
    filter(0);
}

void WebSocketWidget::onFilterReturnPressed()
{
    if (ui->button_filter->isChecked())
        filter(0);
    else
        ui->button_filter->setChecked(true);
}

void WebSocketWidget::on_button_filter_toggled(bool)
{
    setFilterButtonIcon();
    filter(0);
}

bool WebSocketWidget::openFile(bool create)
{
    if (m_writer)
        return true;
    std::unique_ptr<QFile> file = LineFileWriter::makeFile(m_fileName);
    // Choosing a file starts it afresh; starting the monitor again adds to what it holds. It
    // is written unbuffered once it ends in a line break: a write the disk refuses then fails
    // at once and keeps nothing, and the rows that reach the disk are there at once, so a
    // crash loses nothing that was written.
    bool opened = create ? file->open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)
                         : openForAppendOnNewLine(*file);
    if (opened) {
        file->close();
        opened = file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered);
    }
    if (!opened) {
        Log::log(LogWarning, QStringLiteral("WebSocketWidget: file is not opened (") + m_fileName + QStringLiteral("): ")
                                     + file->errorString());
        return false;
    }
    m_writer = std::make_shared<WebSocketFileWriter>(std::move(file), this);
    m_writer->start(QStringLiteral("Stream file writer"));
    if (create) {
        ui->label_file_state->hide();
        // The rows shown go first, turned into text on the writer's thread like the rest.
        m_writer->append(getVisibleItems());
        Log::log(LogDebug, QStringLiteral("WebSocketWidget: file created (") + m_fileName + QLatin1Char(')'));
    } else {
        Log::log(LogDebug, QStringLiteral("WebSocketWidget: file opened (") + m_fileName + QLatin1Char(')'));
    }
    return true;
}

bool WebSocketWidget::closeFile()
{
    if (!m_writer)
        return true;
    // What the monitor handed over reaches the file before it closes, unless the disk takes
    // longer than a moment: closing the window or the program never waits for it long.
    const qint64 lost = m_writer->finish();
    const QString path = QDir::toNativeSeparators(m_writer->fileName());
    m_writer.reset();
    if (lost > 0)
        sayAboutFile(tr("The stream file %1 misses %Ln rows: the disk did not take them.", nullptr, int(lost)).arg(path));
    return true;
}

void WebSocketWidget::sayAboutFile(const QString &text)
{
    Log::log(LogWarning, text, QStringLiteral("WebSocketWidget"));
    ui->label_file_state->setText(text);
    ui->label_file_state->show();
}

void WebSocketWidget::on_button_file_toggled(bool checked)
{
    closeFile();
    if (!checked) {
        ui->button_file->setToolTip(tr("Save data into file"));
        return;
    }
    // The file used last, else a new one named for the time in the documents folder.
    QString start = m_fileName;
    if (start.isEmpty()) {
        const QString name = tr("Stream %1.txt").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh_mm")));
        start = QDir(PromptService::documentsFolder()).filePath(name);
    }
    const QString chosen = PromptService::getInstance()->saveFile(this, tr("Save stream"), start,
                                                                  tr("Text files (*.txt);;All files (*.*)"));
    if (chosen.isEmpty()) {
        ui->button_file->setChecked(false);
        return;
    }
    m_fileName = chosen;
    ui->button_file->setToolTip(tr("Save data into file: ") + chosen);
    openFile(true);
    if (!m_monitor || !m_monitor->isRunning())
        closeFile();
}

QList<IProperties> WebSocketWidget::getSelectedItems() const
{
    QList<int> rows;
    const QModelIndexList selected = ui->table->selectionModel()->selectedRows();
    for (const QModelIndex &index : selected) {
        if (!ui->table->isRowHidden(index.row()))
            rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    QList<IProperties> items;
    for (int row : qAsConst(rows))
        items << m_model->getItem(row);
    return items;
}

QList<IProperties> WebSocketWidget::getVisibleItems() const
{
    QList<IProperties> items;
    const QList<IProperties> &rows = m_model->getItems();
    for (int row = 0; row < rows.size(); ++row) {
        if (!ui->table->isRowHidden(row))
            items << rows.at(row);
    }
    return items;
}

void WebSocketWidget::on_action_copy_triggered()
{
    QList<IProperties> rows = getSelectedItems();
    if (rows.isEmpty())
        rows = getVisibleItems();
    QString text;
    for (const IProperties &row : qAsConst(rows))
        text += QString::fromUtf8(QJsonDocument(row.value(QStringLiteral("object")).toJsonObject()).toJson(QJsonDocument::Indented));
    QApplication::clipboard()->setText(text);
}

void WebSocketWidget::on_action_delete_triggered()
{
    QList<int> rows;
    const QModelIndexList selected = ui->table->selectionModel()->selectedRows();
    for (const QModelIndex &index : selected)
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    // Each run of adjacent rows goes in one removal, the highest run first.
    int end = rows.size();
    while (end > 0) {
        int begin = end - 1;
        while (begin > 0 && rows.at(begin - 1) == rows.at(begin) - 1)
            --begin;
        m_model->removeItems(rows.at(begin), end - begin);
        end = begin;
    }
}

void WebSocketWidget::on_action_clear_triggered()
{
    m_model->clearItems();
}

void WebSocketWidget::on_button_clear_clicked()
{
    ui->action_clear->trigger();
}

void WebSocketWidget::on_action_refresh_triggered()
{
    m_model->refresh();
    filter(0);
}

void WebSocketWidget::on_limit_spinbox_editingFinished()
{
    m_model->setLimit(ui->limit_spinbox->value() * 1000);
}

void WebSocketWidget::onTableContextMenu(const QPoint &pos)
{
    const bool selection = ui->table->selectionModel() && ui->table->selectionModel()->hasSelection();
    ui->action_copy->setEnabled(selection);
    ui->action_delete->setEnabled(selection);
    QMenu menu(this);
    menu.addAction(ui->action_copy);
    menu.addSeparator();
    menu.addAction(ui->action_delete);
    menu.addAction(ui->action_clear);
    menu.addSeparator();
    menu.addAction(ui->action_refresh);
    menu.exec(ui->table->viewport()->mapToGlobal(pos));
    ui->action_copy->setEnabled(true);
    ui->action_delete->setEnabled(true);
}
