/*
 * Reads and writes the elements of a cabling diagram as views over one property bag, in which
 * "positions" is a single list whose first entry is a device's place or a cable's first end.
 * Setters copy that list, change the copy and put it back. Objects loaded in older forms are
 * rewritten by parse first, so the readers here deal with the current form alone. On the GUI
 * thread the parsed ends and the facts a bill needs are kept beside the bag and trusted for as
 * long as they still share data with it. On other threads each call reads the bag again and leaves
 * those kept members alone.
 */
#include "document/itdiagramitem.h"

#include "document/plangeometry.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

const QString ITDiagramItem::TypeName = QStringLiteral("IT Diagram Item");
const QString ITDiagramItem::Switch = QStringLiteral("SWITCH");
const QString ITDiagramItem::Injector = QStringLiteral("INJECTOR");
const QString ITDiagramItem::Splitter = QStringLiteral("SPLITTER");
const QString ITDiagramItem::Cable = QStringLiteral("CABLE");
const QString ITDiagramItem::WinAnchor = QStringLiteral("WIN_ANCHOR");

// Defaults shared by the whole program, held without a lock; the height is in millimetres.
QString ITDiagramItem::m_defaultType = QStringLiteral("SWITCH");
int ITDiagramItem::m_defaultHeight = 2000;

namespace {
// "link" and "position" occur only in the older forms that parse converts. "name" has two places:
// the top level in older forms, and inside "properties" now.
const QString kUid = QStringLiteral("uid");
const QString kType = QStringLiteral("type");
const QString kAreaUid = QStringLiteral("sublocation_uid");
const QString kProperties = QStringLiteral("properties");
const QString kName = QStringLiteral("name");
const QString kPositions = QStringLiteral("positions");
const QString kPosition = QStringLiteral("position");
const QString kInProcess = QStringLiteral("in_process");
const QString kLink = QStringLiteral("link");
const QString kX = QStringLiteral("x");
const QString kY = QStringLiteral("y");
const QString kZ = QStringLiteral("z");
const QString kRefType = QStringLiteral("reference_type");
const QString kRefUid = QStringLiteral("reference_uid");

// Stops at the first value refused, so one call logs at most one warning. Setters call it before
// they touch the bag, which is what leaves the item unchanged on refusal.
bool acceptCoordinates(const QString &setter, std::initializer_list<double> values)
{
    for (double v : values) {
        if (!PlanGeometry::isValidCoordinate(v)) {
            PlanGeometry::warnRefused(setter, v);
            return false;
        }
    }
    return true;
}

// What the item reads from its bag is kept on the GUI thread only; the project transfers read
// from their worker threads afresh.
bool keepsOnThisThread()
{
    // Without an application object there is no GUI thread to compare with, so nothing is kept
    // then either.
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}
}

// Starts with no parent and an empty bag, so the kind is Other until setType or parse supplies a
// type.
ITDiagramItem::ITDiagramItem()
    : IProperties(nullptr)
{
}

ITDiagramItem::~ITDiagramItem() = default;

// An empty uid gives the collection path "api/it_diagram_items/", while uid "ab" gives
// "api/it_diagram_items/ab". The item, update and delete paths therefore name a single item only
// once a uid is set.
QString ITDiagramItem::apiPath(const QString &uid)
{
    return QStringLiteral("api/it_diagram_items/") + uid;
}

QString ITDiagramItem::getItemPath() const { return apiPath(getUID()); }
QString ITDiagramItem::getUpdatePath() const { return apiPath(getUID()); }
QString ITDiagramItem::getCollectionPath() const { return apiPath(QString()); }
QString ITDiagramItem::getDeletePath() const { return apiPath(getUID()); }
QString ITDiagramItem::getTypeName() const { return TypeName; }

bool ITDiagramItem::parse(const QJsonObject &json)
{
    // Must come first: it replaces the bag, and the type tested below has to be the new one. The
    // rule error bits lie outside the bag and survive.
    IProperties::parse(json);

    // An object with no type, or an unknown one, takes this branch too.
    if (getType() != Cable) {
        // Older forms kept a device's name and position at the top level.
        const QString name = take(kName).toString();
        // The take above removes the top-level name in any case; an empty one is not moved, so it
        // cannot wipe a name already under "properties".
        if (!name.isEmpty())
            setName(name);
        // {"position": {"x": 100, "y": 200}} becomes "positions": [{"x": 100, "y": 200}],
        // replacing a "positions" that came along with it.
        if (contains(kPosition))
            insert(kPositions, QVariantList{take(kPosition)});
        return true;
    }

    // A cable loses its top-level name; one under "properties" stays.
    remove(kName);
    if (contains(kLink)) {
        // Older cables: {"link": {"point1", "vertices", "point2"}}.
        const QVariantMap link = take(kLink).toMap();
        QVariantList positions;
        // Both ends are appended even when the old link lacks them, as references with empty
        // texts. This keeps the first and last slots for the ends: two vertices give four entries,
        // with the bends at 1 and 2.
        positions.append(parseObsoletePoint(link.value(QStringLiteral("point1")).toMap()));
        const QVariantList vertices = link.value(QStringLiteral("vertices")).toList();
        for (const QVariant &vertex : vertices)
            positions.append(parseObsoleteVertex(vertex.toMap()));
        positions.append(parseObsoletePoint(link.value(QStringLiteral("point2")).toMap()));
        insert(kPositions, positions);
    }
    return true;
}

QJsonObject ITDiagramItem::collect(IConnector::SendType type) const
{
    return IProperties::collect(type);
}

// A null other changes nothing. The rest of the bag stays as it is here, unlike in the base form,
// which takes over everything.
void ITDiagramItem::set(const IProperties *other)
{
    if (other)
        setUID(other->value(kUid).toString());
}

// Only the old anchor name "WIN" is translated; other types pass through unchanged.
QVariantMap ITDiagramItem::parseObsoletePoint(const QVariantMap &old)
{
    QString type = old.value(kType).toString();
    if (type == QLatin1String("WIN"))
        type = WinAnchor;
    return referenceEntry(type, old.value(kUid).toString());
}

// A coordinate missing from the old vertex is stored as an explicit null, so the entry has its
// three keys without a made-up 0.
QVariantMap ITDiagramItem::parseObsoleteVertex(const QVariantMap &old)
{
    QVariantMap vertex;
    for (const QString &key : {kX, kY, kZ})
        vertex.insert(key, old.contains(key) ? old.value(key) : QVariant::fromValue(nullptr));
    return vertex;
}

QString ITDiagramItem::getUID() const { return value(kUid).toString(); }
void ITDiagramItem::setUID(const QString &uid) { insert(kUid, uid); }
QString ITDiagramItem::getType() const { return value(kType).toString(); }
void ITDiagramItem::setType(const QString &type) { insert(kType, type); }
QString ITDiagramItem::getAreaUID() const { return value(kAreaUid).toString(); }
void ITDiagramItem::setAreaUID(const QString &uid) { insert(kAreaUid, uid); }

QString ITDiagramItem::getName() const
{
    return value(kProperties).toMap().value(kName).toString();
}

// The map read from the bag is a copy, so it has to be inserted again for the name to take effect.
// Starting from the stored map keeps the other properties.
void ITDiagramItem::setName(const QString &name)
{
    QVariantMap properties = value(kProperties).toMap();
    properties.insert(kName, name);
    insert(kProperties, properties);
}

bool ITDiagramItem::getInProcessFlag() const
{
    const auto found = constFind(kInProcess);
    return found != constEnd() && found.value().toBool();
}

ITDiagramItem::Kind ITDiagramItem::kind() const
{
    const auto found = constFind(kType);
    if (found == constEnd())
        return Kind::Other;
    const QVariant &stored = found.value();
    // The cast below is valid only for a variant that holds exactly a QString; anything else is
    // converted through a temporary text.
    if (stored.userType() != QMetaType::QString)
        return KindOf(stored.toString());
    return KindOf(*static_cast<const QString *>(stored.constData()));
}

ITDiagramItem::Kind ITDiagramItem::KindOf(const QString &type)
{
    // The two arrays are matched by index, and both loops count to 4: a new kind needs an entry in
    // each and a larger bound. "WIN_ANCHOR" is not among them and gives Other.
    const QString *constants[] = {&Cable, &Switch, &Injector, &Splitter};
    const Kind kinds[] = {Kind::Cable, Kind::Switch, Kind::Injector, Kind::Splitter};
    // A type set by this program shares the constant's text: most are told apart without
    // comparing characters.
    for (int i = 0; i < 4; ++i) {
        if (type.isSharedWith(*constants[i]))
            return kinds[i];
    }
    // Texts that came from JSON have data of their own and are recognised only in this second
    // pass.
    for (int i = 0; i < 4; ++i) {
        if (type == *constants[i])
            return kinds[i];
    }
    return Kind::Other;
}

ITDiagramItem::Facts ITDiagramItem::billFacts() const
{
    // The members below are written without a lock, so another thread gets its facts straight from
    // the bag, with no ends.
    if (!keepsOnThisThread())
        return {kind(), getInProcessFlag(), nullptr};
    const QHash<QString, QVariant> &bag = *this;
    if (!m_factsKept || !m_factsBag.isSharedWith(bag)) {
        m_factsKind = kind();
        m_factsInProcess = getInProcessFlag();
        // The ends are read for this very bag, so they hold as long as the facts do.
        if (m_factsKind == Kind::Cable)
            keptEnds();
        // This second reference forces the next insert or remove to give the bag separate data,
        // which ends the sharing tested above. The price is one copy of the hash for that writer.
        m_factsBag = bag;
        m_factsKept = true;
    }
    return {m_factsKind, m_factsInProcess, m_factsKind == Kind::Cable ? &m_ends : nullptr};
}

void ITDiagramItem::setInProcessFlag(bool inProcess)
{
    // The key only exists while the item is being drawn.
    if (inProcess)
        insert(kInProcess, true);
    else
        remove(kInProcess);
}

bool ITDiagramItem::IsDeviceType(const QString &type)
{
    return type == Switch || type == Injector || type == Splitter;
}

// An item of unknown type is neither a device nor a cable, so a false here does not imply isCable.
bool ITDiagramItem::isDevice() const
{
    return IsDeviceType(getType());
}

bool ITDiagramItem::isCable() const
{
    return getType() == Cable;
}

QVariantList ITDiagramItem::getPositions() const
{
    return value(kPositions).toList();
}

void ITDiagramItem::setPositions(const QVariantList &positions)
{
    insert(kPositions, positions);
}

// An entry built here has coordinates only, one from referenceEntry a reference only; replacing an
// entry with the other form drops what it held.
QVariantMap ITDiagramItem::positionEntry(int x, int y, int z)
{
    return QVariantMap{{kX, x}, {kY, y}, {kZ, z}};
}

QVariantMap ITDiagramItem::referenceEntry(const QString &type, const QString &uid)
{
    return QVariantMap{{kRefType, type}, {kRefUid, uid}};
}

// Missing keys reach toMillimetres as invalid variants, as happens for all three coordinates of a
// plain reference entry.
ITDiagram::Position ITDiagramItem::toPosition(const QVariant &entry)
{
    const QVariantMap map = entry.toMap();
    ITDiagram::Position p;
    p.x = PlanGeometry::toMillimetres(map.value(kX));
    p.y = PlanGeometry::toMillimetres(map.value(kY));
    p.z = PlanGeometry::toMillimetres(map.value(kZ));
    return p;
}

// Works by identity of the list: setObjectX, for instance, alters a copy, which detaches from the
// list held here, so the next call sees different data and reads again. A "positions" value that
// is not stored as a list never matches and is converted and read on each call.
const ITDiagramItem::Ends *ITDiagramItem::keptEnds() const
{
    if (!keepsOnThisThread())
        return nullptr;
    // The stored list itself when the bag holds one, without copying it.
    const auto found = constFind(kPositions);
    const QVariantList *stored = found != constEnd() && found.value().userType() == QMetaType::QVariantList
                                     ? static_cast<const QVariantList *>(found.value().constData())
                                     : nullptr;
    // The same list, not merely an equal one: the kept copy shares it, so a change of the
    // bag's list would have made another. Told by the shared data alone, without reading it.
    if (m_endsKept && stored && stored->isSharedWith(m_ends.source))
        return &m_ends;
    // Has to precede readEnds, which reads from source. Holding the reference also keeps that data
    // alive, so its address cannot be reused by a different list and pass for the same one.
    m_ends.source = stored ? *stored : getPositions();
    readEnds(m_ends);
    m_endsKept = true;
    return &m_ends;
}

void ITDiagramItem::readEnds(Ends &ends)
{
    const QVariantList &positions = ends.source;
    ends.first = {};
    ends.last = {};
    ends.object = {};
    ends.hasObject = false;
    // Whatever was measured over the ends before goes with them, an emptied list included.
    ends.vertices.clear();
    // A zero revision means no length has been measured for these ends.
    ends.length = 0;
    ends.lengthRevision = 0;
    ends.lengthAnchorsRevision = 0;
    if (positions.isEmpty())
        return;
    const QVariantMap first = positions.first().toMap();
    ends.first = {first.value(kRefType).toString(), first.value(kRefUid).toString()};
    const ITDiagram::Position p = toPosition(positions.first());
    ends.object.x = p.x;
    ends.object.y = p.y;
    ends.object.z = p.z;
    ends.object.type = ends.first.type;
    ends.object.uid = ends.first.uid;
    // Tests for keys, not values: x and y suffice without z, and a reference with empty texts
    // counts. hasObjectPosition repeats this test for other threads, so the two must change
    // together.
    ends.hasObject = (first.contains(kX) && first.contains(kY)) || (first.contains(kRefUid) && first.contains(kRefType));
    // With a single entry the last end stays empty instead of repeating the first. Five entries
    // give three vertices, from indexes 1 to 3.
    if (positions.size() >= 2) {
        const QVariantMap last = positions.last().toMap();
        ends.last = {last.value(kRefType).toString(), last.value(kRefUid).toString()};
        ends.vertices.reserve(positions.size() - 2);
        for (int i = 1; i < positions.size() - 1; ++i)
            ends.vertices.append(toPosition(positions.at(i)));
    }
}

bool ITDiagramItem::hasObjectPosition() const
{
    if (const Ends *kept = keptEnds())
        return kept->hasObject;
    const QVariantList positions = getPositions();
    if (positions.isEmpty())
        return false;
    const QVariantMap first = positions.first().toMap();
    if (first.contains(kX) && first.contains(kY))
        return true;
    return first.contains(kRefUid) && first.contains(kRefType);
}

ITDiagram::ObjectPosition ITDiagramItem::getObjectPosition() const
{
    if (const Ends *kept = keptEnds())
        return kept->object;
    ITDiagram::ObjectPosition result;
    const QVariantList positions = getPositions();
    if (positions.isEmpty())
        return result;
    const ITDiagram::Position p = toPosition(positions.first());
    const QVariantMap first = positions.first().toMap();
    result.x = p.x;
    result.y = p.y;
    result.z = p.z;
    result.type = first.value(kRefType).toString();
    result.uid = first.value(kRefUid).toString();
    return result;
}

// Replaces the whole first entry, a reference included, and leaves later entries alone. For a
// cable that entry is link point 1.
void ITDiagramItem::setObjectPosition(int x, int y, int z)
{
    if (!acceptCoordinates(QStringLiteral("ITDiagramItem::setObjectPosition"), {double(x), double(y), double(z)}))
        return;
    QVariantList positions = getPositions();
    if (positions.isEmpty())
        positions.append(positionEntry(x, y, z));
    else
        positions[0] = positionEntry(x, y, z);
    setPositions(positions);
}

void ITDiagramItem::setObjectPosition(const QString &type, const QString &uid)
{
    QVariantList positions = getPositions();
    if (positions.isEmpty())
        positions.append(referenceEntry(type, uid));
    else
        positions[0] = referenceEntry(type, uid);
    setPositions(positions);
}

// A non-empty uid wins and the coordinates are then not stored; a type without a uid is ignored in
// favour of the coordinates.
void ITDiagramItem::setObjectPosition(const ITDiagram::ObjectPosition &position)
{
    if (!position.uid.isEmpty())
        setObjectPosition(position.type, position.uid);
    else
        setObjectPosition(position.x, position.y, position.z);
}

// Changes one key and keeps the rest of the first entry. The value is stored as a double and
// becomes whole millimetres only when read. On an empty list setObjectX(1500) leaves [{"x":
// 1500}], which hasObjectPosition does not accept until y is set too.
void ITDiagramItem::setObjectCoord(const QString &key, double value)
{
    if (!acceptCoordinates(QStringLiteral("ITDiagramItem::setObjectCoord"), {value}))
        return;
    QVariantList positions = getPositions();
    if (positions.isEmpty()) {
        positions.append(QVariantMap{{key, value}});
    } else {
        QVariantMap first = positions.first().toMap();
        first.insert(key, value);
        positions[0] = first;
    }
    setPositions(positions);
}

void ITDiagramItem::setObjectX(double x) { setObjectCoord(kX, x); }
void ITDiagramItem::setObjectY(double y) { setObjectCoord(kY, y); }
void ITDiagramItem::setObjectZ(double z) { setObjectCoord(kZ, z); }

// Reads the list anew on every thread; fewer than three entries mean no bends.
QList<ITDiagram::Position> ITDiagramItem::getLinkVertices() const
{
    QList<ITDiagram::Position> vertices;
    const QVariantList positions = getPositions();
    for (int i = 1; i < positions.size() - 1; ++i)
        vertices.append(toPosition(positions.at(i)));
    return vertices;
}

void ITDiagramItem::setLinkVertices(const QList<ITDiagram::Position> &vertices)
{
    // All vertices are checked before anything is built, so one refused coordinate leaves the old
    // route whole.
    for (const ITDiagram::Position &v : vertices) {
        if (!acceptCoordinates(QStringLiteral("ITDiagramItem::setLinkVertices"), {double(v.x), double(v.y), double(v.z)}))
            return;
    }
    const QVariantList old = getPositions();
    QVariantList positions;
    // The first slot is filled even when there is no first end yet; otherwise the first bend would
    // be read as link point 1. With bends a and b, [p1, v, p2] becomes [p1, a, b, p2], and [p1]
    // becomes [p1, a, b, null].
    positions.append(old.isEmpty() ? QVariant() : old.first());
    for (const ITDiagram::Position &v : vertices)
        positions.append(positionEntry(v.x, v.y, v.z));
    // While a cable is drawn its second end may not be chosen yet: keep a null entry.
    positions.append(old.size() >= 2 ? old.last() : QVariant());
    setPositions(positions);
}

ITDiagram::LinkPoint ITDiagramItem::getLinkPoint1() const
{
    if (const Ends *kept = keptEnds())
        return kept->first;
    const QVariantList positions = getPositions();
    if (positions.isEmpty())
        return {};
    const QVariantMap first = positions.first().toMap();
    return {first.value(kRefType).toString(), first.value(kRefUid).toString()};
}

// A lone entry is link point 1, so two are needed before there is a second end. A null placeholder
// left by setLinkVertices reads as an empty type and uid.
ITDiagram::LinkPoint ITDiagramItem::getLinkPoint2() const
{
    if (const Ends *kept = keptEnds())
        return kept->last;
    const QVariantList positions = getPositions();
    if (positions.size() < 2)
        return {};
    const QVariantMap last = positions.last().toMap();
    return {last.value(kRefType).toString(), last.value(kRefUid).toString()};
}

void ITDiagramItem::setLinkPoint1(const ITDiagram::LinkPoint &point)
{
    QVariantList positions = getPositions();
    if (positions.isEmpty())
        positions.append(referenceEntry(point.type, point.uid));
    else
        positions[0] = referenceEntry(point.type, point.uid);
    setPositions(positions);
}

// Relies on the first end being in place: a lone entry gets the point appended behind it. From two
// entries on the last is replaced, which also fills the null placeholder of a cable being drawn.
void ITDiagramItem::setLinkPoint2(const ITDiagram::LinkPoint &point)
{
    QVariantList positions = getPositions();
    if (positions.size() < 2)
        positions.append(referenceEntry(point.type, point.uid));
    else
        positions.last() = referenceEntry(point.type, point.uid);
    setPositions(positions);
}

// Hides the base class's getErrors, which is not virtual: through an IProperties pointer the call
// returns the base's own bits instead. hasErrors, addError and delError also work on those, not on
// the rule bits.
int ITDiagramItem::getErrors() const { return m_ruleErrors; }
void ITDiagramItem::setErrors(int bits) { m_ruleErrors = bits; }
void ITDiagramItem::addErrors(int bits) { m_ruleErrors |= bits; }

QStringList ITDiagramItem::getDisplayErrors() const
{
    // Ordered by RuleError bit, the index being the bit number: 0x104 has bits 2 and 8 and gives
    // the injector-to-anchor text and the last one. A new rule needs its text at the matching
    // index. The context "QObject" must agree with the QObject::tr call that looks the texts up.
    static const char *const texts[] = {
        QT_TRANSLATE_NOOP("QObject", "An anchor cannot have more than 1 connection to a switch or an injector."),
        QT_TRANSLATE_NOOP("QObject", "An anchor cannot have more than 2 connections."),
        QT_TRANSLATE_NOOP("QObject", "An injector cannot have more than 1 connection to an anchor."),
        QT_TRANSLATE_NOOP("QObject", "An injector cannot have more than 1 connection to a switch."),
        QT_TRANSLATE_NOOP("QObject", "An injector cannot connect to another injector."),
        QT_TRANSLATE_NOOP("QObject", "An injector cannot have more than 1 connection to a splitter."),
        QT_TRANSLATE_NOOP("QObject", "An injector cannot have more than 2 connections."),
        QT_TRANSLATE_NOOP("QObject", "A splitter cannot have more than 1 connection to a switch or an injector."),
        QT_TRANSLATE_NOOP("QObject", "A splitter cannot have more than 3 connections."),
    };
    QStringList list;
    for (int bit = 0; bit < int(sizeof(texts) / sizeof(texts[0])); ++bit) {
        if (m_ruleErrors & (1 << bit))
            list.append(QObject::tr(texts[bit]));
    }
    return list;
}

QString ITDiagramItem::GetDefaultType() { return m_defaultType; }
void ITDiagramItem::SetDefaultType(const QString &type) { m_defaultType = type; }
int ITDiagramItem::GetDefaultZ() { return m_defaultHeight; }
void ITDiagramItem::SetDefaultZ(int zMm) { m_defaultHeight = zMm; }
