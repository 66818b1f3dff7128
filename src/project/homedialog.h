#pragma once

#include "document/iproperties.h"

#include <QDialog>

class DocHistory;
class QListWidgetItem;

namespace Ui {
class HomeDialog;
}

// The start screen: create a project, open a project file, load one from a server, or reopen
// a recent file or server project from the history's cards. It only reports the choice;
// the caller acts on getResult() and getProperties() after an accepted run.
//
// Removing a card or clearing the list writes the history at once.
class HomeDialog : public QDialog
{
    Q_OBJECT
public:
    enum eResult {
        NoChoice = 0,
        NewProject = 1,
        OpenProject = 2,
        LoadProject = 3,   // properties: the current row's item, else empty
        RecentProject = 4  // properties: the chosen row's item
    };

    HomeDialog(QWidget *parent, DocHistory &history);
    ~HomeDialog() override;

    int getResult() const { return m_result; }
    IProperties getProperties() const { return m_properties; }

    void loadSettings();
    void saveSettings();

public slots:
    void onNewProject();
    void onOpenProject();
    void onLoadProject();
    void onSelect();
    void onRemove();
    void onClear();
    void onItemSelected(QListWidgetItem *item);
    void onCustomContextMenuRequested(const QPoint &pos);

private slots:
    void on_editor_search_textChanged(const QString &text);

private:
    void choose(int result, const IProperties &properties);
    IProperties currentRowProperties() const;

    Ui::HomeDialog *ui = nullptr;
    DocHistory &m_history;
    int m_result = NoChoice;
    IProperties m_properties;
};
