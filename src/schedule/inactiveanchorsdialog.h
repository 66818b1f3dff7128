#pragma once

#include "document/enotify.h"

#include <QDialog>
#include <QJsonValue>
#include <QPointer>
#include <QString>

class Anchor;
class DataNode;
class Document;
class InactiveAnchorsModel;
class QSortFilterProxyModel;

namespace Ui {
class InactiveAnchorsDialog;
}

// "Unreplied anchors": the anchors that have not reported the live TDOA schedule, with their
// area, MAC, router role, last-heard time and responsiveness. Its selection follows the
// project's anchor selection both ways; the user asks the anchors again, all of them (through
// the schedule dock that is the dialog's parent: its on_button_request_clicked slot) or only
// the selected ones.
//
// Modeless and deleted when closed. It stays with the document that was current when it was
// made; opened without one it lists nothing and follows nothing.
class InactiveAnchorsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit InactiveAnchorsDialog(QWidget *parent);
    ~InactiveAnchorsDialog() override;

    // Shows the project's anchor selection as the table's selection, scrolled to the first.
    void selectItems();
    // True when a header layout was saved.
    bool readSettings();
    void writeSettings() const;
    void setConnectSelection(bool connected);
    void setConnectNotify(bool connected);

    InactiveAnchorsModel *getModel() const { return m_model; }

public slots:
    void onSelectionChanged();
    void onNotifyAnchorEvent(eNotify code, Anchor *anchor);
    void onParameterReceived(DataNode *node, QString name, QJsonValue value, bool changed);
    void onContextMenuRequested(const QPoint &position);
    void onRequestSelectedItems();

private:
    // The anchors of the selected rows, in the selection model's order.
    QList<Anchor *> selectedAnchors() const;
    // Makes the dialog wide enough for every column, its last one too, as far as the screen
    // allows: for a dialog that opens without a size of the user's.
    void widenToShowColumns();

    Ui::InactiveAnchorsDialog *ui = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    InactiveAnchorsModel *m_model = nullptr;
    QPointer<Document> m_document;
    // The size and place the user left the dialog with were restored.
    bool m_sizeRestored = false;
};
