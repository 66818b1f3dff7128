#pragma once

#include "document/iproperties.h"
#include "document/itdiagram.h"

#include <QStringList>
#include <QVector>

// One element of the IT cabling diagram of an area: a device ("SWITCH", "INJECTOR",
// "SPLITTER") standing at a position, or a "CABLE" running from one link point through its
// bend points (vertices) to another. The property bag is the item's JSON form:
//   "positions" of a device: [object position]
//   "positions" of a cable:  [link point 1, vertex..., link point 2]
// where a link point is {"reference_type", "reference_uid"} and a position {"x", "y", "z"}.
// The connection-rule error bits are kept beside the bag and never stored.
class ITDiagramItem : public IProperties
{
public:
    static const QString TypeName; // "IT Diagram Item"
    static const QString Switch;
    static const QString Injector;
    static const QString Splitter;
    static const QString Cable;
    static const QString WinAnchor; // reference type of an anchor of the site model

    // Connection-rule error bits (set by ITDiagramModel::validateCables).
    enum RuleError {
        AnchorOneUplink = 0x1,
        AnchorTwoConnections = 0x2,
        InjectorOneAnchor = 0x4,
        InjectorOneSwitch = 0x8,
        InjectorToInjector = 0x10,
        InjectorOneSplitter = 0x20,
        InjectorTwoConnections = 0x40,
        SplitterOneUplink = 0x80,
        SplitterThreeConnections = 0x100,
    };

    ITDiagramItem();
    ~ITDiagramItem() override;

    static QString apiPath(const QString &uid);

    QString getItemPath() const override;
    QString getUpdatePath() const override;
    QString getCollectionPath() const override;
    QString getDeletePath() const override;
    QString getTypeName() const override;
    // Replaces the bag and converts the older forms (top-level "name" and "position" of a
    // device, "link" of a cable). Accepts any object.
    bool parse(const QJsonObject &json) override;
    // The whole bag, the same for every send type.
    QJsonObject collect(IConnector::SendType type) const override;
    // Takes over only the other item's "uid" (the server's answer to an insert).
    void set(const IProperties *other) override;

    QString getUID() const;
    void setUID(const QString &uid);
    QString getType() const;
    void setType(const QString &type);
    QString getAreaUID() const;
    void setAreaUID(const QString &uid);
    QString getName() const;
    void setName(const QString &name);
    bool getInProcessFlag() const;
    void setInProcessFlag(bool inProcess);
    bool isDevice() const;
    bool isCable() const;
    static bool IsDeviceType(const QString &type);

    QVariantList getPositions() const;
    void setPositions(const QVariantList &positions);

    bool hasObjectPosition() const;
    ITDiagram::ObjectPosition getObjectPosition() const;
    // The coordinate setters refuse values that are not finite or beyond the plan range,
    // with a logged warning, and leave the item unchanged.
    void setObjectPosition(int x, int y, int z);
    void setObjectPosition(const QString &type, const QString &uid);
    void setObjectPosition(const ITDiagram::ObjectPosition &position);
    void setObjectCoord(const QString &key, double value);
    void setObjectX(double x);
    void setObjectY(double y);
    void setObjectZ(double z);

    QList<ITDiagram::Position> getLinkVertices() const;
    void setLinkVertices(const QList<ITDiagram::Position> &vertices);
    ITDiagram::LinkPoint getLinkPoint1() const;
    ITDiagram::LinkPoint getLinkPoint2() const;
    void setLinkPoint1(const ITDiagram::LinkPoint &point);
    void setLinkPoint2(const ITDiagram::LinkPoint &point);

    int getErrors() const;
    void setErrors(int bits);
    void addErrors(int bits);
    QStringList getDisplayErrors() const;

    static QString GetDefaultType();
    static void SetDefaultType(const QString &type);
    static int GetDefaultZ();
    static void SetDefaultZ(int zMm);

    static QVariantMap parseObsoletePoint(const QVariantMap &old);
    static QVariantMap parseObsoleteVertex(const QVariantMap &old);

    // The link points, the bends and the object position as last read from "positions", with
    // the list they were read from. They hold while the bag keeps that very list: a list is
    // shared, so no change of its entries can reach the bag without making another list.
    // Only the GUI thread keeps them; the project transfers read from their worker threads
    // afresh.
    struct Ends
    {
        // What a bill reads of every cable first, side by side.
        QVariantList source;
        // A cable's length the model measured over these ends, and the model's and the
        // anchors' revisions it holds for (ITDiagramModel::keptCableLength); none when zero.
        mutable quint64 lengthRevision = 0;
        mutable quint64 lengthAnchorsRevision = 0;
        mutable int length = 0;
        ITDiagram::LinkPoint first;
        ITDiagram::LinkPoint last;
        QVector<ITDiagram::Position> vertices;
        ITDiagram::ObjectPosition object;
        bool hasObject = false;
    };
    // The kept ends of the current "positions", read again when the list changed, for a
    // caller that reads them in place (a bill sums every cable of the project); valid until
    // the next change of the item. Null off the GUI thread: read the copies above there.
    const Ends *keptEnds() const;
    // The item's "type" among the four this program knows, compared where the bag keeps it;
    // KindOf tells the same of a type text (a link point's).
    enum class Kind { Other, Switch, Injector, Splitter, Cable };
    Kind kind() const;
    static Kind KindOf(const QString &type);

    // What a bill reads of every item of the project: its kind, whether it is still being
    // drawn, and a cable's kept ends (null for any other kind, and off the GUI thread).
    struct Facts
    {
        Kind kind = Kind::Other;
        bool inProcess = false;
        const Ends *ends = nullptr;
    };
    // Read once and kept with a second reference to the bag they were read from: every
    // writer of the bag makes it data of its own first, so while the two stay one the facts
    // hold, and one comparison stands for three look-ups in the bag.
    Facts billFacts() const;

private:
    static void readEnds(Ends &ends);

    static QVariantMap positionEntry(int x, int y, int z);
    static QVariantMap referenceEntry(const QString &type, const QString &uid);
    static ITDiagram::Position toPosition(const QVariant &entry);

    int m_ruleErrors = 0;
    mutable Ends m_ends;
    mutable bool m_endsKept = false;
    mutable QHash<QString, QVariant> m_factsBag;
    mutable Kind m_factsKind = Kind::Other;
    mutable bool m_factsInProcess = false;
    mutable bool m_factsKept = false;

    static QString m_defaultType;
    static int m_defaultHeight;
};
