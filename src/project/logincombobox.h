#pragma once

#include "project/recentdatamanager.h"

#include <QComboBox>
#include <QList>
#include <QStandardItemModel>


// The login chooser of the login screens: an editable combo box whose popup is a table of
// the remembered logins with their sites. Each row carries the login (Qt::UserRole), the site
// (Qt::UserRole + 1) and the saved password (Qt::UserRole + 2).
class LoginComboBox : public QComboBox
{
    Q_OBJECT
public:
    // Lookups are always case-sensitive, so a login typed in other capitals never selects
    // a remembered one (and so never brings its password).
    class Model : public QStandardItemModel
    {
    public:
        using QStandardItemModel::QStandardItemModel;
        QModelIndexList match(const QModelIndex &start, int role, const QVariant &value, int hits = 1,
                              Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;
    };

    enum eRole {
        LoginRole = Qt::UserRole,
        SiteRole = Qt::UserRole + 1,
        PasswordRole = Qt::UserRole + 2
    };

    explicit LoginComboBox(QWidget *parent = nullptr);
};

// Fills the box with the credentials, one row each, and selects the last row with current's
// login and site, else the first with its login and no site, else none (which empties the
// editable field). The popup becomes wide enough for both columns.
void initLoginCombobox(QComboBox *box, const QList<RecentDataManager::Credential> &credentials,
                       const RecentDataManager::Credential &current);
