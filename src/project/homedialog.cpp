/*
 * Shows the history as a list and turns the user's action into a result code with properties. Each
 * row carries a copy of its item under Qt::UserRole, which Delegate paints, the search reads and
 * the slots turn back into properties. Creating, opening, loading and reopening end in choose(),
 * which closes the dialog; removing and clearing change both history and list and leave it open.
 */
#include "project/homedialog.h"
#include "ui_homedialog.h"

#include "common/promptservice.h"
#include "common/windowgeometry.h"
#include "project/delegate.h"
#include "project/dochistory.h"

#include <QMenu>

namespace {
const QString kFilePath = QStringLiteral("filepath");

bool isFileItem(const QVariantHash &item)
{
    return !item.value(kFilePath).toString().isEmpty();
}
}

HomeDialog::HomeDialog(QWidget *parent, DocHistory &history)
    : QDialog(parent)
    , ui(new Ui::HomeDialog)
    , m_history(history)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->button_projects_new, &QToolButton::clicked, this, &HomeDialog::onNewProject);
    connect(ui->button_projects_open, &QToolButton::clicked, this, &HomeDialog::onOpenProject);
    connect(ui->button_projects_connect, &QToolButton::clicked, this, &HomeDialog::onLoadProject);
    connect(ui->listRecent, &QListWidget::itemActivated, this, &HomeDialog::onItemSelected);
    connect(ui->listRecent, &QListWidget::customContextMenuRequested, this,
            &HomeDialog::onCustomContextMenuRequested);
    // Rows follow the history's order, most recent first.
    for (const IProperties &item : m_history.getItems()) {
        auto *row = new QListWidgetItem(ui->listRecent);
        row->setData(Qt::UserRole, QVariantHash(item));
    }
    // The view does not take ownership of its delegate; passing the list to the constructor makes
    // it the parent that deletes it.
    ui->listRecent->setItemDelegate(new Delegate(ui->listRecent));
    loadSettings();
}

HomeDialog::~HomeDialog()
{
    // Runs in the destructor, so the settings are saved after a cancelled dialog as well as after
    // a choice.
    saveSettings();
    delete ui;
}

void HomeDialog::loadSettings()
{
    WindowGeometry::restore(this);
}

void HomeDialog::saveSettings()
{
    WindowGeometry::save(this);
}

void HomeDialog::choose(int result, const IProperties &properties)
{
    // Both fields are set before accept() ends the dialog, so they are ready when the caller reads
    // them. A cancelled dialog leaves m_result at NoChoice.
    m_properties = properties;
    m_result = result;
    accept();
}

// Rebuilds the item from the current row's data; without a current row the result is empty.
IProperties HomeDialog::currentRowProperties() const
{
    IProperties properties;
    if (const QListWidgetItem *row = ui->listRecent->currentItem()) {
        const QVariantHash item = row->data(Qt::UserRole).toHash();
        for (auto it = item.cbegin(); it != item.cend(); ++it)
            properties.insert(it.key(), it.value());
    }
    return properties;
}

void HomeDialog::onNewProject()
{
    choose(NewProject, IProperties());
}

void HomeDialog::onOpenProject()
{
    choose(OpenProject, IProperties());
}

void HomeDialog::onLoadProject()
{
    // Unlike the two slots above, this passes on the current row's data, whether it is a file or a
    // server item.
    choose(LoadProject, currentRowProperties());
}

void HomeDialog::onItemSelected(QListWidgetItem *item)
{
    if (!item)
        return;
    // The properties come from the current row, not from the argument; onSelect passes that same
    // row.
    choose(RecentProject, currentRowProperties());
}

void HomeDialog::onSelect()
{
    if (QListWidgetItem *row = ui->listRecent->currentItem())
        onItemSelected(row);
}

void HomeDialog::onRemove()
{
    QListWidgetItem *row = ui->listRecent->currentItem();
    if (!row)
        return;
    // The history entry is found by the row's contents, so this must come before the row is
    // deleted. Deleting the row also takes it out of the list widget.
    m_history.remove(currentRowProperties());
    delete row;
    m_history.save();
}

void HomeDialog::onClear()
{
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Warning, nullptr, tr("Clearing..."), tr("Do you want to clear recents list?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Any answer other than Yes leaves both the history and the list untouched.
    if (answer != QMessageBox::Yes)
        return;
    m_history.clear();
    m_history.save();
    ui->listRecent->clear();
}

void HomeDialog::onCustomContextMenuRequested(const QPoint &pos)
{
    // The menu acts on the current row; pos only decides where the menu appears.
    const QListWidgetItem *row = ui->listRecent->currentItem();
    const bool file = row && isFileItem(row->data(Qt::UserRole).toHash());

    QMenu menu(this);
    // This entry and the next run the same slot and differ in label: a file row enables this one,
    // a server row the other, and no row disables both.
    menu.addAction(tr("Open selected project"), this, &HomeDialog::onSelect)->setEnabled(row && file);
    menu.addAction(tr("Load selected project"), this, &HomeDialog::onSelect)->setEnabled(row && !file);
    menu.addSeparator();
    menu.addAction(tr("Create new project"), this, &HomeDialog::onNewProject);
    menu.addAction(tr("Open new project"), this, &HomeDialog::onOpenProject);
    menu.addAction(tr("Load new Project"), this, &HomeDialog::onLoadProject);
    menu.addSeparator();
    menu.addAction(tr("Delete selected item"), this, &HomeDialog::onRemove)->setEnabled(row != nullptr);
    menu.addAction(tr("Clear recent list"), this, &HomeDialog::onClear)->setEnabled(ui->listRecent->count() > 0);
    // The position is relative to the list's viewport, so the viewport must do the mapping to the
    // screen.
    menu.exec(ui->listRecent->viewport()->mapToGlobal(pos));
}

// No connect() call names this slot: setupUi links it by its on_object_signal name, so renaming it
// or the search field would break the search.
void HomeDialog::on_editor_search_textChanged(const QString &text)
{
    // The searched fields are those the card shows. Delegate leaves the server blank on a file
    // card, so "url" is searched for server items only.
    static const QStringList fileKeys = {kFilePath, QStringLiteral("company"), QStringLiteral("login"),
                                         QStringLiteral("project"), QStringLiteral("location")};
    static const QStringList serverKeys = {QStringLiteral("url"), QStringLiteral("company"), QStringLiteral("login"),
                                           QStringLiteral("project"), QStringLiteral("location")};
    for (int i = 0; i < ui->listRecent->count(); ++i) {
        // Empty search text shows each row again; otherwise one field containing the text, in
        // upper or lower case, is enough.
        bool visible = text.isEmpty();
        if (!visible) {
            const QVariantHash item = ui->listRecent->item(i)->data(Qt::UserRole).toHash();
            for (const QString &key : isFileItem(item) ? fileKeys : serverKeys)
                visible = visible || item.value(key).toString().contains(text, Qt::CaseInsensitive);
        }
        ui->listRecent->setRowHidden(i, !visible);
    }
}
