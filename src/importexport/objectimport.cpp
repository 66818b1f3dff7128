/*
 * Applies a file's rows to the objects of one kind, matched by name, and ties each object to the
 * radio node of the row's MAC. Preparation files the existing objects in a claim index, and the
 * forecast claims from it and tries the rows on copies. The run takes that index over or builds a
 * new one, then claims in the same row order, so both passes pair rows with objects alike. A row
 * whose node already has another holder is split: its fields are applied first, the question
 * follows, and the locals of the run carry the row's state between the two steps.
 */
#include "importexport/objectimport.h"

#include "common/log.h"
#include "common/utils.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/iproperties.h"
#include "document/nameindex.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"

namespace {

const QString kName = QStringLiteral("name");
const QString kMac = QStringLiteral("mac_address");
const QString kType = QStringLiteral("type");

// Two numbers compare by value; otherwise the row's value is read as the stored value's type,
// so the text 1200 equals a stored 1200.
bool sameValue(const QVariant &stored, const QVariant &fromRow)
{
    // This comes before the conversion below: a row's 2.4 against a stored integer 2 would convert
    // to 2 there and pass as equal.
    if (isNumericVariant(stored) && isNumericVariant(fromRow))
        return stored.toDouble() == fromRow.toDouble();
    if (stored.userType() == fromRow.userType())
        return stored == fromRow;
    QVariant converted = fromRow;
    // A value that cannot be read as the stored type, such as "abc" against an integer, counts as
    // different.
    if (!converted.convert(stored.userType()))
        return false;
    return converted == stored;
}

} // namespace

ObjectImport::ObjectImport(QObject *parent, const QString &fileName, QList<QHash<QString, QVariant>> rows)
    : ImportThread(parent, fileName, std::move(rows))
    , m_nameColumn(tr("Name"))
    , m_typeColumn(tr("Type"))
    , m_macColumn(tr("MAC"))
    , m_openedNote(tr("[association opened] (item had no assaciation)"))
{
}

// Every check runs even when an earlier one found errors, so a row reports all its problems at
// once.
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
    QSet<QString> elsewhere;
    // The names are copied while on the model's thread. Filing afterwards needs only these copies
    // and the pointers, so it reads no object outside that thread.
    onModelThread(documentModel(), [&] {
        m_filedObjects = existingObjects();
        m_filedNames.clear();
        m_filedNames.reserve(m_filedObjects.size());
        for (IProperties *object : qAsConst(m_filedObjects))
            m_filedNames.append(object->value(kName).toString());
        elsewhere = namesElsewhere();
    });
    // Each under the name read above.
    m_filed.file(m_filedObjects, m_filedNames, elsewhere);
    // The index must be complete before this call, because forecastRow claims from it.
    return ImportThread::prepare(toAdd, toUpdate);
}

void ObjectImport::takeIndex(Claims &claims)
{
    const QList<IProperties *> objects = existingObjects();
    // This compares the pointers and their order. When it holds, the lists have equal length, so
    // the name lookup in the loop stays in range.
    bool same = objects == m_filedObjects;
    for (int at = 0; same && at < objects.size(); ++at)
        same = objects.at(at)->value(kName).toString() == m_filedNames.at(at);
    if (same) {
        // The forecast claimed them once already.
        std::swap(claims, m_filed);
        // The forecast marked objects as claimed. Without the restart the run would find them
        // taken and add duplicates.
        claims.restart();
    } else {
        QStringList names;
        names.reserve(objects.size());
        for (IProperties *object : objects)
            names.append(object->value(kName).toString());
        claims.file(objects, names, namesElsewhere());
    }
    // Taken once: a second run files the objects anew.
    m_filed.clear();
    m_filedObjects.clear();
    m_filedNames.clear();
}

QSet<QString> ObjectImport::namesElsewhere() const
{
    return {};
}

ImportThread::Outcome ObjectImport::forecastRow(int, const Row &row)
{
    IProperties *object = m_filed.claim(row.value(kName).toString());
    if (!object)
        return Outcome::Adds;
    // The copy is a plain IProperties, whatever the kind of the object, so the model's object
    // stays untouched. An applyFields that casts to the concrete kind would get null here.
    IProperties copy(*object);
    return applyFields(&copy, row, nullptr) ? Outcome::Updates : Outcome::Leaves;
}

// The MAC alone decides, not the row's outcome. The test has to agree with settleAssociation,
// which likewise creates a node when none is found or the one found is flagged deleted.
bool ObjectImport::addsNode(int, const Row &row, Outcome) const
{
    const QString mac = getRowMac(row);
    if (mac.isEmpty())
        return false;
    const DataNode *node = findNodeByAnyMac(importModel(), mac);
    return !node || node->isDeleted();
}

void ObjectImport::Claims::file(const QList<IProperties *> &objects, const QStringList &names,
                               const QSet<QString> &elsewhere)
{
    clear();
    m_elsewhere = elsewhere;
    m_groups.reserve(objects.size());
    for (int at = 0; at < objects.size(); ++at) {
        IProperties *object = objects.at(at);
        const QString &name = names.at(at);
        m_groups[name].named.append(object);
        QString base;
        // A numbered name is filed twice: "Hall (2)" stands in its own group and as number 2 in
        // the group of Hall. A row can reach it by either name, and m_claimed keeps it from being
        // given out twice.
        if (const int number = NameIndex::counterOf(name, &base))
            m_groups[base].numbered[number].append(object);
    }
}

// The pointer goes into the hash itself, so it is only good until groups are added or cleared;
// claim does neither while using it.
ObjectImport::Claims::Group *ObjectImport::Claims::groupOf(const QString &name)
{
    const auto found = m_groups.find(name);
    return found == m_groups.end() ? nullptr : &found.value();
}

IProperties *ObjectImport::Claims::claim(const QString &name)
{
    Group *group = groupOf(name);
    // Neither the name nor a numbered form of it was filed, so there is nothing for later rows of
    // that name to meet and no need to note it as seen.
    if (!group)
        return nullptr;
    // With only "Hall (2)" filed, a first row named Hall gets null and adds an object; a second
    // row named Hall then claims "Hall (2)".
    if (group->named.isEmpty() && !group->seen && !m_elsewhere.contains(name)) {
        // The name is free: the row's new object keeps it, and only the rows after it meet
        // the numbered ones.
        group->seen = true;
        return nullptr;
    }
    group->seen = true;
    // The order depends only on the filed objects, so it is built once and kept by restart, which
    // just sets next back to 0.
    if (group->order.isEmpty() && group->next == 0) {
        group->order.reserve(group->named.size() + group->numbered.size());
        if (!group->named.isEmpty())
            group->order.append(group->named.first());
        // The map runs by ascending number, so "Hall (2)" comes before "Hall (10)".
        for (const QVector<IProperties *> &numbered : qAsConst(group->numbered))
            group->order += numbered;
        if (group->named.size() > 1)
            group->order += group->named.mid(1);
    }
    // Objects already claimed through another group are passed over. With Hall, "Hall (2)" and
    // "Hall (3)" filed, rows named "Hall (2)", Hall, Hall claim "Hall (2)", Hall and "Hall (3)";
    // one more Hall gets null.
    while (group->next < group->order.size()) {
        IProperties *object = group->order.at(group->next++);
        if (!m_claimed.contains(object)) {
            m_claimed.insert(object);
            return object;
        }
    }
    return nullptr;
}

void ObjectImport::Claims::retire(IProperties *object)
{
    // The object stays in its groups, but claim skips it by comparing pointers and does not read
    // the object.
    m_claimed.insert(object);
}

void ObjectImport::Claims::restart()
{
    m_claimed.clear();
    for (Group &group : m_groups) {
        group.next = 0;
        group.seen = false;
    }
}

void ObjectImport::Claims::clear()
{
    m_groups.clear();
    m_elsewhere.clear();
    m_claimed.clear();
}

NodesModel *ObjectImport::importModel() const
{
    return m_model ? m_model : documentModel();
}

void ObjectImport::run()
{
    Claims index;
    const auto indexObjects = [&] { takeIndex(index); };
    // The row at hand, kept from its visit to the model's thread for the question about a node
    // that another object holds. Its debug line is written only while debug entries reach the
    // log, and only then described.
    QString name;
    bool describe = false;
    QString logLine;
    IProperties *object = nullptr;
    HeldNode held;
    // The name the object had before the model made it unique: the row's for a new object.
    QString givenName;
    const auto logRow = [&](const QString &uniqueName) {
        // Renames are recorded whether or not debug lines are written.
        if (uniqueName != givenName)
            m_renamed.append({givenName, uniqueName});
        if (!describe)
            return;
        Log::debug(logLine);
        if (uniqueName != givenName)
            Log::debug(QStringLiteral("%1 %2 to %3").arg(m_texts.nameChanged, givenName, uniqueName));
    };
    const auto applyRow = [&](int at) {
        const Row &row = m_rows.at(at);
        name = row.value(kName).toString();
        // Read once per row and kept, so that both halves of a row agree on whether logLine is
        // being built.
        describe = Log::isDebug();
        logLine = describe ? QStringLiteral("%1. %2 ").arg(at + 1).arg(name) : QString();
        held = HeldNode();
        object = index.claim(name);
        const bool isNew = !object;
        // The row's radio node would find no node id: the import stops before the row.
        if (addsNode(at, row, isNew ? Outcome::Adds : Outcome::Updates) && !nodeIdLeftFor(at))
            return RowEnd::Stop;
        if (isNew)
            object = newObject(name);
        // Taken from the object, not from the row: a row named Hall that claimed "Hall (2)"
        // records no rename if the object keeps that name, while a new Hall that becomes "Hall
        // (3)" does.
        givenName = object->value(kName).toString();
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
        // The fields are already applied here. The object, held and logLine stay set for askRow,
        // which finishes the same row.
        if (!settleAssociation(object, row, describe ? &logLine : nullptr, held))
            return RowEnd::Ask;
        makeNameUnique(object);
        logRow(object->value(kName).toString());
        return RowEnd::Done;
    };
    const auto askRow = [&](int at) {
        IProperties *deleted = nullptr;
        if (!answerAssociation(at + 1, object, m_rows.at(at), describe ? &logLine : nullptr, held, deleted)) {
            requestBreak();
            return false;
        }
        QString uniqueName;
        // Retiring, renaming and reading the name all happen in one visit to the model's thread;
        // logRow then works on the copied name alone.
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
    // An invalid value means the row has no such field, whereas an empty text that is present is
    // still a value and can replace the old one.
    if (fromRow.isValid()) {
        if (old.isValid() && sameValue(old, fromRow))
            return false;
        stored = fromRow;
    } else {
        if (old.isValid())
            return false;
        // Filling in a default counts as a change, so an object that lacks the field is updated
        // even when the row says nothing about it.
        stored = defaultValue;
    }
    object->insert(key, stored);
    if (!changes)
        return true;
    // The value the object had, then the one it takes.
    const QString oldText = old.toString();
    // Both forms end in a comma so that several fields can follow each other, as in " Height: 2 ->
    // 3, Width: 5,". An old value that reads as empty text takes the short form.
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
    // A row without a MAC leaves any association the object has in place.
    if (mac.isEmpty()) {
        if (logLine)
            *logLine += QStringLiteral("[association skipped] (mac is empty)");
        return true;
    }

    // Read before any association is made, since it must name the node the object had until now.
    // It serves to count that association as closed.
    held.previous = anchor ? anchor->getChildNode() : (trackable ? trackable->getChildNode() : nullptr);
    // Either spelling of a node's MAC finds it: one radio is never recorded twice.
    DataNode *node = findNodeByAnyMac(m_model, mac);
    // The new node takes the MAC as its name and its type from the object: "WIN" for an anchor,
    // otherwise "TO".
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
    // Another object holds the node, so nothing is associated yet. All of held is filled by now,
    // as answerAssociation relies on it.
    if (held.owner)
        return false;
    // Moving an object from its own node to a free one counts as one association closed and one
    // opened.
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
                                     const HeldNode &held, IProperties *&deleted)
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
    // Only the association is skipped: the row's field changes, or its new object, remain.
    case AnswerKeep:
        if (logLine)
            *logLine += QStringLiteral(" [association skipped] (user choice: keep old item)");
        break;
    case AnswerTake:
        onModelThread(m_model, [&] {
            // The node is taken from its holder first, then given to the object. If the object had
            // a node of its own, two associations count as closed, the holder's and its own,
            // against one opened.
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
            // Handed back so that the caller can retire the object from the index; otherwise a
            // later row with its name could claim it.
            deleted = owner;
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

void ObjectImport::removeFromIndex(Claims &claims, IProperties *deleted) const
{
    // Null for the answers that delete nothing.
    if (deleted)
        claims.retire(deleted);
}

QString ObjectImport::getRowMac(const Row &row) const
{
    // Upper case for both addsNode and settleAssociation, so they look up the same text and a new
    // node is stored that way. A row without a MAC gives an empty text.
    return row.value(kMac).toString().toUpper();
}

