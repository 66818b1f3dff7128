#pragma once

#include "document/enotify.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QVariant>

#include <functional>

class AnchorDelegate;
class AutoScheduleHandler;
class Document;
class MarginDelegate;
class ScheduleItemTableModel;
class TDOAScheduleItem;

// The schedule dock's connector table. It owns its ScheduleItemTableModel, edits connectors
// in place (anchors from the current place, slot, dimension, margin), keeps its selection
// and the TDOA model's selection of connectors in step, starts the registered command
// "action_remove_schedule_edge" on Delete, and exports the selected schedule's connectors
// to a CSV file and imports them back.
//
// The dock sets selection mode and behaviour, sorting and header sizes, and hands over the
// current document and the auto-schedule handler.
class ScheduleItemTableView : public QTableView
{
    Q_OBJECT
public:
    using Row = QHash<QString, QVariant>;

    // What the CSV column-assignment wizard gave: its dialog result (0 when no file was
    // chosen or it was cancelled), the chosen file and the rows.
    struct CsvChoice
    {
        int result = 0;
        QString path;
        QList<Row> rows;
    };
    // Runs the wizard for the import fields with the initial path.
    using TransferCSVFactory =
            std::function<CsvChoice(QWidget *parent, const QList<Row> &fields, const QString &initialPath)>;
    // How every view runs the wizard (tests answer it); an empty function restores TransferCSV.
    static void setTransferCSVFactory(const TransferCSVFactory &factory);

    explicit ScheduleItemTableView(QWidget *parent = nullptr);
    ~ScheduleItemTableView() override;

    ScheduleItemTableModel *getModel() const { return m_model; }
    Document *getDocument() const;
    void setDocument(Document *document);
    void setScheduleItemEventConnection(bool connected);
    // Kept for the dock; the view starts none of the handler's work.
    void setAutoScheduleHandler(AutoScheduleHandler *handler);
    AutoScheduleHandler *getAutoScheduleHandler() const;
    void setDefaultHeaders();
    void setFilter(int filter);
    void setLockScheduleEdges(bool locked);

    // Selects the rows of the TDOA model's selected connectors, scrolled to the first.
    void selectItems();

    // Import of one file, steps exposed for their callers and tests.
    // Anchor uids by name, every name looked up once: a name the project index does not hold
    // is kept with no uids, and added to *missing when given. True when some anchor has the
    // name. It reads nothing but its arguments: the import runs it on a thread of its own.
    bool handleAnchorByName(QHash<QString, QStringList> &names, const QHash<QString, QStringList> &project,
                            const QString &name, QStringList *missing = nullptr) const;
    // A connector's (source uid, destination uid).
    struct Parents
    {
        QString source;
        QString destination;
        bool operator==(const Parents &other) const
        {
            return source == other.source && destination == other.destination;
        }
    };
    // Connectors by their parents; the first of a pair stands for it.
    using ParentsIndex = QHash<Parents, TDOAScheduleItem *>;
    static ParentsIndex indexByParents(const QList<TDOAScheduleItem *> &items);
    // Adds the connector to the index unless its pair is there already.
    static void indexParents(ParentsIndex &index, TDOAScheduleItem *item);
    static TDOAScheduleItem *findItemByParents(const ParentsIndex &items, const QString &source,
                                               const QString &destination);
    // A row of the wizard with its fields read once; an absent field reads as empty.
    struct ImportRow
    {
        ImportRow() = default;
        explicit ImportRow(const Row &row);
        QString source;
        QString destination;
        QString slot;
        QString dimension;
        QString boundary;
        QString margin;
    };
    // Writes an accepted row into the connector (the slot upper-cased, the margin in whole
    // millimetres) and normalises it; true when slot, dimension, boundary or margin changed.
    static bool setData(TDOAScheduleItem *item, const ImportRow &row, int tdoaVersion);

public slots:
    void onSelectionChanged();
    void onNotifyScheduleItemEvent(eNotify code, TDOAScheduleItem *item);
    void onExport();
    void onImport();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    // What an import writes into a connector, compared to tell whether it changed.
    struct ImportedValues
    {
        bool hasSlot = false;
        int slotNumber = 0;
        QChar section;
        int dimension = 0;
        int edgeType = 0;
        int margin = 0;
        bool operator==(const ImportedValues &other) const;
    };
    static ImportedValues importedValues(const TDOAScheduleItem *item);
    // Why a row cannot be stored faithfully: the field and its text; empty when it can.
    static QPair<QString, QString> refusedValue(const ImportRow &row, int tdoaVersion);
    // The project's anchor uids by name, deleted anchors left out.
    QHash<QString, QStringList> anchorsByName() const;
    void updateRemoveAction(bool anySelected) const;

    ScheduleItemTableModel *m_model = nullptr;
    AnchorDelegate *m_anchorDelegate = nullptr;
    MarginDelegate *m_marginDelegate = nullptr;
    QPointer<AutoScheduleHandler> m_autoScheduleHandler;
    // While the TDOA model's selection is being shown, the table does not hand it back.
    bool m_showingModelSelection = false;
};

uint qHash(const ScheduleItemTableView::Parents &parents, uint seed = 0);
