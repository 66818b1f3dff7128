#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantHash>

class IProperties;
class QAbstractButton;
class QUrl;
class SubLocation;
class TDOASchedule;

namespace Ui {
class AutoScheduleReportClass;
}

// The window that shows a schedule verification as an HTML page: a label saying what was
// verified, a summary line per rule and, per rule, a table of the offending connectors,
// anchors or coverage layers with the rule's messages. Row links lead back into the project
// ("morvande://schedule/<uid>?itemIndex=<n>", "morvande://anchor/<uid>",
// "morvande://coverage/<uid>"); the page saves as PDF or HTML.
//
// Use, on the GUI thread: addLabel(), addTable() once per rule in rule order, prepareHtml(),
// then show() (modeless). The window stays on top and deletes itself when closed.
//
// Rows read the current document's models while addTable() runs; the blocks' objects must
// be alive until then. Text taken from the project (names, MACs, types, area and site names)
// is escaped for the page; the rules' texts are HTML and go in as they are.
class AutoScheduleReport : public QDialog
{
    Q_OBJECT
public:
    // The kind of rows a table shows.
    enum TableType {
        ScheduleTable = 0, // connectors (10 columns)
        AnchorTable = 1,   // anchors (7 columns)
        CoverageTable = 2, // coverage layers (4 columns)
        HoleTable = 3      // messages only (1 column)
    };

    // A group of rows that belong together, with the findings about them.
    struct ReportBlock
    {
        // The subject of one row.
        struct Item
        {
            // The TDOAScheduleItem, Anchor or CoverageLayer the row shows; not owned.
            IProperties *object = nullptr;
            // "index" (int) and "ScheduleUID" for connectors, "count" (int) for layers.
            QVariantHash properties;

            // The connector at position index (a valid position) of the schedule.
            static Item createItem(TDOASchedule &schedule, int index);
        };

        QList<Item> items;
        QStringList warnings;
        QStringList errors;
        // Counted in addition to the texts.
        int warningCount = 0;
        int errorCount = 0;
    };

    explicit AutoScheduleReport(QWidget *parent = nullptr);
    ~AutoScheduleReport() override;

    // Appends the HTML to the label part of the page.
    void addLabel(const QString &html);
    // Adds the topic's details (title and table) and its summary line.
    void addTable(const QString &topic, TableType type, const QList<ReportBlock> &blocks);
    // Shows the page assembled so far. Call it after the last addTable().
    void prepareHtml();

    // The page as assembled, before the browser shows it.
    const QString &getPageText() const { return m_html; }

    // Page builders.
    QString createTopic(const QString &topic, int id, TableType type, const QList<ReportBlock> &blocks);
    QString createTitle(const QString &topic, int id, const QList<ReportBlock> &blocks);
    QString createSummary(const QString &topic, int id, const QList<ReportBlock> &blocks) const;
    QString createHeader(TableType type);
    QString createScheduleHeader();
    QString createAnchorHeader();
    QString createCoverageHeader();
    QString createHoleHeader();
    QString createBlock(int index, TableType type, const ReportBlock &block);
    QString createItem(int index, TableType type, const ReportBlock::Item &item);
    QString createScheduleItem(int index, const ReportBlock::Item &item);
    QString createAnchorItem(int index, const ReportBlock::Item &item);
    QString createCoverageItem(int index, const ReportBlock::Item &item);
    QString createHoleItem(int index, const ReportBlock::Item &item);
    QString createMessage(TableType type, const QString &text);
    int countWarnings(const QList<ReportBlock> &blocks) const;
    int countErrors(const QList<ReportBlock> &blocks) const;

    // Metres relative to the area's offset (the key), with two decimals ("12.35").
    QString generateCoord(const SubLocation *area, const QString &offsetKey, double valueMm) const;
    // "<area> (<site>)", or the area's name alone without a site; empty without an area.
    QString generateAreaName(const SubLocation *area);
    QString generateAreaName(const QString &areaUid);
    // Fills the areas table from the current document, once.
    void initAreas();

public slots:
    void onLinkClicked(const QUrl &url);

private slots:
    void on_buttons_clicked(QAbstractButton *button);

protected:
    // Replaces the page being assembled (subclasses that rebuild the page).
    void setPageText(const QString &html) { m_html = html; }

private:
    // The one text showing how many errors and warnings the blocks hold.
    QString createResult(const QList<ReportBlock> &blocks) const;
    // Inserts text before marker; false (and the critical log line) without the marker.
    bool insertBefore(const QString &marker, const QString &text, const char *caller);
    void selectScheduleItem(const QString &uid, int index);
    void selectAnchor(const QString &uid);
    void selectCoverage(const QString &uid);
    void saveReport();
    bool savePdf(const QString &path);
    bool saveHtml(const QString &path);

    Ui::AutoScheduleReportClass *ui;
    QString m_html;
    QHash<QString, SubLocation *> m_areas;
};
