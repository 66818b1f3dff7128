#pragma once

#include <QDialog>

class QAbstractButton;

namespace Ui {
class SearchDialog;
}

// Asks for the text and options of a find in a text view. Modeless: OK searches and leaves
// the dialog open for the next search; the text history and the options outlive it.
class SearchDialog : public QDialog
{
    Q_OBJECT
public:
    SearchDialog(QWidget *parent, const QString &text);
    ~SearchDialog() override;

    QString getText() const;
    bool getWholeWords() const;
    bool getCaseSensitive() const;
    bool getBackward() const;

    // Puts text at the top of the history, once, and into the edit field.
    void handleTextItems(const QString &text);

    // At most this many history entries are kept between runs.
    static const int MaxHistory = 30;

signals:
    void Search();

private slots:
    void on_button_box_clicked(QAbstractButton *button);

private:
    void loadSettings();
    void saveSettings();

    Ui::SearchDialog *ui;
};
