/*
 * Turns a name template into new names for a list of anchors, previews them in a table and applies
 * them on OK. A change of the template text runs applyTemplate over the current names, writes the
 * results into the preview cells and records whether the template was bad. accept() then works
 * from those cells and that flag rather than reading the template again, and rename() writes the
 * cell texts to the anchors. m_entries ties all this together: it is filled once, before the
 * stored template is loaded, and keeps the numbering order however the table is sorted.
 */
#include "views/renamedialog.h"

#include "ui_renamedialog.h"

#include "common/promptservice.h"
#include "common/windowgeometry.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "views/anchorsorter.h"

#include <QBrush>
#include <QHeaderView>
#include <QSet>
#include <QSettings>

#include <algorithm>

namespace {

const QString kGeometry = QStringLiteral("geometry");
const QString kHeaderGeometry = QStringLiteral("header_geometry");
const QString kHeaderState = QStringLiteral("header_state");
const QString kSplitterState = QStringLiteral("splitter_state");

const QString kBadPlaceholder = QStringLiteral("{ERROR}");
const QString kUnclosedPlaceholder = QStringLiteral("{ERROR");

// With this default a plain {NAME} copies at most the first 255 characters of a name.
constexpr int kDefaultNameLength = 255;
// Longer numbers are refused: each keystroke of the preview builds them for every anchor.
constexpr int kMaxNumberLength = 64;

// Accepts ASCII digits alone. Qt's number parsing would also take surrounding blanks or a plus
// sign, so the readers below check with this first.
bool isDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// An empty piece keeps the default; otherwise decimal digits within 32 bits.
bool readUnsigned(const QString &piece, quint32 defaultValue, quint32 &value)
{
    if (piece.isEmpty()) {
        value = defaultValue;
        return true;
    }
    bool ok = false;
    // ok stays false when the digit check fails, and toUInt clears it on overflow: 4294967295 is
    // read, 4294967296 is refused.
    value = isDigits(piece) ? piece.toUInt(&ok) : 0;
    return ok;
}

// An empty piece keeps the default; otherwise a non-zero signed decimal number.
bool readNonZero(const QString &piece, int defaultValue, int &value)
{
    if (piece.isEmpty()) {
        value = defaultValue;
        return true;
    }
    const bool signedText = piece.startsWith(QLatin1Char('-')) || piece.startsWith(QLatin1Char('+'));
    bool ok = false;
    // The sign is cut off just for the digit check, while toInt gets the whole piece. "-3" passes,
    // but "+-3" leaves "-3" to the check and is refused, as is a lone "-".
    value = isDigits(signedText ? piece.mid(1) : piece) ? piece.toInt(&ok) : 0;
    return ok && value != 0;
}

// The new names as the template is read: each piece goes to every name at once.
class TemplateReader
{
public:
    explicit TemplateReader(const QStringList &currentNames)
        : m_currentNames(currentNames)
        , m_newNames(QVector<QString>(currentNames.size()).toList())
    {
    }

    // Collects literal text until a "{" and flushes it before the placeholder is handled, which
    // keeps the parts in template order. A "}" outside a placeholder is ordinary text. For two
    // names, "A-{NUM}" first gives "A-" and "A-", then "A-1" and "A-2".
    void read(const QString &nameTemplate)
    {
        QString literal;
        int at = 0;
        while (at < nameTemplate.size()) {
            const QChar c = nameTemplate.at(at);
            if (c != QLatin1Char('{')) {
                literal += c;
                ++at;
                continue;
            }
            addString(literal);
            literal.clear();
            // The first "}" closes the placeholder, so braces do not nest: "{a{NUM}" has the body
            // "a{NUM" and is bad.
            const int close = nameTemplate.indexOf(QLatin1Char('}'), at + 1);
            if (close < 0) {
                addString(kUnclosedPlaceholder);
                m_error = true;
                return;
            }
            // A bad placeholder does not stop the reading: "{X}-{NUM}" yields "{ERROR}-1" for the
            // first name, so the preview shows the rest of the template too.
            if (!addPattern(nameTemplate.mid(at + 1, close - at - 1))) {
                addString(kBadPlaceholder);
                m_error = true;
            }
            at = close + 1;
        }
        addString(literal);
    }

    const QStringList &newNames() const { return m_newNames; }
    bool hasError() const { return m_error; }

private:
    void addString(const QString &text)
    {
        if (text.isEmpty())
            return;
        for (QString &name : m_newNames)
            name += text;
    }

    bool addPattern(const QString &body)
    {
        // Empty parts are kept by split, so "NUM::4" gives three pieces with an empty start, which
        // then takes its default.
        const QStringList pieces = body.split(QLatin1Char(':'));
        if (pieces.size() > 3)
            return false;
        if (pieces.first() == QLatin1String("NUM"))
            return addNumPattern(pieces);
        if (pieces.first() == QLatin1String("NAME"))
            return addNamePattern(pieces);
        return false;
    }

    bool addNumPattern(const QStringList &pieces)
    {
        quint32 start = 1;
        quint32 length = 1;
        // value() returns an empty string for a piece that is not there, so {NUM}, {NUM:} and
        // {NUM::} all mean start 1, length 1. The length limit is tested before any name is
        // touched, so a refused placeholder adds no partial text.
        if (!readUnsigned(pieces.value(1), 1, start) || !readUnsigned(pieces.value(2), 1, length)
            || length > kMaxNumberLength)
            return false;
        quint32 number = start;
        // The length is a minimum width, as rightJustified does not cut longer text: {NUM:9:2}
        // gives 09, 10, 11 and {NUM:100:2} starts with 100.
        for (QString &name : m_newNames)
            name += QString::number(number++).rightJustified(static_cast<int>(length), QLatin1Char('0'));
        return true;
    }

    bool addNamePattern(const QStringList &pieces)
    {
        int pos = 1;
        int length = kDefaultNameLength;
        if (!readNonZero(pieces.value(1), 1, pos) || !readNonZero(pieces.value(2), kDefaultNameLength, length))
            return false;
        for (int i = 0; i < m_newNames.size(); ++i) {
            const QString &current = m_currentNames.at(i);
            // Character positions from 1; 64 bits keep the sums of extreme numbers exact.
            const qint64 size = current.size();
            // A negative pos counts back from the end, -1 being the last character. For "Anchor7"
            // (size 7), {NAME:-3} gives at = 7 - 3 + 1 = 5, first = 5 and last = 259, which is cut
            // to 7, so the slice is "or7".
            const qint64 at = pos > 0 ? pos : size + pos + 1;
            // With a negative length the slice ends at pos: {NAME:4:-2} on "Anchor7" gives first =
            // 4 - 2 + 1 = 3 and last = 4, so "ch".
            qint64 first = length > 0 ? at : at + length + 1;
            qint64 last = length > 0 ? at + length - 1 : at;
            first = qMax<qint64>(first, 1);
            last = qMin(last, size);
            // A slice wholly outside the name adds nothing and is no error: {NAME:9} on a name of
            // 7 characters has first = 9 and last = 7.
            if (first <= last)
                m_newNames[i] += current.mid(static_cast<int>(first - 1), static_cast<int>(last - first + 1));
        }
        return true;
    }

    // A reference, not a copy: the list given to the constructor must outlive the reader.
    const QStringList &m_currentNames;
    QStringList m_newNames;
    bool m_error = false;
};

// Null when there is no current document; callers check for that before using the model.
NodesModel *currentNodesModel()
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    return document ? document->getNodesModel() : nullptr;
}

} // namespace

RenameDialog::RenameDialog(const QList<Anchor *> &anchors, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::RenameDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QTableWidget *table = ui->previewTable;
    // The rows stay in numbering order until the user sorts them by a column.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    ui->search_box->setView(table);

    const QList<Anchor *> ordered = AnchorSorter::SortLeftRightBottomTop(anchors, RowToleranceMm);
    // With sorting on, setting an item can move its row at once, and the second cell would then
    // land in another anchor's row.
    table->setSortingEnabled(false);
    table->setRowCount(ordered.size());
    for (int row = 0; row < ordered.size(); ++row) {
        Entry entry{ordered.at(row), new QTableWidgetItem(ordered.at(row)->getName()), new QTableWidgetItem()};
        table->setItem(row, 0, entry.currentName);
        table->setItem(row, 1, entry.newName);
        m_entries.append(entry);
    }
    table->setSortingEnabled(true);
    // Must come after m_entries is filled: setting the stored template emits textChanged, whose
    // slot fills the preview from the entries.
    readSettings();
}

RenameDialog::~RenameDialog()
{
    // Reads the widgets, so it has to run before ui is deleted. Being in the destructor, it stores
    // the settings after Cancel as well as after OK.
    writeSettings();
    delete ui;
}

QStringList RenameDialog::applyTemplate(const QString &nameTemplate, const QStringList &currentNames,
                                        bool &templateError)
{
    TemplateReader reader(currentNames);
    reader.read(nameTemplate);
    templateError = reader.hasError();
    return reader.newNames();
}

void RenameDialog::accept()
{
    // A template that leaves a name blank fails as a bad one does: an anchor needs a name.
    if (m_templateError || ui->templateLineEdit->text().isEmpty() || !hasNewNames()) {
        PromptService::getInstance()->message(
            QMessageBox::Critical, this, tr("Error"),
            tr("Renaming failed due to a template error. Please check the template and try again."),
            QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    if (hasDuplicateNames()) {
        const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
            QMessageBox::Warning, this, tr("Duplication"),
            tr("Duplicate anchor names detected. A unique suffix will be automatically added to ensure "
               "uniqueness."),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton);
        if (answer != QMessageBox::Ok)
            return;
    }
    // The anchors hold their new names before the dialog reports acceptance, so code waiting for
    // that finds the renaming done.
    rename();
    QDialog::accept();
}

void RenameDialog::on_numInsertBtn_clicked()
{
    // Goes in at the cursor, replacing any selected text. The empty pieces stand for the defaults,
    // so the placeholder is valid at once and the preview updates through textChanged.
    ui->templateLineEdit->insert(QStringLiteral("{NUM::}"));
}

void RenameDialog::on_nameInsertBtn_clicked()
{
    ui->templateLineEdit->insert(QStringLiteral("{NAME::}"));
}

void RenameDialog::on_templateLineEdit_textChanged(const QString &text)
{
    // Names are taken in entry order, not table order, so sorting the preview does not change
    // which number an anchor gets.
    QStringList currentNames;
    for (const Entry &entry : qAsConst(m_entries))
        currentNames.append(entry.currentName->text());
    bool error = false;
    const QStringList newNames = applyTemplate(text, currentNames, error);

    QTableWidget *table = ui->previewTable;
    // Rows would otherwise be moved while the cells are being rewritten; switching sorting back on
    // at the end sorts them once.
    table->setSortingEnabled(false);
    for (int i = 0; i < m_entries.size(); ++i)
        m_entries.at(i).newName->setText(newNames.at(i));
    setTemplateError(error);
    table->setSortingEnabled(true);
}

void RenameDialog::readSettings()
{
    QSettings settings;
    settings.beginGroup(objectName());
    WindowGeometry::restoreSaved(this, settings.value(kGeometry).toByteArray());
    ui->templateLineEdit->setText(m_storedTemplate.read(settings).toString());
    // Takes the text back from the line edit, so that it has the same source as the text
    // writeSettings passes to save().
    m_storedTemplate.take(ui->templateLineEdit->text());
    QHeaderView *header = ui->previewTable->horizontalHeader();
    const QByteArray headerState = settings.value(kHeaderState).toByteArray();
    if (!headerState.isEmpty())
        header->restoreState(headerState);
    const QByteArray headerGeometry = settings.value(kHeaderGeometry).toByteArray();
    if (!headerGeometry.isEmpty())
        header->restoreGeometry(headerGeometry);
    const QByteArray splitterState = settings.value(kSplitterState).toByteArray();
    if (!splitterState.isEmpty())
        ui->splitter->restoreState(splitterState);
}

void RenameDialog::writeSettings()
{
    QSettings settings;
    settings.beginGroup(objectName());
    settings.setValue(kGeometry, WindowGeometry::toStore(this, settings.value(kGeometry).toByteArray()));
    m_storedTemplate.save(settings, ui->templateLineEdit->text());
    settings.setValue(kHeaderGeometry, ui->previewTable->horizontalHeader()->saveGeometry());
    settings.setValue(kHeaderState, ui->previewTable->horizontalHeader()->saveState());
    settings.setValue(kSplitterState, ui->splitter->saveState());
}

void RenameDialog::setTemplateError(bool error)
{
    m_templateError = error;
    for (const Entry &entry : qAsConst(m_entries)) {
        // Without an error the new name copies the colour of the current name's cell, which also
        // removes the red left by an earlier bad template.
        entry.newName->setData(Qt::ForegroundRole, error ? QVariant(QBrush(Qt::red))
                                                         : entry.currentName->data(Qt::ForegroundRole));
    }
}

bool RenameDialog::hasNewNames() const
{
    return std::all_of(m_entries.cbegin(), m_entries.cend(),
                       [](const Entry &entry) { return !entry.newName->text().trimmed().isEmpty(); });
}

// Names held by the anchors being renamed are not looked up in the model, because their holders
// are about to give them up: swapping A1 and A2 is no duplicate, while giving A2 to both is.
// Without a model, just the new names are compared with one another.
bool RenameDialog::hasDuplicateNames() const
{
    NodesModel *nodes = currentNodesModel();
    QSet<QString> currentNames;
    for (const Entry &entry : m_entries)
        currentNames.insert(entry.anchor->getName());
    QSet<QString> given;
    for (const Entry &entry : m_entries) {
        const QString name = entry.newName->text();
        if (given.contains(name))
            return true;
        if (!currentNames.contains(name) && nodes && !nodes->isAnchorNameUnique(entry.anchor, name))
            return true;
        given.insert(name);
    }
    return false;
}

void RenameDialog::rename()
{
    NodesModel *nodes = currentNodesModel();
    QList<Anchor *> renamed;
    QStringList previousNames;
    for (const Entry &entry : qAsConst(m_entries)) {
        // Kept in entry order, so the second loop can compare by index.
        previousNames.append(entry.anchor->getName());
        entry.anchor->setName(entry.newName->text());
    }
    // Suffixes go on only once every anchor holds its new name, and each anchor is
    // announced with its final name; an anchor whose name came out unchanged is not
    // reported as changed.
    for (int i = 0; i < m_entries.size(); ++i) {
        Anchor *anchor = m_entries.at(i).anchor;
        if (nodes)
            nodes->checkAnchorNameUniqueness(anchor);
        // The name is read again here because the uniqueness check may have altered it.
        if (anchor->getName() != previousNames.at(i))
            renamed.append(anchor);
    }
    for (Anchor *anchor : qAsConst(renamed)) {
        if (nodes)
            nodes->updateAnchor(anchor, true);
    }
}
