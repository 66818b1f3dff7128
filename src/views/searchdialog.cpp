/*
 * Collects a search text and its options and remembers earlier texts; the searching is left to
 * whatever receives the Search signal and reads the getters. The constructor loads the stored
 * state and then puts the given text on top, and the destructor saves it. Window geometry goes to
 * QSettings, while the text history and the options travel as one map through VornSetting.
 */
#include "views/searchdialog.h"
#include "ui_searchdialog.h"

#include "app/vornsetting.h"
#include "common/windowgeometry.h"

#include <QPushButton>
#include <QSettings>

namespace {

const char *const SettingsGroup = "SearchDialog";
const char *const GeometryKey = "geometry";
const char *const SearchKey = "Search";
const char *const TextKey = "text";
const char *const WholeWordsKey = "whole_words";
const char *const CaseSensitiveKey = "case_sensitive";
const char *const BackwardKey = "backward";

bool isMap(const QVariant &value)
{
    // Both forms are accepted because toMap() converts either of them.
    return value.type() == QVariant::Map || value.type() == QVariant::Hash;
}

bool isList(const QVariant &value)
{
    return value.type() == QVariant::StringList || value.type() == QVariant::List;
}

} // namespace

SearchDialog::SearchDialog(QWidget *parent, const QString &text)
    : QDialog(parent)
    , ui(new Ui::SearchDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Comes before the given text is set: filling the combo box with history can change its edit
    // text, and the caller's text has to win.
    loadSettings();
    ui->combo_box_text->setEditText(text);
    handleTextItems(text);
}

SearchDialog::~SearchDialog()
{
    // Reads the widgets, so it must run before ui is deleted; it runs however the dialog was
    // closed.
    saveSettings();
    delete ui;
}

QString SearchDialog::getText() const
{
    return ui->combo_box_text->currentText();
}

bool SearchDialog::getWholeWords() const
{
    return ui->check_box_word->isChecked();
}

bool SearchDialog::getCaseSensitive() const
{
    return ui->check_box_case->isChecked();
}

bool SearchDialog::getBackward() const
{
    return ui->check_box_back->isChecked();
}

// Moves a text to the front of the history: with a, b, c stored, b gives b, a, c. The match is
// exact and respects case, so "Foo" and "foo" are separate entries. Empty text is not added.
void SearchDialog::handleTextItems(const QString &text)
{
    QComboBox *combo = ui->combo_box_text;
    // Removes repeated entries too, with a bound of 100 rounds.
    for (int removals = 0; removals < 100; ++removals) {
        const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0)
            break;
        combo->removeItem(index);
    }
    if (!text.isEmpty())
        combo->insertItem(0, text);
    // Set last, since removing or inserting items can change the edit text.
    combo->setEditText(text);
}

void SearchDialog::on_button_box_clicked(QAbstractButton *button)
{
    switch (ui->button_box->standardButton(button)) {
    case QDialogButtonBox::Ok:
        // The history is updated before the signal, so receivers see the text already in place.
        handleTextItems(ui->combo_box_text->currentText());
        emit Search();
        break;
    case QDialogButtonBox::Cancel:
        reject();
        break;
    default:
        break;
    }
}

void SearchDialog::loadSettings()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(SettingsGroup));
    const QByteArray geometry = settings.value(QLatin1String(GeometryKey)).toByteArray();
    settings.endGroup();
    if (!geometry.isEmpty())
        WindowGeometry::restoreSaved(this, geometry);

    // The stored hash comes back from the preferences blob as JSON types; anything of
    // another shape is ignored rather than half read.
    const QVariant stored = VornSetting::getInstance()->value(QLatin1String(SearchKey));
    // Leaves the check boxes and the history as the form set them up.
    if (!isMap(stored))
        return;
    const QVariantMap search = stored.toMap();
    const QVariant history = search.value(QLatin1String(TextKey));
    if (isList(history)) {
        QStringList texts;
        for (const QVariant &entry : history.toList()) {
            // Entries that are not strings are skipped one by one; the rest of the history is
            // still used.
            if (entry.type() == QVariant::String)
                texts.append(entry.toString());
        }
        ui->combo_box_text->addItems(texts.mid(0, MaxHistory));
    }
    auto readBool = [&search](const char *key) {
        const QVariant value = search.value(QLatin1String(key));
        // The type is checked because toBool() would also turn other types, such as the text
        // "true", into a value. A missing key reads as false.
        return value.type() == QVariant::Bool && value.toBool();
    };
    ui->check_box_word->setChecked(readBool(WholeWordsKey));
    ui->check_box_case->setChecked(readBool(CaseSensitiveKey));
    ui->check_box_back->setChecked(readBool(BackwardKey));
}

void SearchDialog::saveSettings()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(SettingsGroup));
    settings.setValue(QLatin1String(GeometryKey), WindowGeometry::toStore(this, settings.value(QLatin1String(GeometryKey)).toByteArray()));
    settings.endGroup();

    QStringList texts;
    // New texts are inserted at the front, so the limit drops the oldest ones. The list's items
    // are saved, not the text being edited.
    const int count = qMin(ui->combo_box_text->count(), int(MaxHistory));
    for (int i = 0; i < count; ++i)
        texts.append(ui->combo_box_text->itemText(i));
    QVariantMap search;
    search.insert(QLatin1String(TextKey), texts);
    search.insert(QLatin1String(WholeWordsKey), getWholeWords());
    search.insert(QLatin1String(CaseSensitiveKey), getCaseSensitive());
    search.insert(QLatin1String(BackwardKey), getBackward());

    VornSetting *preferences = VornSetting::getInstance();
    preferences->insert(QLatin1String(SearchKey), search);
    preferences->notifyChanged(QLatin1String(SearchKey), search);
}
