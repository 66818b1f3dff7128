/*
 * Shows the parameters of one or more nodes as a tree of current and new values, requests fresh
 * values and sends edited ones. It works on its own copies of the node parameters in m_nodes,
 * while m_states keeps the row and the merged counts per key and m_parameters the merged values on
 * display. An answer changes the copy and the counts at once, and a zero-interval timer then
 * refreshes the rows concerned. updateCurValues() must follow initTree() and initParameters(),
 * since it needs both the rows and the merged values. While a send waits, new requests, sends and
 * refreshes are refused, and closing or deferred deletion is put off until it ends.
 */
#include "params/nodeparamsdialog.h"

#include "ui_nodeparamsdialog.h"

#include "common/log.h"
#include "common/promptservice.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "network/apiparameters.h"
#include "network/paramsloader.h"
#include "params/mergedvalue.h"
#include "params/parameterdelegate.h"
#include "params/paramsconfig.h"
#include "project/projecttokendialog.h"
#include "project/sessionbanner.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QJsonArray>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>

namespace {

enum Column { ColumnParameter = 0, ColumnType = 1, ColumnCurrent = 2, ColumnNew = 3 };

// Rows are built and filled as objects only when the format equals this text, whereas arrays are
// recognised by substring, so a longer format that contains ARRAY still takes the array path
// there.
const QString FormatObject = QStringLiteral("OBJECT");
const QString FormatArray = QStringLiteral("ARRAY");
const QString Requested = QStringLiteral("?");
// Being valid cell data, this text counts as filled: hasEmptyNewValue() does not report it and
// updateNewValues() does not overwrite it.
const QString ReadOnlyText = QStringLiteral("-");
const QColor UncheckedColour(0x33, 0x33, 0x33);

// The whole configuration entry travels with the row in the parameter column's user role. A row
// without one yields an empty map, which itemIsReadOnly() treats as read-only.
QVariantMap entryOf(const QTreeWidgetItem *item)
{
    return item->data(ColumnParameter, Qt::UserRole).toMap();
}

QString jnameOf(const QTreeWidgetItem *item)
{
    return entryOf(item).value(ParamsConfig::EntryJName).toString();
}

QString formatOf(const QTreeWidgetItem *item)
{
    return entryOf(item).value(ParamsConfig::EntryFormat).toString();
}

// Climbs to the row that stands for a whole parameter. Null gives null, so callers may pass the
// tree's current item unchecked and test the result.
QTreeWidgetItem *topLevelOf(QTreeWidgetItem *item)
{
    while (item && item->parent())
        item = item->parent();
    return item;
}

const QTreeWidgetItem *topLevelOf(const QTreeWidgetItem *item)
{
    return topLevelOf(const_cast<QTreeWidgetItem *>(item));
}

// A missing key and a stored null both come back as JSON null. Callers that must tell them apart
// also ask contains().
QJsonValue storedValue(const NodeParameters &parameters, const QString &key)
{
    const auto found = parameters.constFind(key);
    return found == parameters.constEnd() ? QJsonValue(QJsonValue::Null) : NodeParameters::jsonValue(found.value());
}

// Meant for arrays and objects only: any other type would go through toObject() and come out as an
// empty object.
QString jsonText(const QJsonValue &value, QJsonDocument::JsonFormat format)
{
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    QString text = QString::fromUtf8(document.toJson(format));
    // Indented output ends with a newline, which would add an empty last line to the tooltip.
    if (format == QJsonDocument::Indented && text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// A cell's new value as it goes to the node: no value is null, text stays text (also the JSON
// text of an object or array), numbers and booleans keep their type.
QJsonValue cellToJson(const QTreeWidgetItem *item)
{
    return QJsonValue::fromVariant(item->data(ColumnNew, Qt::EditRole));
}

// Runs a fill of the dialog's own with the flag set, so that itemChanged is not taken for an
// edit of the user.
class FillGuard
{
public:
    explicit FillGuard(bool &flag)
        : m_flag(flag)
        , m_previous(flag)
    {
        m_flag = true;
    }
    // Restores the earlier state instead of clearing the flag, because guards nest:
    // updateCurValues() calls itself, and an inner guard that cleared the flag would expose the
    // rest of the outer fill.
    ~FillGuard() { m_flag = m_previous; }

private:
    bool &m_flag;
    bool m_previous;
};

} // namespace

NodeParamsDialog::NodeParamsDialog(QWidget *parent, const QList<DataNode *> &nodes, const QList<QVariant> &entries,
                                   const QStringList &checkedKeys, const QString &key)
    : QDialog(parent)
    , ui(new Ui::NodeParamsDialog)
    , m_entries(entries)
    , m_document(DocumentsManager::Instance()->getCurrentDocument())
{
    // Must be complete before initTree(), which decides each row's visibility and font from this
    // set.
    for (const QString &checked : checkedKeys)
        m_checked.insert(checked);
    ui->setupUi(this);
    SessionBanner::addTo(this);
    // A successful close also deletes the dialog through a deferred delete, which is why
    // closeEvent() and event() both have to hold out during a send.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMinimizeButtonHint);

    m_mergeTimer = new QTimer(this);
    m_mergeTimer->setSingleShot(true);
    // With interval zero the timer fires on a later pass of the event loop, so a burst of answers
    // to one parameter costs a single merge and one row refresh.
    m_mergeTimer->setInterval(0);
    connect(m_mergeTimer, &QTimer::timeout, this, &NodeParamsDialog::updateStaleParameters);
    m_answerTimer = new QTimer(this);
    m_answerTimer->setSingleShot(true);
    m_answerTimer->setInterval(DefaultAnswerWaitMs);
    connect(m_answerTimer, &QTimer::timeout, this, &NodeParamsDialog::reportUnanswered);

    // The timers have to exist by now, since initParameters() stops the merge timer. The tree's
    // signals are connected further down, so this first fill triggers no slots.
    initTree();
    initParameters(nodes);
    updateCurValues();

    if (m_nodes.size() == 1) {
        const QString title = tr("Parameters of Node '%1'").arg(m_nodes.firstKey());
        setWindowTitle(title);
        setToolTip(title);
    } else {
        QString title = tr("Parameters of %1 Nodes: ").arg(nodes.size());
        for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it)
            title += it.key() + QStringLiteral(", ");
        // Removes the separator after the last address. With no nodes at all it removes the colon
        // and space of the prefix instead.
        title.chop(2);
        setWindowTitle(title);
    }

    m_delegate = new ParameterDelegate(this);
    ui->tree->setItemDelegate(m_delegate);
    connect(ui->tree, &QTreeWidget::itemChanged, this, &NodeParamsDialog::onTreeItemChanged);
    connect(ui->tree, &QTreeWidget::itemSelectionChanged, this, &NodeParamsDialog::onItemSelectionChanged);
    connect(ui->tree, &QTreeWidget::customContextMenuRequested, this, &NodeParamsDialog::onContextMenuRequested);

    // An empty or unknown key finds no row, and the dialog then opens without this selection.
    if (QTreeWidgetItem *item = findItemByKey(key)) {
        ui->tree->setCurrentItem(item);
        item->setExpanded(true);
    }

    if (m_document) {
        connect(m_document->getNodesModel(), &NodesModel::ParameterReceived, this,
                &NodeParamsDialog::onParameterReceived);
        // A send in progress must not go on to the nodes of another project.
        connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
                [this](Document *current) {
                    // m_sender is set only while on_button_send_clicked() runs its loop. Stopping
                    // it makes isStopped() true there, so the loop ends before it turns to the
                    // next node.
                    if (m_sender && current != m_document)
                        m_sender->stop();
                });
        connect(m_document, &QObject::destroyed, this, [this]() {
            if (m_sender)
                m_sender->stop();
        });
    }

    setButtonsEnabled();
    QHeaderView *header = ui->tree->header();
    header->resizeSection(ColumnParameter, 200);
    header->resizeSection(ColumnType, 70);
    header->resizeSection(ColumnCurrent, 100);
    header->resizeSection(ColumnNew, 100);
}

NodeParamsDialog::~NodeParamsDialog()
{
    delete ui;
}

QString NodeParamsDialog::getNodesMac() const
{
    return QStringList(m_nodes.keys()).join(QStringLiteral(", "));
}

// Gives the project the dialog was opened for, but only as long as it is still the current one.
// Callers must handle null, which they get once another project is in front.
Document *NodeParamsDialog::document() const
{
    Document *current = DocumentsManager::Instance()->getCurrentDocument();
    return current && current == m_document ? current : nullptr;
}

// --- the tree ---------------------------------------------------------------------------------

void NodeParamsDialog::initTree()
{
    // Rebuilds all rows from m_entries with empty new-value cells. Clearing the tree deletes its
    // items, so the row pointers in m_states are dropped before anything can follow them.
    FillGuard guard(m_filling);
    ui->tree->clear();
    for (ParameterState &state : m_states) {
        state.item = nullptr;
        state.unfilled = false;
    }
    Document *current = document();
    // Without a usable project the rows are made read-only, just as for a project loaded from a
    // file.
    const bool fileProject = !current || current->isLoadFromFile();
    for (const QVariant &value : qAsConst(m_entries)) {
        const QVariantMap entry = value.toMap();
        const QString jname = entry.value(ParamsConfig::EntryJName).toString();
        const QString format = entry.value(ParamsConfig::EntryFormat).toString();
        auto *item = new QTreeWidgetItem();
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        const QString label = QStringLiteral("%1. %2 (%3)")
                                  .arg(entry.value(ParamsConfig::EntryNum).toInt())
                                  .arg(entry.value(ParamsConfig::EntryName).toString(), jname);
        item->setText(ColumnParameter, label);
        item->setToolTip(ColumnParameter, label);
        item->setData(ColumnParameter, Qt::UserRole, entry);
        item->setData(ColumnNew, Qt::UserRole, entry);
        item->setForeground(ColumnCurrent, QColor(Qt::darkGray));
        setTypeAttr(item, entry);

        // An entry that is not a map converts to an empty one and is locked too. Arrays are locked
        // because their elements are display rows, rebuilt whenever a value arrives.
        const bool readOnly = entry.isEmpty() || entry.value(ParamsConfig::EntryReadOnly).toBool()
                              || format.contains(FormatArray) || fileProject;
        setReadOnlyAttr(item, readOnly);
        ui->tree->addTopLevelItem(item);
        ParameterState &state = m_states[jname];
        // If two entries share a key, the first row becomes the one that answers and
        // findItemByKey() use. The later row is filled only by the full updateCurValues().
        if (!state.item) {
            // Cells are emptied only here: until a fill leaves none empty, answers may fill.
            state.item = item;
            state.unfilled = true;
        }

        if (format == FormatObject) {
            addObject(item, entry.value(ParamsConfig::EntryFields).toList(), readOnly);
            // An object's new value is edited through its fields only.
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        }
    }
    // Runs once the rows are in the tree, because setHidden() has no effect on an item outside a
    // tree widget.
    for (int i = 0; i < ui->tree->topLevelItemCount(); ++i)
        setItemChecked(ui->tree->topLevelItem(i));
}

// Adds one level of field rows, used for objects and for each array element. A field with fields
// of its own gets no rows for them. A field "addr" named "Address" is labelled "addr - Address",
// and one without a name just "addr".
void NodeParamsDialog::addObject(QTreeWidgetItem *item, const QVariantList &fields, bool readOnly)
{
    for (const QVariant &value : fields) {
        const QVariantMap field = value.toMap();
        auto *child = new QTreeWidgetItem(item);
        QString label = field.value(ParamsConfig::EntryJName).toString();
        const QString name = field.value(ParamsConfig::EntryName).toString();
        if (!name.isEmpty())
            label += QStringLiteral(" - ") + name;
        child->setText(ColumnParameter, label);
        child->setToolTip(ColumnParameter, label);
        child->setData(ColumnParameter, Qt::UserRole, field);
        child->setData(ColumnNew, Qt::UserRole, field);
        child->setForeground(ColumnCurrent, item->foreground(ColumnCurrent));
        setTypeAttr(child, field);
        setReadOnlyAttr(child, readOnly);
    }
}

void NodeParamsDialog::setTypeAttr(QTreeWidgetItem *item, const QString &format)
{
    item->setText(ColumnType, format);
    item->setToolTip(ColumnType, format);
}

void NodeParamsDialog::setTypeAttr(QTreeWidgetItem *item, const QVariantMap &map)
{
    setTypeAttr(item, map.value(ParamsConfig::EntryFormat).toString());
}

// An editable cell is left with an invalid QVariant, not with empty text. That invalid state is
// the mark for "not filled yet" that hasEmptyNewValue() and updateNewValues() test for.
void NodeParamsDialog::setReadOnlyAttr(QTreeWidgetItem *item, bool readOnly)
{
    if (readOnly) {
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        item->setData(ColumnNew, Qt::DisplayRole, ReadOnlyText);
        item->setForeground(ColumnNew, QColor(Qt::darkGray));
    } else {
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setData(ColumnNew, Qt::DisplayRole, QVariant());
        item->setForeground(ColumnNew, QColor(Qt::black));
    }
}

// Judges by the top-level entry, so fields follow their parameter. Rows locked for being arrays or
// belonging to a file project are not reported here; getValueForSending() returns null for arrays,
// and checkActions() turns file projects away.
bool NodeParamsDialog::itemIsReadOnly(const QTreeWidgetItem *item) const
{
    const QTreeWidgetItem *top = topLevelOf(item);
    if (!top)
        return true;
    const QVariantMap entry = entryOf(top);
    return entry.isEmpty() || entry.value(ParamsConfig::EntryReadOnly).toBool();
}

QTreeWidgetItem *NodeParamsDialog::findItemByKey(const QString &key) const
{
    const auto state = m_states.constFind(key);
    return state == m_states.constEnd() ? nullptr : state->item;
}

// --- node copies and merged values -------------------------------------------------------------

void NodeParamsDialog::initParameters(const QList<DataNode *> &nodes)
{
    // Starts over from the given nodes: copies their parameters, then merges every entry anew.
    // Nodes with the same address collapse into one copy, and null nodes are skipped.
    m_nodes.clear();
    m_nodeIndex.clear();
    m_parameters.clear();
    m_staleKeys.clear();
    m_mergeTimer->stop();
    // The flag and m_staleKeys must be reset together. A flag left set without its key in the list
    // would keep onParameterReceived() from queueing that key again, and its row would stop
    // updating.
    for (ParameterState &state : m_states)
        state.stale = false;
    for (DataNode *node : nodes) {
        if (node)
            m_nodes.insert(node->getMac(), *node->getParameters());
    }
    // The index points into the values of m_nodes, so it is built only after the last insert.
    // Anything that later detaches or refills the map must rebuild it, or answers would go to dead
    // or outdated copies.
    for (auto it = m_nodes.begin(); it != m_nodes.end(); ++it)
        m_nodeIndex.insert(it.key(), &it.value());
    calcParameters();
}

// Looks the nodes up again by address, so nodes gone from the model drop out, and all of them do
// if the project is no longer current. The list is gathered first because the overload clears the
// map being walked here.
void NodeParamsDialog::initParameters()
{
    QList<DataNode *> nodes;
    if (Document *current = document()) {
        const NodesModel *model = current->getNodesModel();
        for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it) {
            if (DataNode *node = model->findNodeByMac(it.key()))
                nodes.append(node);
        }
    }
    initParameters(nodes);
}

void NodeParamsDialog::calcParameters()
{
    for (const QVariant &entry : qAsConst(m_entries))
        calcParameter(entry.toMap().value(ParamsConfig::EntryJName).toString());
}

// Counts one key over all nodes from scratch; answers afterwards only move these counts. If two of
// three nodes hold 5 and the third lacks the key, holders is 2, one null is added and the merged
// value reads "...".
void NodeParamsDialog::calcParameter(const QString &key)
{
    m_parameters.remove(key);
    ParameterState &state = m_states[key];
    MergedValue &merged = state.merged;
    merged.clear();
    int holders = 0;
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it) {
        const auto found = it.value().constFind(key);
        if (found != it.value().constEnd()) {
            merged.add(NodeParameters::jsonValue(found.value()));
            ++holders;
        }
    }
    // A node lacking the parameter counts as null.
    merged.add(QJsonValue(QJsonValue::Null), m_nodes.size() - holders);
    state.holders = holders;
    // A key that no node holds stays out of m_parameters, so its current cell is cleared instead
    // of reading "null".
    if (holders > 0)
        m_parameters.insert(key, QVariant::fromValue(merged.value()));
}

// Brings the rows touched since the last run up to date from the counts alone. It refreshes
// current values only; onParameterReceived() has already dealt with the new-value cells.
void NodeParamsDialog::updateStaleParameters()
{
    // The list is copied and emptied first, and each flag is cleared before its row is refreshed,
    // so the next answer for the key can queue it again.
    const QStringList keys = m_staleKeys;
    m_staleKeys.clear();
    for (const QString &key : keys) {
        ParameterState &state = m_states[key];
        state.stale = false;
        m_parameters.remove(key);
        if (state.holders > 0)
            m_parameters.insert(key, QVariant::fromValue(state.merged.value()));
        if (state.item)
            updateCurValues(state.item, storedValue(m_parameters, key), m_parameters.contains(key));
    }
}

// --- current and new values --------------------------------------------------------------------

void NodeParamsDialog::updateCurValues()
{
    // New values start from one node, the first in the map's key order, and not from the merge.
    // Otherwise the "..." of differing nodes would land in an editable cell and could be sent.
    const NodeParameters first = m_nodes.isEmpty() ? NodeParameters() : m_nodes.cbegin().value();
    for (int i = 0; i < ui->tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ui->tree->topLevelItem(i);
        const QString jname = jnameOf(item);
        updateCurValues(item, storedValue(m_parameters, jname), m_parameters.contains(jname));
        if (!itemIsReadOnly(item))
            updateNewValues(item, storedValue(first, jname));
        // Only the row registered for the key may end its unfilled state, so a second row with the
        // same key has no say in whether answers still fill cells.
        ParameterState &state = m_states[jname];
        if (state.item == item && !hasEmptyNewValue(item))
            state.unfilled = false;
    }
}

// Fills the current column of a row and, by recursion, of its fields or elements. With present
// false the row's own cell is cleared, which keeps "no node has it" apart from a stored null.
void NodeParamsDialog::updateCurValues(QTreeWidgetItem *item, const QJsonValue &value, bool present)
{
    // Rebuilt array elements get "-" as their fields' new values: not an edit to collect.
    FillGuard guard(m_filling);
    if (present) {
        item->setData(ColumnCurrent, Qt::DisplayRole, value2variant(value, true));
        item->setToolTip(ColumnCurrent, value2variant(value, false).toString());
    } else {
        item->setData(ColumnCurrent, Qt::DisplayRole, QVariant());
        item->setToolTip(ColumnCurrent, QString());
    }
    if (item->parent())
        item->setForeground(ColumnCurrent, item->parent()->foreground(ColumnCurrent));

    const QString format = formatOf(item);
    if (format == FormatObject) {
        // When the nodes differ as a whole the value is the string "...", which converts to an
        // empty object. The parent then shows "..." and each field is handed an undefined value.
        const QJsonObject object = value.toObject();
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem *child = item->child(i);
            updateCurValues(child, object.value(jnameOf(child)), true);
        }
    } else if (format.contains(FormatArray)) {
        const QJsonArray elements = value.toArray();
        const int count = elements.size();
        // An element row borrows the array's entry with the format changed to OBJECT, so the
        // recursive call below treats it as an object with the same fields.
        QVariantMap elementEntry = entryOf(item);
        const QVariantList fields = elementEntry.value(ParamsConfig::EntryFields).toList();
        elementEntry.insert(ParamsConfig::EntryFormat, FormatObject);
        for (int i = 0; i < count; ++i) {
            // Existing element rows are reused and only their field rows are rebuilt, so the
            // element items themselves survive an update.
            QTreeWidgetItem *element = i < item->childCount() ? item->child(i) : new QTreeWidgetItem(item);
            element->setText(ColumnParameter, tr("Item [%1]").arg(i));
            element->setData(ColumnParameter, Qt::UserRole, elementEntry);
            element->setData(ColumnNew, Qt::UserRole, elementEntry);
            qDeleteAll(element->takeChildren());
            addObject(element, fields, true);
            updateCurValues(element, elements.at(i), true);
        }
        // Taking at the same index repeatedly removes the surplus: going from five elements to two
        // takes index 2 three times. A value that is not an array has count 0 and removes them
        // all.
        while (item->childCount() > count)
            delete item->takeChild(count);
    }
}

// Looks for an invalid cell in the row or anywhere below it. One unfilled field is enough to keep
// the whole parameter open for later answers.
bool NodeParamsDialog::hasEmptyNewValue(const QTreeWidgetItem *item)
{
    if (!item->data(ColumnNew, Qt::DisplayRole).isValid())
        return true;
    for (int i = 0; i < item->childCount(); ++i) {
        if (hasEmptyNewValue(item->child(i)))
            return true;
    }
    return false;
}

// Writes only into cells that are still invalid, so what the user typed and what an earlier node
// supplied both stay. Parent and fields are tested one by one, so a partly filled object can be
// completed later.
void NodeParamsDialog::updateNewValues(QTreeWidgetItem *item, const QJsonValue &value)
{
    // A member the value lacks fills nothing: a later answer that has it still can.
    if (!value.isNull() && !value.isUndefined() && !item->data(ColumnNew, Qt::DisplayRole).isValid()) {
        item->setData(ColumnNew, Qt::DisplayRole, value2variant(value, true));
        item->setToolTip(ColumnNew, value2variant(value, false).toString());
    }
    if (formatOf(item) == FormatObject) {
        const QJsonObject object = value.toObject();
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem *child = item->child(i);
            updateNewValues(child, object.value(jnameOf(child)));
        }
    }
}

// Scalars keep their type, so a number cell can go back to JSON as a number in cellToJson().
// Objects and arrays become JSON text, compact for the cell and indented for the tooltip.
QVariant NodeParamsDialog::value2variant(const QJsonValue &value, bool shortForm)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
    case QJsonValue::Object:
        return jsonText(value, shortForm ? QJsonDocument::Compact : QJsonDocument::Indented);
    case QJsonValue::Undefined:
        break;
    }
    return QString(QLatin1String(""));
}

// Rebuilds a parent's new value from its field cells: a = 1 and b = "x" give {"a":1,"b":"x"}.
// Fields not filled yet go in as null.
void NodeParamsDialog::collect(QTreeWidgetItem *item)
{
    QJsonObject object;
    for (int i = 0; i < item->childCount(); ++i) {
        const QTreeWidgetItem *child = item->child(i);
        object.insert(jnameOf(child), cellToJson(child));
    }
    // Writing the parent's cell emits itemChanged. Without the guard onTreeItemChanged() would
    // take that for another edit and collect the ancestors again.
    FillGuard guard(m_filling);
    item->setData(ColumnNew, Qt::DisplayRole, jsonText(object, QJsonDocument::Compact));
    item->setToolTip(ColumnNew, jsonText(object, QJsonDocument::Indented));
}

// Carries a field edit up to the top-level row. The order from the inside out matters, because
// each collect() reads the cells that the previous one has just rewritten. Nothing is validated
// here; field checks wait until the send.
void NodeParamsDialog::onTreeItemChanged(QTreeWidgetItem *item, int column)
{
    if (m_filling || column != ColumnNew || itemIsReadOnly(item))
        return;
    for (QTreeWidgetItem *parent = item->parent(); parent; parent = parent->parent())
        collect(parent);
}

void NodeParamsDialog::onParameterReceived(DataNode *node, QString field, QJsonValue value, bool bChanged)
{
    Q_UNUSED(bChanged)
    if (!node)
        return;
    NodeParameters *parameters = m_nodeIndex.value(node->getMac(), nullptr);
    if (!parameters)
        return;
    // Settles the wait before any early return below. remove() is true only for a field that was
    // awaited, so an unrequested answer does not disturb the timer, which stops once no node owes
    // anything.
    const auto awaited = m_awaited.find(node->getMac());
    if (awaited != m_awaited.end() && awaited->remove(field) && awaited->isEmpty()) {
        m_awaited.erase(awaited);
        if (m_awaited.isEmpty())
            m_answerTimer->stop();
    }
    const auto state = m_states.find(field);
    if (state == m_states.end() || !state->item)
        return;
    const auto stored = parameters->find(field);
    if (stored == parameters->end()) {
        // The node was counted as null so far, so that null is what has to be taken out. With
        // nodes holding 7 and nothing the merge reads "..."; when the second one answers 7, the
        // null goes and the merge reads 7.
        state->merged.replace(QJsonValue(QJsonValue::Null), value);
        ++state->holders;
        parameters->insert(field, QVariant::fromValue(value));
    } else if (stored.value().userType() == QMetaType::QJsonValue) {
        // The form answers are stored in: replaced in place.
        QJsonValue *before = static_cast<QJsonValue *>(stored.value().data());
        // The counts need the old value, so they must move before it is overwritten.
        state->merged.replace(*before, value);
        *before = value;
    } else {
        // Converted just as calcParameter() did when counting, so exactly the value that was added
        // is taken out again.
        state->merged.replace(NodeParameters::jsonValue(stored.value()), value);
        stored.value() = QVariant::fromValue(value);
    }
    // The flag keeps each key in the list once, however many nodes answer before the timer fires.
    if (!state->stale) {
        state->stale = true;
        m_staleKeys.append(field);
        if (!m_mergeTimer->isActive())
            m_mergeTimer->start();
    }
    // Empty new-value cells are filled straight away from this node's own answer, not from the
    // merged value. Once no cell is empty, later answers leave the new column alone.
    if (state->unfilled && !itemIsReadOnly(state->item)) {
        updateNewValues(state->item, value);
        if (!hasEmptyNewValue(state->item))
            state->unfilled = false;
    }
}

// --- checked parameters ------------------------------------------------------------------------

void NodeParamsDialog::setItemChecked(QTreeWidgetItem *item)
{
    // Checked rows are always visible, and bold only while unchecked ones are shown beside them;
    // otherwise the bold font would set nothing apart.
    const bool showUnchecked = ui->checkbox_show_unchecked->isChecked();
    QFont font = item->font(ColumnParameter);
    if (m_checked.contains(jnameOf(item))) {
        item->setHidden(false);
        item->setForeground(ColumnParameter, QColor(Qt::black));
        font.setBold(showUnchecked);
    } else {
        item->setHidden(!showUnchecked);
        item->setForeground(ColumnParameter, UncheckedColour);
        font.setBold(false);
    }
    item->setFont(ColumnParameter, font);
}

// Only announces the wish for the top-level parameter of the current row. m_checked and the row
// itself change in onColumnVisible().
void NodeParamsDialog::emitChecked(bool checked)
{
    const QTreeWidgetItem *top = topLevelOf(ui->tree->currentItem());
    if (!top)
        return;
    const QString jname = jnameOf(top);
    if (!jname.isEmpty())
        emit ColumnVisible(this, jname, checked);
}

// The owner is ignored, so a change is applied the same way whichever object caused it. A key
// without a row is still remembered in the set.
void NodeParamsDialog::onColumnVisible(QObject *owner, const QString &key, bool bVisible)
{
    Q_UNUSED(owner)
    if (bVisible)
        m_checked.insert(key);
    else
        m_checked.remove(key);
    if (QTreeWidgetItem *item = findItemByKey(key))
        setItemChecked(item);
}

void NodeParamsDialog::onSetChecked()
{
    emitChecked(true);
}

void NodeParamsDialog::onSetUnchecked()
{
    emitChecked(false);
}

void NodeParamsDialog::on_checkbox_show_unchecked_clicked()
{
    for (int i = 0; i < ui->tree->topLevelItemCount(); ++i)
        setItemChecked(ui->tree->topLevelItem(i));
}

// --- actions -----------------------------------------------------------------------------------

void NodeParamsDialog::setRequestAttr(const QList<QTreeWidgetItem *> &items)
{
    FillGuard guard(m_filling);
    for (QTreeWidgetItem *item : items)
        setRequestAttr(item);
}

// Marks the row and everything below it as asked for. The mark stays until a merged value is
// written over it or the tree is rebuilt; reportUnanswered() does not remove it.
void NodeParamsDialog::setRequestAttr(QTreeWidgetItem *item)
{
    item->setData(ColumnCurrent, Qt::DisplayRole, Requested);
    for (int i = 0; i < item->childCount(); ++i)
        setRequestAttr(item->child(i));
}

// Builds an object from its field cells, not from the parent's JSON text. All fields are checked
// and their errors gathered, and the object is returned even so, so the caller must look at errors
// before using it.
QJsonValue NodeParamsDialog::getValueForSending(QTreeWidgetItem *item, QStringList &errors) const
{
    const QString format = formatOf(item);
    if (format.contains(FormatObject)) {
        QJsonObject object;
        for (int i = 0; i < item->childCount(); ++i) {
            const QTreeWidgetItem *child = item->child(i);
            const QVariantMap field = entryOf(child);
            checkItem(field, child->data(ColumnNew, Qt::EditRole), errors);
            object.insert(field.value(ParamsConfig::EntryJName).toString(), cellToJson(child));
        }
        return object;
    }
    // Arrays are not editable, and the null makes on_button_send_clicked() return without sending.
    if (format.contains(FormatArray))
        return QJsonValue(QJsonValue::Null);
    return cellToJson(item);
}

// Only the two IP formats have rules here; fields of any other format pass, empty cells included.
// An empty IP cell splits into a single part and fails the section count.
bool NodeParamsDialog::checkItem(const QMap<QString, QVariant> &map, const QVariant &value, QStringList &errors)
{
    const QString format = map.value(ParamsConfig::EntryFormat).toString();
    if (format == QLatin1String("IPV4"))
        return checkIP(map, value.toString(), 4, errors);
    if (format == QLatin1String("IPV6"))
        return checkIP(map, value.toString(), 6, errors);
    return true;
}

// Reports the first problem of a field only, so one field adds at most one line. The order of the
// tests decides which: "0300" has both a leading zero and too high a value, and is reported as
// above 255.
bool NodeParamsDialog::checkIP(const QMap<QString, QVariant> &map, const QString &text, int sections,
                               QStringList &errors)
{
    const QString name = map.value(ParamsConfig::EntryJName).toString();
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != sections) {
        errors.append(tr("%1: the number of IP partitions should be %2").arg(name).arg(sections));
        return false;
    }
    for (const QString &part : parts) {
        const QString section = part.simplified();
        if (section.isEmpty()) {
            errors.append(tr("%1: the value of each IP section cannot be empty").arg(name));
            return false;
        }
        bool digits = true;
        for (const QChar c : section)
            digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digits) {
            errors.append(tr("%1: the value of each IP section must be an integer in the format 10").arg(name));
            return false;
        }
        // Any number of digits is an integer; beyond three significant ones it is above 255.
        int firstSignificant = 0;
        // Stops before the last digit so that something is left: "000" becomes "0" and "007"
        // becomes "7".
        while (firstSignificant < section.size() - 1 && section.at(firstSignificant) == QLatin1Char('0'))
            ++firstSignificant;
        const QString significant = section.mid(firstSignificant);
        // The length test must come first. toInt() returns 0 when a number overflows, so a very
        // long section would otherwise pass as not above 255.
        if (significant.size() > 3 || significant.toInt() > 255) {
            errors.append(tr("%1: the value of each section should not be more than 255").arg(name));
            return false;
        }
        // A single "0" is fine, while "00" and "010" are refused.
        if (section.startsWith(QLatin1Char('0')) && section != QLatin1String("0")) {
            errors.append(tr("%1: the value of each section should not start from zero").arg(name));
            return false;
        }
    }
    return true;
}

// Common gate for request and send. It refuses silently when the dialog's project is no longer
// current, and with a message when the project came from a file.
bool NodeParamsDialog::checkActions()
{
    Document *current = document();
    if (!current)
        return false;
    if (!current->isLoadFromFile())
        return true;
    PromptService::getInstance()->message(
        QMessageBox::Warning, this, tr("Parameters of Nodes"),
        tr("The project is loaded from the local file. The parameters cannot be changed or updated. "
           "To update the parameters, connect to the server with this project online."),
        QMessageBox::Ok);
    return false;
}

// Has to be called again whenever the selection or the sending state changes. One writable row in
// the selection enables Send, although the send itself takes the current row, so its handler
// checks that row once more.
void NodeParamsDialog::setButtonsEnabled()
{
    const QList<QTreeWidgetItem *> selected = ui->tree->selectedItems();
    bool sendable = false;
    for (const QTreeWidgetItem *item : selected) {
        const QTreeWidgetItem *top = topLevelOf(item);
        if (!entryOf(top).value(ParamsConfig::EntryReadOnly).toBool()) {
            sendable = true;
            break;
        }
    }
    const bool idle = !isSending();
    ui->button_request->setEnabled(idle && !selected.isEmpty());
    ui->button_send->setEnabled(idle && sendable);
    ui->button_refresh->setEnabled(idle);
}

void NodeParamsDialog::onItemSelectionChanged()
{
    setButtonsEnabled();
}

void NodeParamsDialog::on_button_request_clicked()
{
    if (isSending() || !checkActions())
        return;
    // Several selected fields can belong to one parameter; the set makes sure each key is
    // requested once per node.
    QSet<QString> keys;
    QList<QTreeWidgetItem *> items;
    for (QTreeWidgetItem *item : ui->tree->selectedItems()) {
        QTreeWidgetItem *top = topLevelOf(item);
        items.append(top);
        const QString jname = jnameOf(top);
        if (!jname.isEmpty())
            keys.insert(jname);
    }
    if (keys.isEmpty())
        return;
    // Comes before any cell is marked, so a declined login leaves the displayed values as they
    // were.
    if (!ProjectTokenDialog::logInFirst(this, m_document))
        return;
    setRequestAttr(items);
    QStringList fields = keys.values();
    fields.sort();
    ApiParameters client;
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it) {
        client.asyncRequestParameters(it.key(), fields);
        // Added to what the node still owes from earlier requests, so those stay awaited too.
        m_awaited[it.key()].unite(keys);
    }
    // Restarts a wait that is already running, so the time for all outstanding answers counts from
    // the latest request.
    m_answerTimer->start();
}

// Changing the interval of a running timer restarts it, so a wait in progress begins again with
// the new length.
void NodeParamsDialog::setAnswerWaitMs(int ms)
{
    m_answerTimer->setInterval(ms);
}

// Logs what is still owed when the wait runs out and then forgets it. An answer that comes in
// later is still accepted by onParameterReceived().
void NodeParamsDialog::reportUnanswered()
{
    const QStringList lines = ParamsLoader::describeUnanswered(m_awaited);
    m_awaited.clear();
    for (const QString &line : lines)
        Log::warning(line);
}

// Writes the parameter of the current row to every node of the dialog, one after the other, and
// shows the failures together at the end.
void NodeParamsDialog::on_button_send_clicked()
{
    if (isSending() || !checkActions())
        return;
    QTreeWidgetItem *item = topLevelOf(ui->tree->currentItem());
    // A read-only parameter shows "-" as its new value, which is not a value to write.
    if (!item || itemIsReadOnly(item))
        return;
    const QString title = tr("Sending...");
    QStringList errors;
    const QJsonValue value = getValueForSending(item, errors);
    if (!errors.isEmpty()) {
        QString text = tr("There are errors in the sending data:");
        for (const QString &error : qAsConst(errors))
            text += QStringLiteral("\n    - ") + error;
        PromptService::getInstance()->message(QMessageBox::Warning, this, title, text, QMessageBox::Ok);
        return;
    }
    const QString jname = jnameOf(item);
    // Null means an array or a new-value cell that was never filled: there is nothing to write.
    if (value.isNull() || jname.isEmpty())
        return;

    if (!ProjectTokenDialog::logInFirst(this, m_document))
        return;
    setRequestAttr(QList<QTreeWidgetItem *>{item});
    // The loop walks its own list of addresses, because other events are handled while each send
    // waits.
    const QStringList macs = m_nodes.keys();
    QStringList failures;
    ApiParameters client;
    // The client lives on this stack frame. The pointer lets the handlers set up in the
    // constructor stop it, and must be reset before this method returns.
    m_sender = &client;
    setButtonsEnabled();
    QString refusal;
    for (const QString &mac : macs) {
        const ApiError error = client.awaitSendParameter(mac, jname, value);
        // Tested before the error is looked at, so a send that was cut short is not listed as a
        // failure of its node.
        if (client.isStopped())
            break;
        // Every later node would be refused as well: one line says why, and the rest wait.
        if (ApiBase::isRefusal(error)) {
            refusal = ApiBase::refusalText(error);
            break;
        }
        // An ordinary failure concerns this node only, so the loop carries on with the next one.
        if (error.getLevel() != ApiError::NoError)
            failures.append(QStringLiteral("%1: %2").arg(mac, error.getMessage()));
    }
    if (!refusal.isEmpty())
        failures.append(refusal);
    // Must happen before the close() and deleteLater() below; with a send still marked as running,
    // closeEvent() and event() would postpone both again.
    m_sender = nullptr;
    const bool stopped = client.isStopped();
    setButtonsEnabled();

    // Takes up the deletion that event() held back. It goes before the close request, as the
    // dialog is going away in either case, and no message box is opened on it.
    if (m_deleteRequested) {
        deleteLater();
        return;
    }
    if (m_closeRequested) {
        close();
        return;
    }
    // A stopped send belongs to a project that is no longer current: nothing to tell.
    if (!stopped && !failures.isEmpty())
        PromptService::getInstance()->message(QMessageBox::Warning, this, title, failures.join(QLatin1Char('\n')),
                                              QMessageBox::Ok);
}

// Reloads everything from the project's nodes. The rebuilt rows start empty, so new values typed
// but not sent are lost and replaced by the first node's values.
void NodeParamsDialog::on_button_refresh_clicked()
{
    if (isSending())
        return;
    initTree();
    initParameters();
    updateCurValues();
    setButtonsEnabled();
}

// Request and Send follow the state of their buttons, so the enabling rules stay in
// setButtonsEnabled(). Without a current row only Refresh can be chosen.
void NodeParamsDialog::onContextMenuRequested(const QPoint &pos)
{
    if (isSending())
        return;
    QTreeWidgetItem *current = ui->tree->currentItem();
    const QTreeWidgetItem *top = topLevelOf(current);
    const QString jname = top ? jnameOf(top) : QString();

    QMenu menu(this);
    QAction *request = menu.addAction(tr("Re&quest"));
    request->setEnabled(current && ui->button_request->isEnabled());
    QAction *send = menu.addAction(tr("&Send"));
    send->setEnabled(current && ui->button_send->isEnabled());
    menu.addSeparator();
    QAction *setChecked = menu.addAction(tr("Set &checked"));
    setChecked->setEnabled(current && !m_checked.contains(jname));
    QAction *setUnchecked = menu.addAction(tr("Set &unchecked"));
    setUnchecked->setEnabled(current && m_checked.contains(jname));
    menu.addSeparator();
    QAction *refresh = menu.addAction(tr("&Refresh"));

    // The chosen entry runs once the menu is gone.
    QAction *chosen = menu.exec(ui->tree->viewport()->mapToGlobal(pos));
    // A dismissed menu returns null, which matches none of the actions.
    if (chosen == request)
        on_button_request_clicked();
    else if (chosen == send)
        on_button_send_clicked();
    else if (chosen == setChecked)
        onSetChecked();
    else if (chosen == setUnchecked)
        onSetUnchecked();
    else if (chosen == refresh)
        on_button_refresh_clicked();
}

// --- closing -----------------------------------------------------------------------------------

void NodeParamsDialog::closeEvent(QCloseEvent *event)
{
    if (isSending()) {
        // The send is not stopped by this: it goes on through the remaining nodes, and
        // on_button_send_clicked() then calls close() again.
        m_closeRequested = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool NodeParamsDialog::event(QEvent *event)
{
    // The send's wait runs inside this dialog's own handler: deleting the dialog then would
    // pull the ground from under it, so a deletion waits until the send has ended.
    if (event->type() == QEvent::DeferredDelete && isSending()) {
        // Returning true uses up the event, so Qt will not delete the dialog by itself afterwards.
        // The flag is what makes on_button_send_clicked() call deleteLater() anew.
        m_deleteRequested = true;
        return true;
    }
    return QDialog::event(event);
}
