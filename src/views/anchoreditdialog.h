#pragma once

#include <QDialog>

class Anchor;
class DataNode;
class Document;
class SubLocation;

namespace Ui {
class AnchorEditDialog;
}

// Creates or edits one anchor: name, type, lock, position in metres relative to its area and
// the radio node associated with it. OK writes straight into the anchor and the current
// document's nodes model (a new anchor is inserted there); Cancel changes nothing. The caller
// owns the anchor and discards a new one the user cancelled.
//
// The state of "Use Z value as default" and the default height it sets are shared by every
// dialog of the process.
class AnchorEditDialog : public QDialog
{
    Q_OBJECT
public:
    AnchorEditDialog(QWidget *parent, SubLocation *area, Anchor *anchor);
    ~AnchorEditDialog() override;

public slots:
    void accept() override;

private slots:
    void on_checkbox_locked_toggled(bool locked);
    void on_groupBox_clicked(bool checked);
    void onMacChanged(int index);

private:
    // Trims the name and makes it unique among the other anchors; false (with a warning)
    // when it is blank.
    bool verifyName();
    // Asks before an association is replaced or removed; false when the user declines.
    bool verifyAssoc();
    // The node picked in the association group; null while the group is unticked.
    DataNode *chosenNode() const;
    // Metres of a spin box to model millimetres, the area's offset added, halves upward.
    static int toMillimetres(double metres, int offsetMm);

    Ui::AnchorEditDialog *ui;
    Document *m_document = nullptr;
    SubLocation *m_area = nullptr;
    Anchor *m_anchor = nullptr;
    bool m_new = false;
    int m_offsetX = 0;
    int m_offsetY = 0;
    int m_offsetZ = 0;

    static bool m_bDefault;
};
