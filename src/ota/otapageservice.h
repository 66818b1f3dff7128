#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

// Answers the firmware page requests that downloading nodes send on the stream channel
// "ota": finds the image asked for by its GIT and CRC in the firmware file record it is
// given (the image itself, or a package component, the lower "SN" first), cuts the page
// out, pads the last page with 0xFF, and posts it to the node as generic command 16. Every
// request is answered on its own, at once; requests that cannot be served are logged at
// debug level and get no answer. Lives on the GUI thread.
class OTAPageService : public QObject
{
    Q_OBJECT
public:
    // Largest page served: a bigger page would not fit the 16-bit length of the generic
    // frame (GIT, CRC, page size and number take 12 bytes, the command code 2).
    static constexpr int kMaxPageSize = 65521;
    static constexpr int kMaxPageNumber = 65535;

    enum class Outcome { Page, UnknownType, AnotherFirmware, OutOfRange };

    struct Answer {
        Outcome outcome = Outcome::UnknownType;
        QString mac;
        QString type;
        QString git;
        QString crc;
        int pageSize = 0;
        int pageNumber = 0;
        // GIT, CRC, page size, page number and the page's bytes, as upper-case hex text.
        QString text;
    };

    explicit OTAPageService(QObject *parent = nullptr);

    // The record pages are served from; an empty record serves nothing.
    void setRecord(const QVariantMap &record) { m_record = record; }
    const QVariantMap &record() const { return m_record; }

    // The answer to one stream notification, without sending it.
    Answer answer(const QJsonObject &notification) const;

public slots:
    // Answers one notification of the "ota" channel (WebSocket::ReceiveOta).
    void onReceiveOta(QJsonObject notification);

private:
    QVariantMap m_record;
};
