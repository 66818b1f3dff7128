#pragma once

#include "document/iproperties.h"
#include "document/position.h"

#include <QJsonObject>
#include <QList>

#include <array>

class DataNode;
class QPointF;

// A carrier of a tag (person, vehicle or asset) whose position the server computes. The
// associated radio node is its child item (owned by the node registry). Besides the bag it
// keeps the trace of its last positions, newest first, in memory only.
//
// Live positions arrive far more often than anyone reads the trace, so a position reported
// as JSON is kept as received and turned into a Position only when the trace or the newest
// position is read. Reading the trace converts them in place; getPosition only reads.
class TrackableObject : public IProperties
{
public:
    static const double DefaultUpdateInterval; // seconds
    static const int DefaultDefaultHeight;     // millimetres
    static constexpr int m_maxTraceLength = 10;

    explicit TrackableObject(IProperties *parent = nullptr);
    ~TrackableObject() override;

    QString getItemPath() const override;
    QString getUpdatePath() const override;
    QString getCollectionPath() const override;
    QString getDeletePath() const override;
    QString getTypeName() const override;
    bool parse(const QJsonObject &object) override;
    QJsonObject collect(IConnector::SendType type) const override;
    // Takes over another trackable (the server's answer to an insert: bag, flags, trace)
    // while keeping this one's associated node and MAC address.
    void set(const IProperties *other) override;

    // Type key ("MOBILE", "NAV", "ASSET") and category key to display texts.
    static const QHash<QString, QString> &getTypes();
    static const QHash<QString, QString> &getCategories();
    // Compact text of an update interval in seconds: "--", "0.5s", "1h 1m 1s".
    static QString getDisplayUpdateInterval(double seconds);

    QString getType() const;
    QString getCategory() const;
    void setType(const QString &type);
    void setCategory(const QString &category);
    QString getName() const;
    QString getUID() const;
    QString showDisplayName() const;

    // Brings the type-dependent fields of a server form in line with what the server
    // accepts for this trackable's type and category. Changes only the given object.
    void checkObject(QJsonObject &object) const;

    bool setPosition(const Position &position);
    // Stores a non-empty position stamped with the current time; false for an empty one.
    bool setPosition(const QJsonObject &position);
    Position getPosition() const;
    // The newest position's "x" and "y" (model millimetres) and "sl_id", read as getPosition()
    // would give them but without building the whole position; false without a position.
    bool getNewestPlace(QPointF *point, QString *areaUid) const;
    // Valid until the trace next changes.
    const QList<Position> &getTrace() const;
    // Rewrites the area uid of the trace entries after an area got a new uid.
    void reindex(const QString &oldAreaUid, const QString &newAreaUid);

    DataNode *getChildNode() const;
    bool canShowInGraph() const;
    bool isShowInGraph() const;
    bool isInactive() const;
    QHash<QString, QVariant> getTagConfig() const;
    void setTagConfig(const QHash<QString, QVariant> &config);
    bool isStationary() const;
    void setStationary(bool stationary);
    // Stores the node summary; true when the node has just become responsive.
    bool setNodeObject(const QJsonValue &node);

private:
    // A position as the stream reported it, with the time it was stored (seconds since the
    // epoch).
    struct ReportedPosition
    {
        QJsonObject source;
        qint64 storedSecs = 0;
    };

    static Position toPosition(const ReportedPosition &reported);
    void pushPosition(const Position &position);
    // Converts the reported positions into trace entries.
    void convertReported() const;
    void trimTrace() const;

    // The trace, newest first, is the reported positions (newest first) followed by
    // m_trace; together they hold at most m_maxTraceLength entries. The reported ones sit
    // in a ring inside the object (no allocation per report): m_reportedNewest is the slot
    // of the newest, the older ones precede it.
    mutable std::array<ReportedPosition, m_maxTraceLength> m_reported;
    mutable int m_reportedNewest = m_maxTraceLength - 1;
    mutable int m_reportedCount = 0;
    mutable QList<Position> m_trace;
};
