#include "importexport/objectimport.h"

#include "common/log.h"
#include "common/utils.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/iproperties.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"

namespace {

const QString kName = QStringLiteral("name");
const QString kUid = QStringLiteral("uid");
const QString kMac = QStringLiteral("mac_address");
const QString kType = QStringLiteral("type");

// Two numbers compare by value; otherwise the row's value is read as the stored value's type,
// so the text 1200 equals a stored 1200.
bool sameValue(const QVariant &stored, const QVariant &fromRow)
{
    if (isNumericVariant(stored) && isNumericVariant(fromRow))
        return stored.toDouble() == fromRow.toDouble();
    if (stored.userType() == fromRow.userType())
        return stored == fromRow;
    QVariant converted = fromRow;
    if (!converted.convert(stored.userType()))
        return false;
    return converted == stored;
}

} // namespace

ObjectImport::ObjectImport(QObject *parent, const QString &fileName, const QList<QHash<QString, QVariant>> &rows)
    : ImportThread(parent, fileName, rows)
    , m_nameColumn(tr("Name"))
    , m_typeColumn(tr("Type"))
    , m_macColumn(tr("MAC"))
    , m_openedNote(tr("[association opened] (item had no assaciation)"))
{
}

QList<ImportThread::Error> ObjectImport::checkItem(int line, Row &row, const QHash<QString, int> &macCounts) const
{
    QList<Error> errors = checkNameValue(line, row, kName, m_nameColumn, true);
    errors += checkChoiceValue(line, row, kType, m_typeColumn, m_types);
    errors += checkFields(line, row);
    errors += checkMacValue(line, row, kMac, m_macColumn, macCounts, false);
    return errors;
}

int ObjectImport::prepare(int &toAdd, int &toUpdate)
{
    m_filed.clear();
    onModelThread(documentModel(), [this] {
        m_filedObjects = existingObjects();
        m_filedNames.clear();
        m_filedNames.reserve(m_filedObjects.size());
        for (IProperties *object : qAsConst(m_filedObjects))
            m_filedNames.append(object->value(kName).toString());
    });
    // Each under the name read above.
    fileItems(m_filed, m_filedObjects, [this](int at) { return m_filedNames.at(at); });
    return ImportThread::prepare(toAdd, toUpdate);
}

int ObjectImport::countTargets(const QString &name) const
{
    return m_filed.count(name);
}

ObjectImport::ObjectsByName ObjectImport::takeIndex()
{
    const QList<IProperties *> objects = existingObjects();
    bool same = objects == m_filedObjects;
    for (int at = 0; same && at < objects.size(); ++at)
        same = objects.at(at)->value(kName).toString() == m_filedNames.at(at);
    ObjectsByName index;
    if (same) {
        index.swap(m_filed);
    } else {
        fileItems(index, objects, [&objects](int at) { return objects.at(at)->value(kName).toString(); });
    }
    // Taken once: a second run files the objects anew.
    m_filed.clear();
    m_filedObjects.clear();
    m_filedNames.clear();
    return index;
}

QString ObjectImport::getTargetKey(int, const Row &row) const
{
    return row.value(kName).toString();
}

bool ObjectImport::changesTarget(int at, const Row &row, int claim) const
{
    const QString name = getTargetKey(at, row);
    // The objects of a name follow each other in the model's order.
    auto found = m_filed.constFind(name);
    for (; claim > 0 && found != m_filed.cend() && found.key() == name; --claim)
        ++found;
    if (found == m_filed.cend() || found.key() != name)
        return true;
    IProperties copy(*found.value());
    return applyFields(&copy, row, nullptr);
}

NodesModel *ObjectImport::importModel() const
{
    return m_model ? m_model : documentModel();
}

void ObjectImport::run()
{
    ObjectsByName index;
    const auto indexObjects = [&] { index = takeIndex(); };
    // The row at hand, kept from its visit to the model's thread for the question about a node
    // that another object holds. Its debug line is written only while debug entries reach the
    // log, and only then described.
    QString name;
    bool describe = false;
    QString logLine;
    IProperties *object = nullptr;
    HeldNode held;
    const auto logRow = [&](const QString &uniqueName) {
        if (uniqueName != name)
            m_renamed.append({name, uniqueName});
        if (!describe)
            return;
        Log::debug(logLine);
        if (uniqueName != name)
            Log::debug(QStringLiteral("%1 %2 to %3").arg(m_texts.nameChanged, name, uniqueName));
    };
    const auto applyRow = [&](int at) {
        const Row &row = m_rows.at(at);
        name = row.value(kName).toString();
        describe = Log::isDebug();
        logLine = describe ? QStringLiteral("%1. %2 ").arg(at + 1).arg(name) : QString();
        held = HeldNode();
        object = claimFirst(index, name);
        const bool isNew = !object;
        if (isNew)
            object = newObject(name);
        QString changes;
        const bool changed = applyFields(object, row, describe ? &changes : nullptr);
        const QString *outcome = &m_texts.skipped;
        if (isNew) {
            insertObject(object);
            ++m_added;
            outcome = &m_texts.added;
        } else if (changed) {
            updateObject(object);
            ++m_updated;
            outcome = &m_texts.updated;
        }
        if (describe)
            logLine += *outcome + changes;
        if (isBreakRequested())
            return RowEnd::Stop;
        if (!settleAssociation(object, row, describe ? &logLine : nullptr, held))
            return RowEnd::Ask;
        makeNameUnique(object);
        logRow(object->value(kName).toString());
        return RowEnd::Done;
    };
    const auto askRow = [&](int at) {
        NameUid deleted;
        if (!answerAssociation(at + 1, object, m_rows.at(at), describe ? &logLine : nullptr, held, deleted)) {
            requestBreak();
            return false;
        }
        QString uniqueName;
        onModelThread(m_model, [&] {
            removeFromIndex(index, deleted);
            makeNameUnique(object);
            uniqueName = object->value(kName).toString();
        });
        logRow(uniqueName);
        return true;
    };
    runRows(indexObjects, applyRow, askRow);
}

bool ObjectImport::updateValue(IProperties *object, const Row &row, const QString &key, QString *changes,
                               const QString &label, const QVariant &defaultValue) const
{
    const QVariant old = object->value(key);
    const QVariant fromRow = row.value(key);
    QVariant stored;
    if (fromRow.isValid()) {
        if (old.isValid() && sameValue(old, fromRow))
            return false;
        stored = fromRow;
    } else {
        if (old.isValid())
            return false;
        stored = defaultValue;
    }
    object->insert(key, stored);
    if (!changes)
        return true;
    // The value the object had, then the one it takes.
    const QString oldText = old.toString();
    if (!oldText.isEmpty())
        *changes += QStringLiteral(" %1: %2 -> %3,").arg(label, oldText, stored.toString());
    else
        *changes += QStringLiteral(" %1: %2,").arg(label, stored.toString());
    return true;
}

bool ObjectImport::settleAssociation(IProperties *object, const Row &row, QString *logLine, HeldNode &held)
{
    if (!object) {
        Log::warning(QStringLiteral("associationHandling newObject in null"));
        return true;
    }
    auto *anchor = dynamic_cast<Anchor *>(object);
    auto *trackable = anchor ? nullptr : dynamic_cast<TrackableObject *>(object);
    const QString mac = getRowMac(row);
    if (logLine)
        *logLine += QStringLiteral(" mac = '%1'").arg(mac);
    if (mac.isEmpty()) {
        if (logLine)
            *logLine += QStringLiteral("[association skipped] (mac is empty)");
        return true;
    }

    held.previous = anchor ? anchor->getChildNode() : (trackable ? trackable->getChildNode() : nullptr);
    // Either spelling of a node's MAC finds it: one radio is never recorded twice.
    DataNode *node = findNodeByAnyMac(m_model, mac);
    if (!node || node->isDeleted()) {
        node = new DataNode();
        node->insert(kName, mac);
        node->insert(kMac, mac);
        node->insert(QStringLiteral("node_type"), anchor ? QStringLiteral("WIN") : QStringLiteral("TO"));
        m_model->checkNodeName(node);
        m_model->insertNode(node, true);
        ++m_nodesAdded;
        if (logLine)
            *logLine += QStringLiteral(" [node inserted]");
    }
    held.node = node;
    held.owner = node->parent();
    if (held.owner == object) {
        if (logLine)
            *logLine += QStringLiteral(" [association skipped] (mac is not changed)");
        return true;
    }
    if (held.owner)
        return false;
    if (held.previous)
        ++m_associationsClosed;
    if (anchor)
        m_model->createAssociation(anchor, node);
    else if (trackable)
        m_model->createAssociation(trackable, node);
    ++m_associationsOpened;
    if (logLine)
        *logLine += QLatin1Char(' ') + m_openedNote;
    return true;
}

bool ObjectImport::answerAssociation(int line, IProperties *object, const Row &row, QString *logLine,
                                     const HeldNode &held, NameUid &deleted)
{
    auto *anchor = dynamic_cast<Anchor *>(object);
    auto *trackable = anchor ? nullptr : dynamic_cast<TrackableObject *>(object);
    DataNode *node = held.node;
    IProperties *owner = held.owner;
    auto associate = [&] {
        if (anchor)
            m_model->createAssociation(anchor, node);
        else if (trackable)
            m_model->createAssociation(trackable, node);
    };

    switch (askAssociation(line, row)) {
    case AnswerBreak:
        return false;
    case AnswerKeep:
        if (logLine)
            *logLine += QStringLiteral(" [association skipped] (user choice: keep old item)");
        break;
    case AnswerTake:
        onModelThread(m_model, [&] {
            m_model->deleteAssociation(node);
            if (held.previous)
                ++m_associationsClosed;
            associate();
            ++m_associationsOpened;
            ++m_associationsClosed;
        });
        if (logLine)
            *logLine += QStringLiteral(" [association closed] [association opened] (user choice: move to new item)");
        break;
    case AnswerTakeAndDelete:
        onModelThread(m_model, [&] {
            deleted = getNameUid(owner);
            m_model->deleteAssociation(node);
            if (held.previous)
                ++m_associationsClosed;
            if (auto *ownerAnchor = dynamic_cast<Anchor *>(owner))
                m_model->removeAnchor(ownerAnchor, true);
            else if (auto *ownerTrackable = dynamic_cast<TrackableObject *>(owner))
                m_model->removeTrack(ownerTrackable, true);
            associate();
            ++m_associationsOpened;
            ++m_associationsClosed;
            ++m_deleted;
        });
        if (logLine)
            *logLine += QStringLiteral(
                " [association closed] [association opened] [item deleted] (user choice: delete old item)");
        break;
    default:
        break;
    }
    return true;
}

void ObjectImport::removeFromIndex(ObjectsByName &index, const NameUid &deleted) const
{
    if (deleted.first.isEmpty() || deleted.second.isEmpty())
        return;
    // The objects of a name follow each other in the model's order.
    for (auto found = index.find(deleted.first); found != index.end() && found.key() == deleted.first; ++found) {
        if (found.value()->value(kUid).toString() == deleted.second) {
            index.erase(found);
            return;
        }
    }
}

QString ObjectImport::getRowMac(const Row &row) const
{
    return row.value(kMac).toString().toUpper();
}

ObjectImport::NameUid ObjectImport::getNameUid(const IProperties *object) const
{
    if (!object)
        return {};
    return {object->value(kName).toString(), object->value(kUid).toString()};
}
