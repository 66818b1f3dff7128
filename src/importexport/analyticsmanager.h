#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QObject>
#include <QString>

class Anchor;
class Document;
class IPlaceItem;
class Location;
class QIODevice;
class QPrinter;
class QTextCursor;
class QTextDocument;
class QWidget;
class SubLocation;

// The bills of materials behind the commands "action_analytics_report" (a print preview of
// the report) and "action_analytics_export" (a CSV file): the anchor BOM lists every anchor
// of every site and area, the IT network BOM counts the material of the IT diagram per area.
// One instance serves the whole run; the main window creates it.
//
// Anchors without area are listed once, after every site (print) or area (CSV), and count
// for no site or area. Areas flagged deleted, and the areas of deleted sites, are billed
// neither in print nor in CSV. CSV fields holding a comma, a double quote or a line break
// are enclosed in double quotes with their quotes doubled.
class AnalyticsManager : public QObject
{
    Q_OBJECT
public:
    // The IT material of an area or of a sum of areas.
    struct DiagramProperties
    {
        qint32 switches = 0;
        qint32 ports = 0; // cable ends on a switch
        qint32 injectors = 0;
        qint32 splitters = 0;
        qint32 segments = 0; // cables
        qint32 length = 0;   // mm
        qint32 connectors = 0;

        DiagramProperties &operator+=(const DiagramProperties &other);
        bool hasMaterial() const { return switches || injectors || splitters || segments; }
    };

    AnalyticsManager();

    // Connects the two report commands once they are registered.
    void initial();

    // The single instance; null until the main window has created it.
    static AnalyticsManager *m_pManager;

    // 0 the anchor BOM, 1 the IT network BOM: the type last accepted in the dialog.
    int getReportType() const { return m_reportType; }
    void setReportType(int type) { m_reportType = type; }

    QWidget *getMainWindow() const;
    // Now, in the short date-and-time format of the user's language.
    QString getStringCurrentDate() const;
    // The anchors of a site (all its areas) or of an area, not flagged deleted.
    int getAnchorsCount(IPlaceItem *item) const;

    void putSiteTitle(QTextCursor &cursor, Location *site, const QString &suffix);
    // A null area gives the heading of the anchors without area.
    void putAreaTitle(QTextCursor &cursor, SubLocation *area, const QString &suffix);
    void reportAnchors(QTextCursor &cursor, Document *document);
    void putAnchors(QTextCursor &cursor, SubLocation *area);
    // Writes the anchor BOM CSV into an open device.
    void exportAnchors(QIODevice &file);

    DiagramProperties getAreaDiagram(const QString &areaUid);
    void reportDiagram(QTextCursor &cursor, Document *document);
    void putDiagram(QTextCursor &cursor, const DiagramProperties &figures);
    void putDiagram(QTextCursor &cursor, SubLocation *area, DiagramProperties &totals);
    // Writes the IT network BOM CSV into an open device.
    void exportDiagram(QIODevice &file);
    // Prints a report as QTextDocument::print prints a document without a page size (2 cm
    // margins at the screen's resolution, each page's number in its lower right corner, the
    // printer's range of pages), but lays out the report itself on the printer's pages:
    // print() would lay out a copy, once on the screen's metrics as it is taken and again
    // for the printer, more than a third of what printing a report cost. Build the report
    // with a null page size, which keeps its layout idle until it is printed.
    static void printReport(QTextDocument &report, QPrinter *printer);

public slots:
    void onCurrentDocumentChanged(Document *current);
    void onReport();
    void onExport();
    void onPrintDocument(QPrinter *printer);

private:
    // The anchors of the place uids, not flagged deleted, in the model's order; anchors
    // without area are not among them.
    QList<Anchor *> anchorsOf(const QSet<QString> &areaUids) const;
    // Every anchor not flagged deleted by its "sublocation_uid", in the model's order; the
    // anchors without area under the empty uid.
    QHash<QString, QList<Anchor *>> anchorsByArea() const;
    // The widths of texts measured for the document's tables so far, by text.
    void putAnchorTable(QTextCursor &cursor, const QList<Anchor *> &anchors, QHash<QString, qreal> &measured);

    int m_reportType = 0;
};
