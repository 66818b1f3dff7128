#pragma once

#include <QComboBox>
#include <QStringListModel>

// A combo box whose every lookup of a text among its items is case-sensitive ("stat" and
// "Stat" are two items), for command histories.
class EditableComboBox : public QComboBox
{
    Q_OBJECT
public:
    // A string list whose match() always adds Qt::MatchCaseSensitive to the flags it is given.
    class Model : public QStringListModel
    {
    public:
        explicit Model(QObject *parent = nullptr);
        QModelIndexList match(const QModelIndex &start, int role, const QVariant &value, int hits = 1,
                              Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;
    };

    explicit EditableComboBox(QWidget *parent = nullptr);

    QStringList items() const;
};
