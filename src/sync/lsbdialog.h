#pragma once

#include "common/sharedsetting.h"
#include "document/enotify.h"
#include "document/tdoasettings.h"
#include "sync/lsbstatetally.h"

#include <QDialog>
#include <QItemSelection>
#include <QJsonValue>
#include <QList>
#include <QMessageBox>
#include <QModelIndex>
#include <QPointer>

#include <functional>

class Anchor;
class QJsonDocument;
class DataNode;
class Document;
class IProperties;
class LsbActions;
class LsbAnchorsModel;
class QAbstractButton;
class QSortFilterProxyModel;

namespace Ui {
class LsbDialog;
}

// The location-service window of a document: the state of the service, the project-wide
// settings (rate with configuration version 1, active schedule, autostart) and the anchors
// table in which every anchor gets its sync role, slot and rate. From here the user starts
// and stops the masters, clears the nodes' schedules and saves the configuration.
//
// The table edits the anchors' "sync_cfg" in place. Those become settings only when a
// command needs them: the edited settings are the saved ones with the controls and the
// anchors' configurations applied. Cancel puts the saved configuration back into the
// anchors.
//
// The window is opened without blocking and deletes itself when closed. Start, stop,
// saving and refreshing wait for the server or the nodes in a nested event loop; a close
// asked for meanwhile (destroy) ends the wait and takes effect once the command has
// returned, and a dialog deleted meanwhile is noticed before anything else is touched.
class LsbDialog : public QDialog
{
    Q_OBJECT
public:
    LsbDialog(QWidget *parent, Document *document);
    ~LsbDialog() override;

    // Closes the window without question and without restoring the anchors.
    void destroy();

    // The saved settings with the controls and the anchors' sync configurations applied.
    TDOASettings getEditedSettings() const;
    // Whether the edited settings differ from the saved ones.
    bool hasChanges() const;
    // Makes the settings the saved ones, in the project and, for a server project, on the
    // server; false after a server error, which has been shown.
    bool saveSettings(const TDOASettings &settings);

    // Whether the configuration may be used: start says whether the masters are about to be
    // started (true) or the configuration saved (false). May ask the user.
    bool checkSettings(const TDOASettings &settings, bool start);
    // The superframe's time budget (ms): what is left for data must be at least 20.
    bool checkSuperFrame(const TDOASettings &settings);
    double getFrameTime(const TDOASettings &settings) const;
    static double getReservedTime(double frameTime);
    int getBeaconSlotsNumber(const TDOASettings &settings) const;
    int getTdoaSlotsNumber(const TDOASettings &settings) const;
    // True when saving must not go on: masters run, the change needs a restart and the
    // user does not want to save without one.
    bool haveToRestart(const TDOASettings &settings);
    // Tells that devices did not respond to a start or stop.
    void showMessage();

    // The anchors of the selected rows, the current row's first.
    QList<Anchor *> getSelectedAnchors() const;
    // Asks the server for the nodes' saved reports, then rebuilds the table and the state.
    void refresh();

public slots:
    void reject() override;

private slots:
    void onNotifyPlaceEvent(eNotify event, IProperties *item);
    void onNotifyAnchorEvent(eNotify event, Anchor *anchor);
    void onParameterReceived(DataNode *node, QString key, QJsonValue value, bool changed);
    void onTableSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void onTableCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void onTableContextMenuRequested(const QPoint &pos);
    void on_button_start_clicked();
    void on_button_stop_clicked();
    void on_button_clear_clicked();
    void on_button_save_clicked();
    void on_button_cancel_clicked();
    void on_action_generate_triggered();
    void on_action_calculate_all_slots_triggered();
    void on_action_calculate_selected_slots_triggered();
    void on_action_refresh_triggered();
    void onShowCheckBox();
    void onPlaceRadioButton();

private:
    // Counts the nested runs (waits, questions, menus) the dialog is inside; a close asked
    // for meanwhile happens when the outermost ends.
    class NestedRun;

    bool isServerProject() const;
    // After the server ended the session, the log-in before a command that talks to it.
    bool logInFirst();
    // Opens a message box of the dialog: its parent and title.
    QMessageBox::StandardButton ask(QMessageBox::Icon icon, const QString &text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // The automatic configuration's proposal into the anchors' "sync_cfg": masters and
    // distributors as proposed, every other anchor without one.
    static void writeSyncProposal(const QList<Anchor *> &anchors, const QJsonDocument &result);
    void calculateSlots(const QList<Anchor *> &anchors);
    // Start and stop: stores the settings, runs the command on the nodes (its wait
    // included), then what follows it, refreshes the reports and tells when devices did
    // not respond. The button stays pressed meanwhile.
    void runMastersCommand(QAbstractButton *button, const TDOASettings &settings,
                           const std::function<bool(LsbActions *)> &command,
                           const std::function<void(LsbActions *)> &afterwards);

    void refreshTable();
    void selectItems();
    void setTableSelectionConnection(bool on);
    void setAnchorEventConnection(bool on);
    void updateMaxNumber();
    // The state line from every anchor.
    void updateStates();
    // The state line after a change of one anchor, shown at the end of the event-loop turn.
    void updateStates(Anchor *anchor);
    void showStates();
    void updateControls();
    void updatePlaceName();
    void updatePlaceUIDs();
    void setButtonsEnable(bool enable, QAbstractButton *button);
    void setShowCheckBoxes(int bits);
    int getShowCheckBoxes() const;
    void loadUiSettings();
    void saveUiSettings();
    // Without a saved layout: the MAC column shows a whole MAC and, without a saved size, the
    // window widens (within the screen) until the State column holds its longest text.
    void fitDefaultColumns();
    // The rate code chosen in the rate box; 0 when none.
    int chosenRate() const;
    void closeNow();

    Ui::LsbDialog *ui;
    QPointer<Document> m_document;
    LsbActions *m_actions = nullptr;
    LsbAnchorsModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;

    // Whether no column layout, or no window size, was saved.
    bool m_defaultColumns = false;
    bool m_defaultSize = false;

    LsbStateTally m_tally;
    int m_tallyRate = 0;
    bool m_statesPending = false;
    int m_shownState = -1;
    int m_shownRevision = -1;

    int m_nesting = 0;
    int m_actionsWaits = 0;
    bool m_closeRequested = false;
    bool m_closing = false;
    // A menu or window the dialog runs modally, closed by destroy.
    QPointer<QWidget> m_modal;
    // The filter, written when this copy changed it.
    SharedSetting m_storedFilterShow{QStringLiteral("filter_show")};
    SharedSetting m_storedFilterPlace{QStringLiteral("filter_place")};
};
