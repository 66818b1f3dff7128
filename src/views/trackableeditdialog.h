#pragma once

#include <QDialog>

#include <memory>

class DataNode;
class Document;
class Position;
class QLineEdit;
class TrackableObject;

namespace Ui {
class TrackableEditDialog;
}

// Creates or edits one trackable: name, type, update interval, default height and the tag
// associated with it; the category and the stationary flag follow the type and are shown
// only. OK writes into the trackable, hands it to the current document's nodes model
// (inserted when new, announced as updated otherwise), selects it and applies the
// association change. Cancel changes nothing: a trackable the dialog created is deleted, and
// the name proposed for an unnamed trackable is only proposed.
//
// An interval that is not one of the offered steps (say 3 s read from the server) is offered
// as an entry of its own, so that OK keeps what the user did not touch.
class TrackableEditDialog : public QDialog
{
    Q_OBJECT
public:
    // With a null trackable the dialog creates a new one.
    TrackableEditDialog(QWidget *parent, TrackableObject *trackable);
    ~TrackableEditDialog() override;

public slots:
    void accept() override;
    void reject() override;

private slots:
    void onTypeChanged(int index);
    void onMacChanged(int index);

private:
    void initControls();
    // False, with a warning, for a blank name; asks before a duplicate name is kept.
    bool verifyName();
    // Asks before an association is replaced or removed; false when the user declines.
    bool verifyAssoc();
    void updateStationary(bool stationary);
    // Selects the interval, "None" (disabled) for asset and stationary tags.
    void updateInterval(double seconds);
    void updatePosition(const Position &position);
    static void updateCoord(QLineEdit *edit, const Position &position, const char *key, int offset);
    // The node picked in the association group; null while the group is unticked.
    DataNode *chosenNode() const;

    Ui::TrackableEditDialog *ui;
    Document *m_document = nullptr;
    TrackableObject *m_trackable = nullptr;
    // The trackable the dialog made, until OK hands it to the nodes model.
    std::unique_ptr<TrackableObject> m_created;
    QString m_currentType;
};
