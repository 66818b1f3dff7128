#pragma once

#include "common/sharedsetting.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class Anchor;
class QTableWidgetItem;

namespace Ui {
class RenameDialog;
}

// Renames a set of anchors in one go from a name template, numbering them in reading
// order on the floor plan. A preview lists every anchor's current and new name while the
// template is typed; no anchor changes before OK. The last template is offered again by
// the next dialog.
//
// Template: literal text with placeholders
//   {NUM[:start[:length]]}   a running number from start (1), zero-filled to at least
//                            length digits (1, at most 64),
//   {NAME[:pos[:length]]}    a slice of the current name: from character pos (1; negative
//                            counts from the end), length characters (255; negative ends
//                            the slice at pos).
// A bad placeholder becomes "{ERROR}", an unclosed "{" ends the template with "{ERROR".
class RenameDialog : public QDialog
{
    Q_OBJECT
public:
    RenameDialog(const QList<Anchor *> &anchors, QWidget *parent = nullptr);
    ~RenameDialog() override;

    // The new names the template gives names in numbering order (as many as given);
    // templateError tells whether any placeholder was bad.
    static QStringList applyTemplate(const QString &nameTemplate, const QStringList &currentNames,
                                     bool &templateError);

    // The row separation of the numbering order, in millimetres.
    static constexpr double RowToleranceMm = 500.0;

public slots:
    void accept() override;

private slots:
    void on_numInsertBtn_clicked();
    void on_nameInsertBtn_clicked();
    void on_templateLineEdit_textChanged(const QString &text);

private:
    // One anchor with its two cells in the preview, in numbering order; the cells stay
    // the same items whichever way the user sorts the preview.
    struct Entry
    {
        Anchor *anchor;
        QTableWidgetItem *currentName;
        QTableWidgetItem *newName;
    };

    void readSettings();
    void writeSettings();
    void setTemplateError(bool error);
    // True when every new name holds more than blanks.
    bool hasNewNames() const;
    // True when a new name repeats an earlier entry's or belongs to another anchor.
    bool hasDuplicateNames() const;
    void rename();

    Ui::RenameDialog *ui;
    QList<Entry> m_entries;
    bool m_templateError = false;
    SharedSetting m_storedTemplate{QStringLiteral("template")}; // written when this copy changed it
};
