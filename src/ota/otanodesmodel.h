#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

class DataNode;

// The node list of the firmware update window: one row per radio node of the current
// project, showing what the node is and how its over-the-air update stands. Every cell is
// read from the node when the view asks for it; the only thing written on a node is the
// time stamp "ota_last_heard" of its last update report. The texts a cell builds from a
// report (the update target and state, the download status, the hardware, the match) are
// kept beside a copy of that report and rebuilt whenever the node holds another one.
//
// The model also keeps which nodes are checked for the automatic update (a node is checked
// unless its uid is in the unchecked set), filters the rows (checked nodes only, by node
// class) and counts the nodes of each class for the window's statistics.
class OTANodesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Node class. In the type filter and in the statistics, NodeWin and NodeTag go with
    // NodeOther (the unassociated and other nodes).
    enum eNodeType {
        NodeWin = 0,    // a "WIN" node without an anchor
        NodeAnchor = 1, // a "WIN" node of an anchor
        NodeBridge = 2, // a "WIN" node of an anchor whose parent address is its own MAC
        NodeTag = 3,    // a "TO" node without a trackable of a known type
        NodeMobile = 4,
        NodeNav = 5,
        NodeAsset = 6,
        NodeOther = 7,  // any other node type
        NodeAll = 8     // setVisibleType only: every class
    };
    Q_ENUM(eNodeType)

    enum eColumns {
        ColumnName = 0,
        ColumnType = 1,
        ColumnMac = 2,
        ColumnParentMac = 3,
        ColumnRouter = 4,
        ColumnFirmware = 5,
        ColumnMatch = 6,
        ColumnHardware = 7,
        ColumnInactivity = 8,
        ColumnLoad = 9,
        ColumnOtaState = 10,
        ColumnOtaElapsed = 11,
        ColumnCount = 12
    };

    // Update state of a node, from its "ota_fw" parameter.
    enum eFirmwareState { StateNone = 0, StatePassive = 1, StateGateway = 2, StateNeighbor = 3 };

    // The key the table sorts a column by: the display text, except for the times (seconds,
    // never heard last) and the download percentage (a number, none first).
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit OTANodesModel(QObject *parent = nullptr);
    ~OTANodesModel() override;

    // Light grey for an inactive node, else the class colour; invalid outside 0 to 7.
    static QColor GetNodeTypeColor(eNodeType type, bool active);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The check box only reports the wish (DataChanged); the window decides and calls
    // setChecked. Always false.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    QVariant dataDisplayRole(int column, DataNode *node) const;
    QVariant dataTooltipRole(int column, DataNode *node) const;
    QVariant dataTextColorRole(int column, DataNode *node) const;
    QVariant dataCheckStateRole(int column, DataNode *node) const;
    QVariant dataTextAlignmentRole(int column, DataNode *node) const;
    QVariant dataUserRole(int column, DataNode *node) const;
    QVariant dataDecorationRole(int column, DataNode *node) const;
    QVariant dataFontRole(int column, DataNode *node) const;
    QVariant dataSortRole(int column, DataNode *node) const;

    QString dataType(DataNode *node) const;
    QString dataVersionSW(DataNode *node, Qt::ItemDataRole role) const;
    QString dataVersionHW(DataNode *node, Qt::ItemDataRole role) const;
    // "H:MM:SS" below 49 hours, then "N days"; "-" for an invalid time.
    static QString dataTime(const QDateTime &dateTime);
    QString dataOtaPercent(DataNode *node) const;
    QString dataOtaState(DataNode *node, Qt::ItemDataRole role) const;
    int getFirmwareState(DataNode *node) const;
    // Empty when the node loads the loaded file itself, "n/m" for a component of the loaded
    // package, "?" for anything else.
    QString getComponent(DataNode *node) const;

    // Rows.
    void refresh();
    // Drops every row (the project is about to destroy its nodes).
    void clearRows();
    void updateTable();
    void updateRow(DataNode *node);
    void updateRow(int row);
    void updateColumns();
    // A newly announced node that is visible gets its row at once, at its place in the
    // project's node order.
    void insertRow(DataNode *node);
    void removeRow(DataNode *node);
    void removeInvisibleRows();
    int findRow(DataNode *node) const;
    DataNode *getNode(const QModelIndex &index) const;
    QList<DataNode *> getAllNodes() const { return m_rows; }
    QList<DataNode *> getCheckedNodes() const;

    // Checks.
    void setChecked(DataNode *node, bool checked);
    bool isChecked(const DataNode *node) const;
    // Called for every parameter value that arrives for a node; always false.
    bool updateParameter(DataNode *node, const QString &name);

    // Filters.
    void setFilterFile(const QVariantMap &record);
    const QVariantMap &filterFile() const { return m_record; }
    void setFilterInterval(int seconds, bool refresh);
    int filterInterval() const { return m_interval; }
    void setFilterChecked(bool on, bool refresh);
    bool filterChecked() const { return m_checkedOnly; }
    void setVisibleType(eNodeType type, bool visible, bool refresh);
    bool isTypeVisible(eNodeType type) const;
    // Checks every usable node of the project and unchecks the others.
    void usageUpdate(bool refresh);
    bool isVisible(DataNode *node) const;
    bool isUsable(DataNode *node) const;
    bool isCompatible(DataNode *node) const;
    bool isSelectedFirmware(DataNode *node) const;
    eNodeType getNodeType(DataNode *node) const;

    // "checked / total" per class 0 to 7, then for all nodes (index 8).
    QStringList getStatistic() const;

signals:
    void DataChanged(DataNode *node, bool checked);

private:
    // What a node's "ota_fw" names: the image it was told to load and from where.
    struct Target {
        QString crc;
        QString git;
        int state = StateNone;
    };
    struct Component {
        QString crc;
        QString git;
        int serial = 0;
    };

    // What the cells of one node built from its reports, each beside the report it was built
    // from. A part is rebuilt when the node's report no longer equals the copy (a copy
    // shares the report's data, so an unchanged report compares in one step).
    struct Reports {
        bool targetKnown = false;
        QJsonObject otaFw;
        Target target;
        bool stateKnown = false;
        QString state;
        bool stateTipKnown = false;
        QString stateTip;
        // The download status, read only while the node has a target.
        bool statusKnown = false;
        QJsonObject otaS;
        QString percent;
        bool percentTipKnown = false;
        QString percentTip;
        bool hardwareKnown = false;
        QJsonObject hwInfo;
        QString hardware;
        bool hardwareTipKnown = false;
        QString hardwareTip;
        bool matchKnown = false;
        QJsonObject matchHwInfo;
        QJsonArray matchHostFw;
        bool matched = false;
    };

    QList<DataNode *> documentNodes() const;
    Target target(const DataNode *node) const;
    static Target targetOf(const QJsonObject &otaFw);
    // The node's entry with its target read from the node's current "ota_fw".
    Reports &reportsWithTarget(const DataNode *node) const;
    // The entry's download status text, from the node's current "ota_s".
    const QString &percentOf(Reports &entry, const DataNode *node) const;
    bool isMatched(const DataNode *node) const;
    QString hardwareText(const DataNode *node, const QJsonValue &info, bool tooltip) const;
    QString componentOf(const Target &target) const;
    QString stateText(const Target &target, const QJsonObject &otaFw, bool tooltip) const;

    QList<DataNode *> m_rows;
    QVariantMap m_record;
    // The record's image identifiers, read once per file: every state cell compares them.
    QString m_fileCrc;
    QString m_fileGit;
    QVector<Component> m_components;
    int m_interval = 0;
    bool m_checkedOnly = true;
    bool m_typeVisible[8] = {true, true, true, true, true, true, true, true};
    QSet<QString> m_unchecked;
    mutable QHash<const DataNode *, Reports> m_reports;
};
