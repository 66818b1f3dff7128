#include "common/maskedhistory.h"

#include "common/promptservice.h"
#include "network/apibase.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QVector>

namespace {
const QString kMask = QStringLiteral("***");

// A value every rule of the masking takes for a secret where one stands: letters and
// digits mixed and long. The number tells one stand-in from the next.
QString standIn(int number)
{
    return QStringLiteral("Zq9Masked%1Stand7In").arg(number);
}
} // namespace

QString MaskedHistory::entryOf(const QString &text)
{
    return ApiBase::maskSecrets(text);
}

QStringList MaskedHistory::entriesOf(const QStringList &stored, int limit)
{
    QStringList entries;
    for (const QString &text : stored) {
        if (entries.size() >= limit)
            break;
        const QString entry = entryOf(text);
        if (!entries.contains(entry))
            entries.append(entry);
    }
    return entries;
}

// Each "***" is put back as a stand-in that looks like a secret; one that the masking takes
// out again stood where a secret goes.
int MaskedHistory::maskedSecretAt(const QString &text)
{
    QVector<int> starts;
    for (int at = text.indexOf(kMask); at >= 0; at = text.indexOf(kMask, at + kMask.size()))
        starts.append(at);
    if (starts.isEmpty())
        return -1;
    QString probe;
    probe.reserve(text.size() + starts.size() * 24);
    int from = 0;
    for (int i = 0; i < starts.size(); ++i) {
        probe += text.midRef(from, starts.at(i) - from);
        probe += standIn(i);
        from = starts.at(i) + kMask.size();
    }
    probe += text.midRef(from);
    const QString masked = ApiBase::maskSecrets(probe);
    for (int i = 0; i < starts.size(); ++i) {
        if (!masked.contains(standIn(i)))
            return starts.at(i);
    }
    return -1;
}

void MaskedHistory::selectMaskOnPick(QComboBox *box)
{
    // The box has put the entry into its field when it says the entry was picked.
    QObject::connect(box, QOverload<int>::of(&QComboBox::activated), box, [box](int) { selectMask(box); });
}

bool MaskedHistory::checkSendable(QComboBox *box, QWidget *parent, const QString &title)
{
    if (maskedSecretAt(box->currentText()) < 0)
        return true;
    PromptService::getInstance()->message(QMessageBox::Warning, parent, title, refusalText(), QMessageBox::Ok,
                                          QMessageBox::NoButton, Qt::PlainText);
    box->setFocus(Qt::OtherFocusReason);
    selectMask(box);
    return false;
}

QString MaskedHistory::refusalText()
{
    return QCoreApplication::translate("MaskedHistory",
                                       "The text still holds \"***\" where a secret was: the history never keeps "
                                       "secrets. Type the secret in place of \"***\" and send again.");
}

bool MaskedHistory::selectMask(QComboBox *box)
{
    QLineEdit *field = box->lineEdit();
    if (!field)
        return false;
    const int at = maskedSecretAt(field->text());
    if (at < 0)
        return false;
    field->setSelection(at, kMask.size());
    return true;
}
