#pragma once

#include "common/sharedsetting.h"
#include "sniffer/websocketdata.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <memory>

class Document;
class IProperties;
class QPoint;
class WebSocket;
class WebSocketFileWriter;
class WebSocketModel;

namespace Ui {
class WebSocketWidget;
}

// The stream monitor: the messages of the current project's stream on the channels the user
// ticks, one row each, with a text filter, a stream file, copy as JSON and row deletion. It
// follows the current document and is usable only while that document's stream is open.
class WebSocketWidget : public QWidget
{
    Q_OBJECT
public:
    // One channel the server offers.
    struct Channel
    {
        QString name;
        bool checked = false;
        // The stream client reports a subscription to it.
        bool subscribed = false;
        // Subscribed by another part of the application before the monitor started; the
        // monitor never unsubscribes it.
        bool preSubscribed = false;
    };

    static const char *const SettingsGroup;

    explicit WebSocketWidget(QWidget *parent = nullptr);
    ~WebSocketWidget() override;

    bool loadSettings();
    void saveSettings();

    bool start();
    void stop();
    void initChannels();
    void updateChannels();
    QIcon getWarningIcon();
    QStringList getSelectedChannels() const;

    bool openFile(bool create);
    bool closeFile();
    bool isFiltered(const IProperties &row) const;
    void filter(int first);
    QList<IProperties> getSelectedItems() const;
    QList<IProperties> getVisibleItems() const;
    QString getFileName() const { return m_fileName; }
    // Says what became of the stream file's rows (a disk that refused them, or took them
    // again) in the window and the log.
    void sayAboutFile(const QString &text);

    WebSocketModel *model() const { return m_model; }
    const QHash<QString, Channel> &channels() const { return m_channels; }
    // A monitor socket is set: start succeeded and nothing stopped it since.
    bool isMonitoring() const;

public slots:
    void onCurrentDocumentChanged(Document *current, Document *previous);
    void onWebSoketOpened(WebSocket *socket);
    void onWebSoketClosed(WebSocket *socket);
    void onChannelsSupported(const QStringList &names);
    void onChannelsSubscribered(const QStringList &names);
    void onReceiveItems(const WebSocketData::PropetiesList &rows);
    void onChannelChecked();
    void onFilterEditingFinished();
    void onFilterReturnPressed();
    void onTableContextMenu(const QPoint &pos);

private slots:
    void on_button_filter_toggled(bool checked);
    void on_button_channels_toggled(bool checked);
    void on_button_clear_clicked();
    void on_button_file_toggled(bool checked);
    void on_limit_spinbox_editingFinished();
    void on_action_copy_triggered();
    void on_action_delete_triggered();
    void on_action_clear_triggered();
    void on_action_refresh_triggered();

private:
    QStringList checkedNames() const;
    void setFilterButtonIcon();
    void setChannelsButtonIcon();

    Ui::WebSocketWidget *ui;
    QHash<QString, Channel> m_channels;
    QSet<QString> m_defaultChannels;
    bool m_showAll = false;
    QStringList m_savedChannels;
    // Written only when this copy changed them.
    SharedSetting m_storedChannels{QStringLiteral("channels")};
    SharedSetting m_storedLimit{QStringLiteral("limit")};
    SharedSetting m_storedPath{QStringLiteral("path")};
    QString m_filterText;
    QString m_fileName;
    // While the stream file is open.
    std::shared_ptr<WebSocketFileWriter> m_writer;
    QPointer<WebSocket> m_monitorSocket;
    QPointer<Document> m_document;
    WebSocketData *m_monitor = nullptr;
    WebSocketModel *m_model = nullptr;
    QIcon m_warningIcon;
};
