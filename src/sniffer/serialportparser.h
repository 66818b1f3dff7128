#pragma once

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

class MacMessage;

// Turns the text a radio sniffer prints into records: every line as raw text, the link
// quality of each received frame that names its source, and the range frames of the
// location system paired request with answer. Text may arrive cut anywhere; a line is
// handled once its line feed has arrived.
class SerialPortParser : public QObject
{
    Q_OBJECT
public:
    // Text without a line feed is held back up to this size, then passed on as it is.
    static constexpr int MaxPendingLine = 64 * 1024;

    explicit SerialPortParser(QObject *parent = nullptr);

    // Forgets the held-back text and any range frame waiting for its answer.
    void clear();

    bool parse(const QString &line) { return parseLine(line); }
    // Handles one complete line; true when it is a sniffer message with parameters.
    bool parseLine(const QString &line);
    // The parameters of a "#URX"/"#LRX" or "@dwrx(...)" message, empty for anything else.
    static QHash<QString, QVariant> parseMessage(const QString &line);
    static QHash<QString, QVariant> parseParams(const QString &text, char separator);
    // Fills the record of a range frame: 1 when it opens an exchange, 2 when it answers one,
    // 0 when it takes no part in one (the record is then empty).
    static int parseRange(const MacMessage &message, QMap<QString, QVariant> &record);

public slots:
    void onIncomingData(const QString &data);
    void onOutcomingData(const QString &data);

signals:
    // One line of traffic: received (true) or sent, and whether it was a sniffer message.
    void PackRaw(const QString &line, bool incoming, bool parsed);
    void PackLQI(const QMap<QString, QVariant> &record);
    // An exchange's first frame with the frame that answered it, or an empty map.
    void PackTDOA(const QMap<QString, QVariant> &first, const QMap<QString, QVariant> &answer);

private:
    struct Param
    {
        QStringRef key;
        QStringRef value;
    };
    using Params = QVector<Param>;

    // The parameters of a recognised message as pieces of the line, in order (a repeated
    // key appears again; the last one counts).
    static bool messageParams(const QString &line, Params &params);
    static void splitParams(const QStringRef &text, QChar separator, Params &params);
    static QStringRef lastValue(const Params &params, QLatin1String key, bool *found);
    void handleLine(const QString &text, int start, int end);

    QString m_buffer;
    Params m_params;
    QMap<QString, QVariant> m_pendingRange;
};
