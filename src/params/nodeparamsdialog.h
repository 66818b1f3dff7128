#pragma once

#include "document/nodeparameters.h"
#include "params/mergedvalue.h"

#include <QDialog>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

class ApiParameters;
class DataNode;
class Document;
class ParameterDelegate;
class QTimer;
class QTreeWidgetItem;

namespace Ui {
class NodeParamsDialog;
}

// The parameter editor of one radio node or a group of them: every parameter of the schema
// as a row with its format, its current value merged over the nodes ("..." where they differ)
// and a new value to send. Request asks the nodes for the selected parameters (the answers
// arrive later through the nodes model); Send writes the current row's parameter to every
// node in turn, ascending by MAC, waiting for the server each time.
//
// The dialog works on copies of the nodes' parameters, taken at construction and by Refresh
// and updated by the answers; it never writes into the nodes. Each answer updates the merge of
// its parameter by what changed (MergedValue); the tree shows the merged values once per burst
// of answers.
//
// The checked parameters are the columns of the parameters dock. The dialog asks for a change
// with ColumnVisible and follows the dock's onColumnVisible; it never changes the set itself.
//
// Not modal; deletes itself when closed. While a send waits for the server the buttons and
// the context menu are disabled and a close waits until the send ends; when the document
// stops being current meanwhile, the send is stopped and the remaining nodes are skipped.
// Close the dialog with close(), never delete it while isSending().
class NodeParamsDialog : public QDialog
{
    Q_OBJECT
public:
    // entries: the schema's parameter entries (maps); checkedKeys: the dock's columns; key: the
    // "jname" of the parameter to show first, or empty. The document current now is the
    // dialog's for its whole life.
    NodeParamsDialog(QWidget *parent, const QList<DataNode *> &nodes, const QList<QVariant> &entries,
                     const QStringList &checkedKeys, const QString &key);
    ~NodeParamsDialog() override;

    // The MACs of the dialog's nodes, ascending, joined by ", ".
    QString getNodesMac() const;
    bool isSending() const { return m_sender != nullptr; }

    // How long a request waits for the nodes' answers before the ones that kept quiet are
    // reported in the log (their values stay "?").
    static constexpr int DefaultAnswerWaitMs = 5000;
    void setAnswerWaitMs(int ms);

    // The check of one field's new value before its object is sent: "IPV4" and "IPV6" fields
    // are checked as dotted addresses of 4 and 6 sections, other formats pass. Each appends at
    // most one message to errors.
    static bool checkItem(const QMap<QString, QVariant> &map, const QVariant &value, QStringList &errors);
    static bool checkIP(const QMap<QString, QVariant> &map, const QString &text, int sections, QStringList &errors);

signals:
    // The wish that the parameter key be shown (or hidden) as a column of the dock.
    void ColumnVisible(QObject *owner, const QString &key, bool bVisible);

public slots:
    // The dock showed or hid the column of key.
    void onColumnVisible(QObject *owner, const QString &key, bool bVisible);
    void onParameterReceived(DataNode *node, QString field, QJsonValue value, bool bChanged);

private slots:
    void onTreeItemChanged(QTreeWidgetItem *item, int column);
    void onItemSelectionChanged();
    void onContextMenuRequested(const QPoint &pos);
    void onSetChecked();
    void onSetUnchecked();
    void on_button_request_clicked();
    void on_button_send_clicked();
    void on_button_refresh_clicked();
    void on_checkbox_show_unchecked_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void reportUnanswered();
    // The document current at construction while it still is; null otherwise.
    Document *document() const;

    void initTree();
    void addObject(QTreeWidgetItem *item, const QVariantList &fields, bool readOnly);
    void setTypeAttr(QTreeWidgetItem *item, const QString &format);
    void setTypeAttr(QTreeWidgetItem *item, const QVariantMap &map);
    void setReadOnlyAttr(QTreeWidgetItem *item, bool readOnly);
    bool itemIsReadOnly(const QTreeWidgetItem *item) const;

    void initParameters(const QList<DataNode *> &nodes);
    void initParameters();
    void calcParameters();
    void calcParameter(const QString &key);
    // Shows the merged values of the parameters that answers changed since the last time.
    void updateStaleParameters();

    void updateCurValues();
    void updateCurValues(QTreeWidgetItem *item, const QJsonValue &value, bool present);
    void updateNewValues(QTreeWidgetItem *item, const QJsonValue &value);
    static bool hasEmptyNewValue(const QTreeWidgetItem *item);
    static QVariant value2variant(const QJsonValue &value, bool shortForm);
    void collect(QTreeWidgetItem *item);

    QTreeWidgetItem *findItemByKey(const QString &key) const;
    void setItemChecked(QTreeWidgetItem *item);
    void emitChecked(bool checked);
    void setRequestAttr(const QList<QTreeWidgetItem *> &items);
    void setRequestAttr(QTreeWidgetItem *item);
    QJsonValue getValueForSending(QTreeWidgetItem *item, QStringList &errors) const;
    bool checkActions();
    void setButtonsEnabled();

    Ui::NodeParamsDialog *ui;
    ParameterDelegate *m_delegate = nullptr;
    QList<QVariant> m_entries;
    QSet<QString> m_checked;
    // Copies of the nodes' parameters by MAC, ascending, and an index into them.
    QMap<QString, NodeParameters> m_nodes;
    QHash<QString, NodeParameters *> m_nodeIndex;
    // The value of each parameter merged over all nodes; absent when no node has it.
    NodeParameters m_parameters;

    // What the dialog keeps per parameter key, so that an answer costs one look-up.
    struct ParameterState
    {
        QTreeWidgetItem *item = nullptr; // the first top-level row of the key
        MergedValue merged;              // over the node copies, updated answer by answer
        int holders = 0;                 // node copies that have the parameter
        bool stale = false;              // answered since the tree last showed the merge
        bool unfilled = false;           // a new-value cell of the row may still be empty
    };
    QHash<QString, ParameterState> m_states;
    QPointer<Document> m_document;

    QStringList m_staleKeys;
    QTimer *m_mergeTimer = nullptr;

    // The answers the last requests still wait for: MAC to parameter keys.
    QMap<QString, QSet<QString>> m_awaited;
    QTimer *m_answerTimer = nullptr;

    // Set while a send waits for the server.
    ApiParameters *m_sender = nullptr;
    bool m_closeRequested = false;
    bool m_deleteRequested = false;
    // Set while the dialog itself fills cells: only the user's edits are collected.
    bool m_filling = false;
};
