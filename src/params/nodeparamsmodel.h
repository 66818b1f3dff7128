#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <unordered_map>

class DataNode;

// The node table of the parameters dock: one row per radio node of the current project, four
// fixed columns that name the node (MAC, type, name, associated anchor or trackable) and one
// column per schema entry the user chose to show. A parameter cell shows the node's stored
// value and its read state:
//   0 not read since the last reset: the value in gray
//   1 asked, answer outstanding:     "? " and the value, in light gray
//   2 answered:                      the value, default colour
// Colours apply to server projects only; a file project keeps the default colour.
//
// The model points at the nodes of the current document's nodes model and never changes
// them; the dock drives it on the GUI thread. It also keeps the set of checked nodes (the
// box in column 0) by uid, which survives refresh().
//
// Answers arrive by MAC and parameter key, many per second on a large project: rows and
// columns are found through indexes rather than by walking the rows.
class NodeParamsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int FixedColumns = 4;

    explicit NodeParamsModel(QObject *parent = nullptr);
    ~NodeParamsModel() override;

    // Reloads the rows from the current document (nodes neither deleted nor without uid) and
    // forgets every read state; columns and checked nodes stay. The nodes to leave out are
    // not listed.
    void refresh(const QSet<const DataNode *> &leaveOut = {});
    // Lets go of every row and read state, as a refresh without a project; columns and
    // checked nodes stay.
    void clear();
    // Repaints every cell.
    void update();
    // Repaints one parameter cell; nothing when the node or the column is not shown.
    void update(const QString &mac, const QString &jname);

    // Both ignore case; -1 when not found.
    int findRow(const QString &mac) const;
    int findCol(const QString &jname) const;
    // (row, 0) of the node, or an invalid index.
    QModelIndex findIndex(DataNode *node) const;
    DataNode *nodeAt(int row) const;

    void insertNode(DataNode *node);
    // Repaints the fixed columns of the node's row; the whole table when it has none.
    void updateNode(DataNode *node);
    void removeNode(DataNode *node);

    // A column per schema entry; an entry equal to a shown one (the whole map) adds nothing.
    void insertColumn(const QVariantMap &entry);
    void removeColumn(const QVariantMap &entry);

    // Read states by the node's MAC and the parameter key, compared exactly. A state of a
    // parameter that is no column is kept for when it becomes one.
    void appendElement(const QString &mac, const QString &jname, int state);
    // The same without a repaint, for callers that set many states and then call update().
    void storeElement(const QString &mac, const QString &jname, int state);
    // The same for the node's MAC. Answers come in runs of one node's values: the node's
    // states are looked up once per run.
    void storeElement(DataNode *node, const QString &jname, int state);
    void clearMatrix();
    int getState(const QModelIndex &index) const;

    // The shown parameters' keys, in column order.
    QStringList getColumnKeys() const;

    // These three emit nothing: the caller repaints or filters again.
    void clearChecked();
    void setChecked(DataNode *node, bool checked);
    // Checks every listed node that is associated with an anchor or a trackable.
    void setCheckedForAssocNodes();
    bool isChecked(const DataNode *node) const;
    // Rows whose box is checked.
    int checkedCount() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Only the box of column 0 can be set.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Horizontal user role of a parameter section: the parameter's key.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    // Rows anew: the current document's nodes, or none.
    void reset(bool listNodes, const QSet<const DataNode *> &leaveOut);
    QVariant dataDisplayRole(const QModelIndex &index, DataNode *node) const;
    QVariant dataTooltipRole(const QModelIndex &index, DataNode *node) const;
    QVariant dataFontRole(const QModelIndex &index, DataNode *node) const;
    QVariant dataTextColorRole(const QModelIndex &index, DataNode *node) const;
    QVariant dataCheckStateRole(const QModelIndex &index, DataNode *node) const;

    // The key of parameter column `column`; empty for a fixed or missing column.
    QString columnKey(int column) const;
    void rebuildRowIndex();
    // The node of the current run of answers may be gone or renamed after any change of rows.
    void forgetRun();
    void rebuildColumnIndex();

    QList<DataNode *> m_nodes;
    // Upper-case MAC, and node, to the first row showing it. A node whose MAC changed is
    // indexed again when its update arrives.
    QHash<QString, int> m_rowByMac;
    QHash<const DataNode *, int> m_rowByNode;
    QList<QVariant> m_columns;
    // Upper-case key to the first column entry with it.
    QHash<QString, int> m_columnByKey;
    // The keys as the schema spells them, which is how answers name them: no case mapping
    // for the usual look-up.
    QHash<QString, int> m_columnByExactKey;
    struct MacHash
    {
        size_t operator()(const QString &mac) const { return qHash(mac); }
    };
    // By MAC, then parameter key. A map whose entries stay where they are while others come
    // and go, so that the states of the node of the current run can be held on to.
    std::unordered_map<QString, QHash<QString, int>, MacHash> m_matrix;
    const DataNode *m_runNode = nullptr;
    QHash<QString, int> *m_runStates = nullptr;
    QSet<QString> m_checked;
};
