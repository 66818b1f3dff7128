#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QVector>

// The data a location server keeps: accounts, companies, projects and, per project,
// the entity collections, node associations, TDOA settings, neighbour records, the
// message queue and floor-plan images. Plain data with the rules that keep it
// consistent; the HTTP side (SimServer) decides what a request may see.
class SimState
{
public:
    struct User
    {
        QString email;
        QString password;
        QString companyUid;
        bool superAdmin = false;
        bool systemUser = false;
        bool companyAdmin = false;
        int priv = 7;               // privilege reported with every project of the user
    };

    struct Company
    {
        QString uid;
        QString name;
    };

    struct Association
    {
        QString uid;
        QString macAddress;         // as the client sent it
        QString ownerUid;
        bool open = true;
        qint64 openedMs = 0;
        qint64 closedMs = 0;
    };

    struct Image
    {
        QByteArray bytes;
        QByteArray contentType;
    };

    struct Project
    {
        QString uid;
        QString name;
        QString companyUid;
        QJsonObject userParams;
        // Collections by their array key ("locations", "win_anchors", ...), items in
        // insertion order, each with its "uid".
        QHash<QString, QVector<QJsonObject>> collections;
        QVector<Association> anchorAssociations;
        QVector<Association> trackableAssociations;
        bool hasTdoaSettings = false;
        QJsonObject tdoaSettings;
        // Neighbour lists by anchor uid: [{"mac","node_id","lqi","ts"}].
        QHash<QString, QJsonArray> neighbors;
        // Range records answered by api/range_measurement, in the order stored; each
        // names its measuring node in "source", and a node may have several.
        QVector<QJsonObject> rangeMeasurements;
        QVector<QJsonObject> messageQueue;  // every message posted, in order
        // How the nodes' range reports measure (test hooks). A node with a true position
        // (x, y, z mm; key: MAC, upper case) is measured from there instead of from its
        // anchor's stored position. Each pair gets Gaussian noise of rangeSigmaMm and, on a
        // share rangeOutlierShare of the pairs, an error of rangeOutlierMm (either sign); both
        // are drawn from rangeSeed and the pair, so a pair measures the same every time.
        struct TruePosition
        {
            double x = 0;
            double y = 0;
            double z = 0;
        };
        QHash<QString, TruePosition> rangeTruePositions;
        double rangeSigmaMm = 0;
        quint32 rangeSeed = 1;
        double rangeOutlierMm = 0;
        double rangeOutlierShare = 0;
    };

    struct Token
    {
        QString token;
        QString email;
        QString companyUid;         // the company it gives access to; empty: the user's own
        qint64 expiresMs = 0;       // server clock; 0 never expires
    };

    // One entity collection of the REST API.
    struct CollectionKind
    {
        const char *path;           // "api/anchors/"
        const char *arrayKey;       // "win_anchors"
    };
    static const QVector<CollectionKind> &collectionKinds();
    static const CollectionKind *kindForPath(const QString &collectionPath);

    // The server clock in ms since the epoch, shifted by clockOffsetMs so that tests
    // can age tokens without waiting.
    qint64 nowMs() const;
    qint64 clockOffsetMs = 0;

    static QString createUid();
    // While one exists on a thread, createUid() there hands out the same sequence for the
    // same seed: the demo, seeded again after a restart, names every item as before.
    class StableUids
    {
    public:
        explicit StableUids(quint32 seed);
        ~StableUids();
        StableUids(const StableUids &) = delete;
        StableUids &operator=(const StableUids &) = delete;

    private:
        QRandomGenerator m_generator;
        QRandomGenerator *m_previous = nullptr;
    };
    static QString createToken();

    // Accounts.
    QVector<Company> companies;
    QVector<User> users;
    QHash<QString, Token> tokens;   // by token text
    QVector<Project> projects;
    QHash<QString, Image> images;   // by server-relative url path, "/media/floorplans/x.png"

    Company *company(const QString &uid);
    User *user(const QString &email);
    const User *user(const QString &email) const;
    Project *project(const QString &uid);
    const Project *project(const QString &uid) const;

    // Items of a project collection.
    static QJsonObject *findItem(Project &project, const QString &arrayKey, const QString &uid);
    static bool removeItem(Project &project, const QString &arrayKey, const QString &uid);

    // Associations. An open association is unique per MAC (across anchors and
    // trackables, compared without case) and per owner.
    static QVector<Association> &associations(Project &project, bool anchors);
    static const Association *openAssociationForMac(const Project &project, const QString &mac);
    static const Association *openAssociationForOwner(const Project &project, bool anchors,
                                                      const QString &ownerUid);
    // Closes the owner's open association; false when it had none.
    static bool closeAssociationOfOwner(Project &project, bool anchors, const QString &ownerUid,
                                        qint64 nowMs);

    // Whole state as JSON, for the data file.
    QJsonObject toJson() const;
    bool fromJson(const QJsonObject &json, QString *error);
    void clear();
};
