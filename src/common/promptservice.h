#pragma once

#include <QColor>
#include <QMap>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

// The one way the application asks the user something or lets them pick a file, a folder
// or a colour. Code never opens QMessageBox, QFileDialog or QColorDialog itself; it asks
//
//     PromptService::getInstance()->message(QMessageBox::Warning, this, tr("Deleting..."),
//                                           text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
//
// and a test installs a scripted service (tests/support/scriptedprompts.h) that answers
// without a person. This class itself is the real, interactive service. Every call blocks
// in a modal window until the user answers and must be made on the GUI thread; a worker
// thread that needs an answer hands the question to the GUI thread (a blocking queued call).
class PromptService
{
public:
    PromptService() = default;
    virtual ~PromptService();

    // The service in use: the one installed, else the interactive one.
    static PromptService *getInstance();
    // Makes service the one in use (nullptr: the interactive one again) and returns the one
    // it replaces. The caller keeps ownership; uninstall a service before destroying it.
    static PromptService *setInstance(PromptService *service);

    // A message box with the given icon, title, text and standard buttons. defaultButton is
    // the button Return presses (NoButton: Qt's choice). Returns the button pressed; a box
    // closed without a button (Escape, the window's close button) returns its escape button,
    // else Cancel, like QMessageBox's own static functions.
    //
    // textFormat Qt::PlainText keeps a text that quotes user data (a name, a MAC) from being
    // read as markup. buttonTexts relabels standard buttons ("Continue" on Yes, "Rename" on
    // No) while they keep their roles, so Return and Escape still answer as the roles say.
    virtual QMessageBox::StandardButton message(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                                const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                                Qt::TextFormat textFormat = Qt::AutoText,
                                                const QMap<QMessageBox::StandardButton, QString> &buttonTexts = {});

    // A question the application asks in a form of its own rather than a message box (the
    // message form with its tick "Do not show this message again"), told as for message():
    // the interactive service shows form and returns what its QDialog::exec() returns; any
    // other service is asked message() with the question's icon, title, text and buttons, and
    // form is never shown. Returns QDialog::Accepted for an answer of an accepting role (Ok,
    // Yes, Save, Reset, ...), else QDialog::Rejected: a question left without an answer (the
    // program told to end while it asked) is rejected.
    virtual int form(QDialog *form, QMessageBox::Icon icon, QWidget *parent, const QString &title,
                     const QString &text, QMessageBox::StandardButtons buttons,
                     QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // Whether a form's button answers "go ahead" (the accepting, yes and reset roles).
    static bool isAccepting(QMessageBox::StandardButton button);

    // What the save chooser does when the chosen file exists: ask before replacing it, or
    // ask nothing, because the caller adds to the file.
    enum class SaveMode { Replace, Append };

    // File choosers. startPath is the folder shown first, or a file in it proposed by name
    // (see chooserStart); filter is a QFileDialog filter ("Data Project (*.ktv);;All files
    // (*.*)"). Return the chosen path, empty when cancelled.
    virtual QString openFile(QWidget *parent, const QString &title, const QString &startPath,
                             const QString &filter = QString());
    // The name chosen ends in a suffix of the kind of file the user selected: one that does
    // not ("report1", "Report v1.2", "report1.txt" under "PDF (*.pdf)") gets the kind's first
    // suffix added ("Report v1.2.pdf"; see withFilterSuffix). selectedFilter, when given, is
    // set to the kind selected (one of filter's ";;" parts; the first when the chooser named
    // none): the format to write follows it.
    QString saveFile(QWidget *parent, const QString &title, const QString &startPath,
                     const QString &filter = QString(), SaveMode mode = SaveMode::Replace,
                     QString *selectedFilter = nullptr);
    // An existing folder; empty when cancelled.
    virtual QString folder(QWidget *parent, const QString &title, const QString &startPath);

    // The user's documents folder when it exists, else the home folder.
    static QString documentsFolder();
    // Where a chooser given startPath starts: an existing folder or file as given; nothing
    // given, the documents folder. A path in a folder that does not exist moves to the
    // documents folder; one in the standard documents folder while that does not exist, to the
    // home folder, which stands in for it. What is left of a path that does not exist is a
    // name the save chooser proposes (forSaving), while the others start in its folder.
    static QString chooserStart(const QString &startPath, bool forSaving);
    // The suffix of the one kind of file a filter names, without its dot: "csv" for "CSV
    // (*.csv);;All files (*.*)"; empty when it names none ("All files (*)") or several
    // ("Images (*.png *.jpg)").
    static QString filterSuffix(const QString &filter);
    // Every suffix a filter names, without dots, in order and each once: "png", "jpg" for
    // "Images (*.png *.jpg)"; none for "All files (*.*)".
    static QStringList filterSuffixes(const QString &filter);
    // A title made fit for a file name that a chooser proposes: mnemonics, the modified mark
    // and characters no file name may hold dropped ("Anchors", "Harbour depot - Anchor BOM").
    static QString fileNameOf(const QString &title);
    // The path as chosen, with a suffix added unless its file name ends in one of the
    // selected kind's suffixes (none selected: the filter's first kind): the kind's first,
    // so that a name holding a dot ("Report v1.2") or another kind's suffix still gets it.
    // A kind that names no suffix ("All files (*.*)") adds the one of the kind the whole
    // filter names to a name without any.
    // A name typed with dots at its end ("report.") stands for the name without them.
    static QString withFilterSuffix(const QString &path, const QString &filter,
                                    const QString &selectedFilter = QString());
    // The path a file of one format is written to when the user chose its name under a kind of
    // every file: the name as chosen when it ends in the format's suffix, else with the suffix
    // added ("bill.pdf" written as CSV: "bill.pdf.csv"), so that no program opens the file for
    // what it is not. The caller says where the file went when the name changed.
    static QString withWrittenSuffix(const QString &path, const QString &suffix);

    // A colour, starting at initial; alphaAllowed offers the alpha channel too. Returns an
    // invalid colour (QColor::isValid() false) when cancelled.
    virtual QColor colour(QWidget *parent, const QString &title, const QColor &initial, bool alphaAllowed = false);

protected:
    // The save chooser itself, as saveFile describes it, before the suffix is added; sets
    // selectedFilter to the filter the user had selected (one of filter's ";;" parts).
    virtual QString chooseSaveFile(QWidget *parent, const QString &title, const QString &startPath,
                                   const QString &filter, SaveMode mode, QString *selectedFilter);

private:
    Q_DISABLE_COPY(PromptService)
};
