/*
 * Brings rows of node data into the document's model, matching existing nodes by MAC address and
 * adding a node where none matches. Checking a row also rewrites it: its type ends up as WIN, TO
 * or CP or is taken out, so that the later steps can compare it with a node's type as plain text.
 * A forecast tells whether a row would add, update or leave a node, without changing anything. The
 * import itself gives the base class two callbacks, one that applies a row and one that finishes a
 * row needing the user's answer; they share the state of the row at hand. Counters filled on the
 * way feed the closing summary.
 */
#include "importexport/nodeimport.h"

#include "common/log.h"
#include "common/utils.h"
#include "common/promptservice.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"

#include <QLocale>
#include <QSet>

namespace {

// Keys of a row's values; the MAC key is also the one under which a new node stores its address.
const QString kName = QStringLiteral("name");
const QString kMac = QStringLiteral("mac_address");
const QString kNodeType = QStringLiteral("node_type");

const QString kWin = QStringLiteral("WIN");
const QString kTo = QStringLiteral("TO");
const QString kCp = QStringLiteral("CP");

// The node type of a numeric type code.
QString typeOfCode(qlonglong code)
{
    // Any other number, zero and negative ones included, is CP: 4 gives WIN, 5 gives TO, 3 gives
    // CP.
    switch (code) {
    case 1:
    case 4:
    case 6:
        return kWin;
    case 2:
    case 5:
        return kTo;
    default:
        return kCp;
    }
}

// The node type of a type or of a type's display text ("Tag", "Undef", or "PC" as the English
// catalogue shows "Undef"), upper-cased; empty for anything else.
QString typeOfText(const QString &upper)
{
    if (upper == kWin)
        return kWin;
    if (upper == kTo || upper == QLatin1String("TAG"))
        return kTo;
    if (upper == kCp || upper == QLatin1String("UNDEF") || upper == QLatin1String("PC"))
        return kCp;
    return QString();
}

// Label and number go in with one arg() call, so a place marker inside the label would stay text.
QString countRow(const QString &label, int count)
{
    return QStringLiteral("      <tr><td style=\"padding-left:2em;\">%1: </td><td>%2</td></tr>")
            .arg(label, QLocale().toString(count));
}

} // namespace

// The column names go to the checks for use with their errors; the three bracketed texts end a
// row's debug line.
NodeImport::NodeImport(QObject *parent, const QString &fileName, QList<QHash<QString, QVariant>> rows)
    : ImportThread(parent, fileName, std::move(rows))
    , m_nameColumn(tr("Name"))
    , m_macColumn(tr("MAC"))
    , m_addedText(tr("[node added]"))
    , m_skippedText(tr("[node skipped]"))
    , m_updatedText(tr("[node updated]"))
{
}

QString NodeImport::getTitle() const
{
    return tr("Importing Nodes");
}

QString NodeImport::getLabel(bool plural) const
{
    return plural ? tr("Nodes") : tr("Node");
}

// %Ln picks the plural form by count and writes the number in the locale's format.
QString NodeImport::countOf(int count) const
{
    return tr("%Ln nodes", nullptr, count);
}

// Collects the errors of all three checks instead of stopping at the first, and changes the row in
// place: the type is normalized and a missing MAC becomes an empty one.
QList<ImportThread::Error> NodeImport::checkItem(int line, Row &row, const QHash<QString, int> &macCounts) const
{
    QList<Error> errors = checkNameValue(line, row, kName, m_nameColumn, false);
    errors += reinitType(line, row);
    // A line too short to reach the MAC column has no MAC at all: it is as empty as a blank
    // cell, and a node is never made without one.
    if (!row.contains(kMac))
        row.insert(kMac, QString());
    errors += checkMacValue(line, row, kMac, m_macColumn, macCounts, true);
    return errors;
}

// Afterwards the row holds WIN, TO or CP, or no type at all, or else an error was returned and the
// text is as it was. So " 2 " and "tag" both become TO.
QList<ImportThread::Error> NodeImport::reinitType(int line, Row &row) const
{
    QList<Error> errors;
    if (!row.contains(kNodeType))
        return errors;
    const QString text = row.value(kNodeType).toString();
    const QString trimmed = text.trimmed();
    bool number = false;
    // A number too large for qlonglong, or one such as "0x1", does not convert; it goes on as text
    // and is reported as unknown.
    const qlonglong code = trimmed.toLongLong(&number, 10);
    if (number) {
        row.insert(kNodeType, typeOfCode(code));
        return errors;
    }
    if (trimmed.isEmpty()) {
        // A blank cell then reads like a missing column: the type comes back as an empty string,
        // which later means "keep the node's type, or use the default".
        row.remove(kNodeType);
        return errors;
    }
    // The result is compared with the untrimmed text, so " WIN" and "win" are rewritten and "WIN"
    // is left alone.
    const QString type = typeOfText(trimmed.toUpper());
    if (type.isEmpty())
        errors.append({line, tr("Type"), text, tr("Unknown type, allowed values are: WIN, TO, CP")});
    else if (type != text)
        row.insert(kNodeType, type);
    return errors;
}

// Mirrors what setName() and handleType() do to a node; a change to their rules has to be made
// here too, or the forecast and the import disagree.
ImportThread::Outcome NodeImport::forecastRow(int at, const Row &row)
{
    NodesModel *model = documentModel();
    const DataNode *node =
            model ? model->findFirstNodeByFullMac(rowFullMac(at, row.value(kMac).toString())) : nullptr;
    if (!node)
        return Outcome::Adds;
    const QString name = row.value(kName).toString();
    const QString type = row.value(kNodeType).toString();
    const QString oldType = node->getType();
    // An empty name or type counts as a change even when the row gives none, because the import
    // fills them with the MAC and the default type.
    const bool changes = node->getName().isEmpty() || oldType.isEmpty() || (!name.isEmpty() && renames(node, name))
                         || (!type.isEmpty() && type != oldType);
    return changes ? Outcome::Updates : Outcome::Leaves;
}

bool NodeImport::addsNode(int, const Row &, Outcome outcome) const
{
    return outcome == Outcome::Adds;
}

// A different name is still no rename when the unique name the model makes of it for this node is
// the one the node already has. Without this, importing the same file again would count such a
// node as updated each time.
bool NodeImport::renames(const DataNode *node, const QString &name) const
{
    const QString oldName = node->getName();
    if (name == oldName)
        return false;
    // With no model to ask, a different name counts as a rename.
    NodesModel *model = m_model ? m_model : documentModel();
    return !model || model->uniqueNodeName(node, name) != oldName;
}

void NodeImport::run()
{
    // The nodes a row has claimed or added: a row finds the first other node of its MAC in
    // the 16-character form, whichever spelling either has, from the model's own index.
    QSet<const DataNode *> claimed;
    // With two nodes of one MAC and three rows for it, the first two rows take a node each and the
    // third gets null, so it adds a node.
    const auto claimFirst = [&](const QString &fullMac) -> DataNode * {
        DataNode *node = m_model->findFirstNodeByFullMac(fullMac, claimed);
        if (node)
            claimed.insert(node);
        return node;
    };
    // The row at hand, kept from its visit to the model's thread for the question about a node
    // whose type would take it from the anchor or trackable that holds it. Its debug line is
    // written only while debug entries reach the log, and only then built.
    QString mac;
    bool describe = false;
    QString logLine;
    DataNode *node = nullptr;
    bool isNew = false;
    QString typeChanges;
    bool typeChanged = false;
    QString oldName;
    QString newName;
    // Needs the type settled first, since it reads typeChanged and typeChanges, and has to run on
    // the model's thread.
    const auto nameAndStore = [&](const Row &row) {
        QString nameChange;
        // setName() stands first because || stops at a true left side: the other way round, a
        // changed type would keep the name from being set.
        const bool changed = setName(node, row, mac, describe ? &nameChange : nullptr) || typeChanged;
        const QString *outcome = &m_updatedText;
        if (isNew) {
            m_model->insertNode(node, true);
            ++m_added;
            outcome = &m_addedText;
        } else if (!changed) {
            outcome = &m_skippedText;
        } else {
            m_model->updateNode(node);
            ++m_updated;
        }
        if (describe)
            logLine += nameChange + typeChanges + *outcome;
        // This is the name after setName(), not the one before the import: m_renamed lists only
        // the names that checkNodeName() had to alter.
        oldName = node->getName();
        m_model->checkNodeName(node);
        newName = node->getName();
        if (newName != oldName)
            m_renamed.append({oldName, newName});
    };
    // Uses only the kept strings, not the node, so askRow can call it outside the model's thread.
    const auto logRow = [&] {
        if (!describe)
            return;
        Log::debug(logLine);
        if (newName != oldName)
            Log::debug(QStringLiteral("Node name changed from %1 to %2").arg(oldName, newName));
    };
    const auto applyRow = [&](int at) {
        const Row &row = m_rows.at(at);
        mac = row.value(kMac).toString().toUpper();
        // Read once a row, so that the line is built and written under the same setting.
        describe = Log::isDebug();
        logLine = describe ? QStringLiteral("%1. %2 ").arg(at + 1).arg(mac) : QString();
        isNew = false;
        typeChanges.clear();
        typeChanged = false;
        node = claimFirst(fullMacAddress(mac));
        if (!node) {
            // The node would find no node id: the import stops before the row.
            if (!nodeIdLeftFor(at))
                return RowEnd::Stop;
            node = new DataNode();
            node->insert(kMac, mac);
            isNew = true;
            // Claimed as well, so that a later row with the same MAC does not overwrite the node
            // just added.
            claimed.insert(node);
        }
        const QString oldType = node->getType();
        const QString newType = row.value(kNodeType).toString();
        // Left before anything in the node is changed; askRow then goes on with the same node, mac
        // and logLine, so it has to follow before another row is applied.
        if (!oldType.isEmpty() && !newType.isEmpty() && newType != oldType && node->parent())
            return RowEnd::Ask;
        // The result can be ignored: rows that would raise the question have left above, and
        // without it handleType() returns true.
        handleType(at + 1, node, row, kCp, describe ? &typeChanges : nullptr, typeChanged);
        nameAndStore(row);
        logRow();
        return RowEnd::Done;
    };
    // The type first: when the user breaks off at its question, the node keeps its name too,
    // so no change is left in a node that the model was not told about.
    const auto askRow = [&](int at) {
        const Row &row = m_rows.at(at);
        if (!handleType(at + 1, node, row, kCp, describe ? &typeChanges : nullptr, typeChanged)) {
            if (isNew)
                delete node;
            requestBreak();
            return false;
        }
        onModelThread(m_model, [&] { nameAndStore(row); });
        logRow();
        return true;
    };
    runRows(nullptr, applyRow, askRow);
}

// Returns whether the name was set. A nameless node takes the row's name or, failing that, the
// upper-cased MAC; a node with a name keeps it when the row's is empty.
bool NodeImport::setName(DataNode *node, const Row &row, const QString &mac, QString *change)
{
    const QString oldName = node->getName();
    const QString newName = row.value(kName).toString();
    if (oldName.isEmpty()) {
        const QString name = newName.isEmpty() ? mac : newName;
        node->setName(name);
        if (change)
            *change = QStringLiteral("Name: %1, ").arg(name);
        return true;
    }
    if (newName.isEmpty() || !renames(node, newName))
        return false;
    node->setName(newName);
    if (change)
        *change = QStringLiteral("Name: %1 -> %2, ").arg(oldName, newName);
    return true;
}

// Works in up to three steps: a visit to the model's thread that makes the changes needing no
// question, the question outside that visit, and a second visit that carries out the answer.
// Returns false only when the user breaks off, with the node untouched. An empty type in the row
// never clears the node's type.
bool NodeImport::handleType(int line, DataNode *node, const Row &row, const QString &defaultType, QString *changes,
                            bool &changed)
{
    changed = false;
    if (changes)
        changes->clear();
    // What a row did to the association, after its type change, described only when changes
    // is given.
    const auto note = [&](QLatin1String text) {
        changed = true;
        if (changes)
            *changes += text;
    };
    const QString newType = row.value(kNodeType).toString();
    QString oldType;
    IProperties *holder = nullptr;
    // Old type and holder are read in the same visit that makes the simple change, so the test
    // below judges the state that change was based on.
    onModelThread(m_model, [&] {
        oldType = node->getType();
        holder = node->parent();
        if (oldType.isEmpty()) {
            const QString type = newType.isEmpty() ? defaultType : newType;
            node->setType(type);
            changed = true;
            if (changes)
                *changes = QStringLiteral("Type: %1, ").arg(type);
        } else if (!newType.isEmpty() && newType != oldType && !holder) {
            changeType(node, newType, changes);
            changed = true;
        }
    });
    // The same condition as applyRow's for asking, turned round: only a different type on a held
    // node goes on to the question.
    if (oldType.isEmpty() || newType.isEmpty() || newType == oldType || !holder)
        return true;

    switch (askAssociation(line, row)) {
    case AnswerBreak:
        return false;
    // The node keeps its type, yet note() marks the row as changed, so it is counted as updated.
    case AnswerKeep:
        note(QLatin1String("[association skipped]"));
        return true;
    case AnswerTake:
        onModelThread(m_model, [&] {
            // Counted by what held the node, which the type says for consistent data.
            if (dynamic_cast<Anchor *>(holder))
                ++m_anchorsClosed;
            else if (dynamic_cast<TrackableObject *>(holder))
                ++m_trackablesClosed;
            // Comes after the casts above, which look at the holder while it still holds the node.
            m_model->deleteAssociation(node);
            changeType(node, newType, changes);
            note(QLatin1String("[association closed]"));
        });
        return true;
    case AnswerTakeAndDelete:
        if (oldType != kWin && oldType != kTo)
            return true;
        onModelThread(m_model, [&] {
            if (auto *anchor = dynamic_cast<Anchor *>(holder)) {
                m_model->removeAnchor(anchor, true);
                ++m_anchorsDeleted;
                // A deleted holder also counts as a closed association: one anchor closed and
                // another deleted show as 2 closed, 1 deleted.
                ++m_anchorsClosed;
                changeType(node, newType, changes);
                note(QLatin1String("[association closed][anchor deleted]"));
            } else if (auto *trackable = dynamic_cast<TrackableObject *>(holder)) {
                m_model->removeTrack(trackable, true);
                ++m_trackablesDeleted;
                ++m_trackablesClosed;
                changeType(node, newType, changes);
                note(QLatin1String("[association closed][trackable deleted]"));
            }
        });
        return true;
    default:
        return true;
    }
}

// Assigns the description instead of appending to it, so it has to come before note(), and builds
// it before setType() while the old type can still be read.
void NodeImport::changeType(DataNode *node, const QString &type, QString *change)
{
    if (change)
        *change = QStringLiteral("Type: %1 -> %2, ").arg(node->getType(), type);
    node->setType(type);
}

void NodeImport::showStatistic(QWidget *parent) const
{
    QString text;
    text += QStringLiteral("<html>");
    text += QStringLiteral("  <body>");
    // The name is escaped because the message is shown as rich text, where "<" or "&" in it would
    // be read as markup.
    text += QStringLiteral("    <p>%1:&ensp;<i>%2</i>:</p>").arg(tr("Imported data from"), m_fileName.toHtmlEscaped());
    text += QStringLiteral("    <table>");
    text += QStringLiteral("      <tr><td>%1:</td></tr>").arg(getLabel(true));
    text += countRow(tr("Added"), m_added);
    text += countRow(tr("Updated"), m_updated);
    text += QStringLiteral("      <tr><td>%1</td></tr>").arg(tr("Anchors:"));
    text += countRow(tr("Deleted"), m_anchorsDeleted);
    text += countRow(tr("Closed Associations"), m_anchorsClosed);
    text += QStringLiteral("      <tr><td>%1</td></tr>").arg(tr("Trackables:"));
    text += countRow(tr("Deleted"), m_trackablesDeleted);
    text += countRow(tr("Closed Associations"), m_trackablesClosed);
    text += QStringLiteral("    </table>");
    text += renamedSummary();
    text += stoppedSummary();
    text += QStringLiteral("    <p>%1</p>").arg(tr("More detailed information in the log."));
    text += QStringLiteral("    <p><b><i>%1</i></b></p>")
                    .arg(tr("Reminder: To finalize your import, please save the project to the server. "
                            "Use \"File -> Save to Server\" from the main menu."));
    text += QStringLiteral("  </body>");
    text += QStringLiteral("</html>");
    PromptService::getInstance()->message(QMessageBox::Information, parent, getTitle(), text, QMessageBox::Ok,
                                          QMessageBox::NoButton, Qt::RichText);
}
