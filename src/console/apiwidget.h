#pragma once

#include "common/sharedrecord.h"

#include <QWidget>

class ApiProject;
class Document;
class QTime;

namespace Ui {
class ApiWidget;
}

// The API dock: a path of the current project's server is sent as a GET and the answer is
// shown as indented JSON, with the time the request took and the answer's size. The paths
// sent are kept as a history, most recent first, from one run of the program to the next,
// with their secrets masked as the pane shows them. Every running copy of the program
// shares the stored history: each adds the paths it sent to it as stored at its end.
class ApiWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ApiWidget(QWidget *parent = nullptr);
    ~ApiWidget() override;

    // The elapsed time as field_time shows it; an end before the start lies after midnight.
    void showTime(const QTime &start, const QTime &end);
    // A count of characters in B, K, M, G or T as field_size shows it.
    void showSize(unsigned int count);

public slots:
    void onCurrentDocumentChanged(Document *current, Document *previous);
    void onReturnPressed();

private slots:
    void on_button_send_clicked();
    void on_button_points_clicked();

private:
    void sendRequest();
    void updateRequestsList(const QString &path);
    void loadSettings();
    void saveSettings();

    Ui::ApiWidget *ui;
    ApiProject *m_api = nullptr;
    SharedRecord m_history;
    // Set during the wait for an answer: a second send then would interleave two answers.
    bool m_pending = false;
};
