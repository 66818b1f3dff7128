/*
 * Gives a combo box a two-column popup table and fills it from remembered credentials. The
 * constructor installs the model and the view, and initLoginCombobox() later replaces the rows
 * through that same model. The three role values sit on the column 0 item; column 1 carries just
 * the site as display text.
 */
#include "project/logincombobox.h"

#include <QHeaderView>
#include <QTableView>

QModelIndexList LoginComboBox::Model::match(const QModelIndex &start, int role, const QVariant &value, int hits,
                                            Qt::MatchFlags flags) const
{
    // Adding the flag here covers the combo box's own lookups too, since findText() and findData()
    // go through the model's match().
    return QStandardItemModel::match(start, role, value, hits, flags | Qt::MatchCaseSensitive);
}

LoginComboBox::LoginComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setModel(new Model(0, 2, this));
    auto *view = new QTableView(this);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAutoScroll(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->horizontalHeader()->setStretchLastSection(true);
    setView(view);
}

void initLoginCombobox(QComboBox *box, const QList<RecentDataManager::Credential> &credentials,
                       const RecentDataManager::Credential &current)
{
    auto *model = qobject_cast<QStandardItemModel *>(box->model());
    // A box whose model is not a QStandardItemModel is left untouched.
    if (!model)
        return;
    // Going through zero rows drops the old items and with them the old selection.
    model->setRowCount(0);
    model->setRowCount(credentials.size());
    int selected = -1;
    int siteless = -1;
    for (int row = 0; row < credentials.size(); ++row) {
        const RecentDataManager::Credential &credential = credentials.at(row);
        auto *login = new QStandardItem(credential.login);
        login->setData(credential.login, LoginComboBox::LoginRole);
        login->setData(credential.site, LoginComboBox::SiteRole);
        login->setData(credential.password, LoginComboBox::PasswordRole);
        model->setItem(row, 0, login);
        model->setItem(row, 1, new QStandardItem(credential.site));
        if (credential.login == current.login) {
            if (credential.site == current.site)
                selected = row;
            else if (credential.site.isEmpty() && siteless < 0)
                siteless = row;
        }
    }
    // For current (ann, s1) and the rows (ann, no site), (ann, s1), siteless is 0 and selected is
    // 1, so row 1 wins; without the second row it would be row 0.
    box->setCurrentIndex(selected >= 0 ? selected : siteless);

    if (auto *view = qobject_cast<QTableView *>(box->view())) {
        // A stretched last column is as wide as the view, whatever its texts: measure unstretched.
        view->horizontalHeader()->setStretchLastSection(false);
        view->resizeColumnsToContents();
        view->setMinimumWidth(view->columnWidth(0) + view->columnWidth(1) + 32);
        view->horizontalHeader()->setStretchLastSection(true);
    }
}
