#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;

// The histories of what a user types into a field (the consoles' requests and commands, the
// addresses tried) list and store each text as the log shows it: a secret in it is masked,
// "***" in its place. Picked again from the list, such an entry must not go out with the
// mask where the secret was, unnoticed: picking it selects the mask, so that what the user
// types next takes its place, and a text that still holds one is not sent and the user is
// told why.
//
// GUI thread only (the masking itself is safe anywhere).
class MaskedHistory
{
public:
    // The text as a history lists and stores it.
    static QString entryOf(const QString &text);
    // A stored history as the list shows it: each entry masked (an earlier run may have
    // stored it in the clear), entries that mask alike once, at most limit of them in order.
    static QStringList entriesOf(const QStringList &stored, int limit);

    // Where the first mask that stands in a secret's place starts in text, or -1. A "***" of
    // the text's own (a pattern, a comment) is none.
    static int maskedSecretAt(const QString &text);

    // Picking an entry that holds a masked secret from box's list selects the mask in the
    // box's field. The box must be editable.
    static void selectMaskOnPick(QComboBox *box);
    // Whether the text in box may be sent. One that still holds a masked secret may not: the
    // user is told why (through the prompt service, titled title), and the mask is selected.
    static bool checkSendable(QComboBox *box, QWidget *parent, const QString &title);
    // The message that says why.
    static QString refusalText();

private:
    // Selects the first masked secret in box's field; false when there is none.
    static bool selectMask(QComboBox *box);
};
