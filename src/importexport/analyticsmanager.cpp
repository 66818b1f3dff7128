#include "importexport/analyticsmanager.h"

#include "app/actionmanager.h"
#include "app/vornsetting.h"
#include "common/promptservice.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "importexport/analyticsdialog.h"
#include "project/autosaveservice.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMainWindow>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextStream>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <functional>

// The resolution QTextDocument gives its lengths in (QtGui's own, exported for its modules).
Q_GUI_EXPORT int qt_defaultDpiX();
Q_GUI_EXPORT int qt_defaultDpiY();

AnalyticsManager *AnalyticsManager::m_pManager = nullptr;

namespace {

const QString kReportAction = QStringLiteral("action_analytics_report");
const QString kExportAction = QStringLiteral("action_analytics_export");
const QString kDocumentsDirKey = QStringLiteral("documents_dir");
const QString kName = QStringLiteral("name");
const QString kSubLocationUid = QStringLiteral("sublocation_uid");

// By upper-cased name, by UTF-16 code units; items of one upper-cased name keep their order.
// Each name is upper-cased once, not once per comparison.
template <class Item>
QList<Item *> sortedByName(QList<Item *> items)
{
    QVector<QPair<QString, Item *>> named;
    named.reserve(items.size());
    for (Item *item : qAsConst(items))
        named.append({item->getString(kName).toUpper(), item});
    std::stable_sort(named.begin(), named.end(),
              [](const QPair<QString, Item *> &a, const QPair<QString, Item *> &b) { return a.first < b.first; });
    for (int i = 0; i < named.size(); ++i)
        items[i] = named.at(i).second;
    return items;
}

// A CSV field: enclosed in double quotes, its quotes doubled, when it holds a comma, a
// double quote or a line break; as it is otherwise.
QString csvField(const QString &text)
{
    const QChar quote = QLatin1Char('"');
    if (!text.contains(QLatin1Char(',')) && !text.contains(quote) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(quote, QStringLiteral("\"\""));
    return quote + quoted + quote;
}

// A stored value as text, empty when absent.
QString storedText(const IProperties *item, const QString &key)
{
    const auto it = item->constFind(key);
    return it == item->constEnd() ? QString() : it.value().toString();
}

QString metres(double millimetres, int decimals)
{
    return QString::number(millimetres / 1000.0, 'f', decimals);
}

Document *currentDocument()
{
    return DocumentsManager::Instance()->getCurrentDocument();
}

// The areas billed: those not flagged deleted of the sites not flagged deleted, by name
// over the whole project.
QList<SubLocation *> billedAreas(const Document *document)
{
    QList<SubLocation *> areas;
    for (const Location *site : document->getPlaceModel()->getLocations()) {
        if (!site || site->isDeleted())
            continue;
        QList<SubLocation *> ofSite;
        site->getSubLocationItems(ofSite);
        for (SubLocation *area : qAsConst(ofSite)) {
            if (area && !area->isDeleted())
                areas.append(area);
        }
    }
    return sortedByName(areas);
}

// Writes the whole text through a save file, so that an earlier file stays as it was unless
// every byte was written. The text is made first: a short write (a full disk, a file-size
// limit) is then seen as one. False when the file could not be written.
bool writeWhole(const QString &path, const std::function<void(QIODevice &)> &write)
{
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    write(text);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QByteArray &bytes = text.data();
    if (file.write(bytes) != bytes.size() || !file.flush())
        return false; // not committed: the save file drops what it wrote
    return file.commit();
}

// A printer without margins gets narrow ones.
void giveMargins(QPrinter *printer)
{
    if (printer->pageLayout().margins(QPageLayout::Millimeter).isNull())
        printer->setPageMargins(QMarginsF(2.0, 2.0, 2.0, 2.0), QPageLayout::Millimeter);
}

// The margin printReport leaves on each side of a page, at the screen's resolution the
// document's lengths are given in.
int pageMarginX()
{
    return int((2 / 2.54) * qt_defaultDpiX());
}

int pageMarginY()
{
    return int((2 / 2.54) * qt_defaultDpiY());
}

// True when the text lays out as one left-to-right run between two tabs of a line: no
// control character (a tab, a line break) and no right-to-left letter or direction mark,
// which would move it or its neighbours elsewhere than its own column; and no character
// beyond the first 65,536, which anchorTableLines does not measure.
bool isLeftToRightRun(const QString &text)
{
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const ushort code = text.at(i).unicode();
        if (code < 0x20)
            return false;
        if (code < 0x0590)
            continue;
        if (QChar::isSurrogate(code))
            return false;
        switch (QChar::direction(code)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirLRI:
        case QChar::DirFSI:
        case QChar::DirPDF:
        case QChar::DirPDI:
        case QChar::DirB:
        case QChar::DirS:
            return false;
        default:
            break;
        }
    }
    return true;
}

// The character the tab stops of the anchor tables align on, which no text holds (see
// anchorTableLines).
const QChar kNoDelimiter(0xFFFF);

// Lengths as a document's layout reckons them, in 64ths of a dot of its page.
int fixed64(qreal dots)
{
    return int(dots * 64);
}

int ceilDot64(int length)
{
    return (length + 63) & -64;
}

int roundDot64(int length)
{
    return (length + 32) & -64;
}

// The width a line of a layout gives the text: its advance without the spaces at its end,
// and the part of its last character that stands out past its advance.
qreal lineWidth(const QFontMetricsF &metrics, const QString &text)
{
    int end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    if (end == 0)
        return 0;
    const qreal advance = metrics.horizontalAdvance(end == text.size() ? text : text.left(end));
    return advance + qMax(qreal(0), -metrics.rightBearing(text.at(end - 1)));
}

// The lines of an anchor table laid out as rows of one cell each (see putAnchorTable): the
// texts (the titles, then the cells of every row, row by row) of a row after one another,
// each after a tab whose stop is where a table with one column per text starts that column
// on the page the document is laid out on, and a text wider than its column broken into
// lines as the column breaks it, the row's lines apart by line separators. The columns are
// shared out as Qt shares out a table of texts: each as wide as its widest text and its
// padding on both sides, or, when the page is narrower than that, from the width of its
// widest character up by equal shares. None when the document has no page yet, when a text
// would not stay in its column (see isLeftToRightRun), or when the page is narrower than
// the columns' widest characters.
//
// The stops align on a character that no text holds, which places the text after a stop as a
// left stop does: Qt reads a left stop's whole rest of the line, tabs included, for every tab
// of it, and a font look-up per tab read cost more than a row's layout itself.
//
// The widths measured are kept in measured for the document's other tables, whose titles and
// many of whose texts (a type, a height) are the same.
QStringList anchorTableLines(QTextDocument &document, const QFont &font, const QVector<QString> &texts, int columns,
                             int paddingPx, int spacingPx, QList<QTextOption::Tab> &stops,
                             QHash<QString, qreal> &measured)
{
    QPaintDevice *page = document.documentLayout()->paintDevice();
    if (!page)
        return {};
    const auto staysInColumn = [](const QString &text) {
        return isLeftToRightRun(text) && !text.contains(kNoDelimiter);
    };
    if (!std::all_of(texts.begin(), texts.end(), staysInColumn))
        return {};
    const QFont pageFont(font.resolve(document.defaultFont()), page);
    const QFontMetricsF metrics(pageFont, page);
    const qreal scale = qreal(page->logicalDpiY()) / qt_defaultDpiY();
    const int padding = fixed64(paddingPx * scale);
    const int spacing = roundDot64(fixed64(spacingPx * scale));
    const int rows = texts.size() / columns;
    // One layout for every text measured or broken here: a layout of its own would look the
    // font up on the page again for each.
    QTextLayout layout(QString(), pageFont, page);
    layout.setTextOption(document.defaultTextOption());

    QVector<int> advances(texts.size());
    QVector<int> widest(columns, 0);
    for (int i = 0; i < texts.size(); ++i) {
        auto width = measured.constFind(texts.at(i));
        if (width == measured.constEnd())
            width = measured.insert(texts.at(i), lineWidth(metrics, texts.at(i)));
        advances[i] = fixed64(width.value());
        widest[i % columns] = qMax(widest.at(i % columns), advances.at(i));
    }
    QVector<int> widths(columns);
    int total = (columns + 1) * spacing;
    for (int column = 0; column < columns; ++column) {
        widths[column] = ceilDot64(widest.at(column) + 2 * padding);
        total += widths.at(column);
    }
    const int pageWidth = fixed64(page->width()) - 2 * roundDot64(fixed64(pageMarginX() * scale));
    if (total > pageWidth) {
        // Each column from its widest character up, the rest of the page in equal shares as
        // long as a column takes them.
        QVector<int> least(columns);
        QVector<int> most(columns);
        int remaining = pageWidth - (columns + 1) * spacing;
        for (int column = 0; column < columns; ++column) {
            // The column's texts in one line, apart by spaces, a place to break at that is
            // no part of the narrowest width.
            QString joined;
            for (int row = 0; row < rows; ++row) {
                if (row > 0)
                    joined += QLatin1Char(' ');
                joined += texts.at(row * columns + column);
            }
            layout.setText(joined);
            layout.beginLayout();
            layout.createLine().setLineWidth(1e7);
            layout.endLayout();
            least[column] = qMax(64, ceilDot64(fixed64(layout.minimumWidth()) + 2 * padding));
            most[column] = qMax(least.at(column), widths.at(column));
            widths[column] = least.at(column);
            remaining -= least.at(column);
        }
        int last = remaining;
        while (remaining > 0) {
            for (int column = 0; column < columns; ++column) {
                const int share = qMin(most.at(column) - widths.at(column), remaining / (columns - column));
                widths[column] += share;
                remaining -= share;
            }
            if (remaining == last)
                break;
            last = remaining;
        }
        int error = 0;
        total = (columns + 1) * spacing;
        for (int column = 0; column < columns; ++column) {
            const int exact = widths.at(column);
            widths[column] = roundDot64(exact - error);
            error = widths.at(column) - exact;
            total += widths.at(column);
        }
        if (total > pageWidth)
            return {};
    }

    stops.clear();
    int at = 0;
    for (int column = 0; column + 1 < columns; ++column) {
        at += widths.at(column) + spacing;
        // Given at the screen's resolution, which Qt keeps in 64ths: a fifth of a dot at most
        // before the table's column, never after it, where the last text would no longer fit
        // a row as wide as the page.
        stops.append(QTextOption::Tab(std::floor(at / scale) / 64, QTextOption::DelimiterTab, kNoDelimiter));
    }

    QStringList lines;
    lines.reserve(rows);
    const QString tab = QStringLiteral("\t");
    QVector<QStringList> broken(columns);
    for (int row = 0; row < rows; ++row) {
        const int first = row * columns;
        bool wraps = false;
        for (int column = 0; column < columns; ++column)
            wraps = wraps || advances.at(first + column) > widths.at(column) - 2 * padding;
        if (!wraps) {
            QString line = texts.at(first);
            for (int column = 1; column < columns; ++column) {
                line += tab;
                line += texts.at(first + column);
            }
            lines.append(line);
            continue;
        }
        // A text wider than its column in lines of the column's width, as its cell breaks it.
        int height = 1;
        for (int column = 0; column < columns; ++column) {
            const QString &text = texts.at(first + column);
            const int room = widths.at(column) - 2 * padding;
            broken[column] = QStringList{text};
            if (advances.at(first + column) <= room)
                continue;
            broken[column].clear();
            layout.setText(text);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(room / 64.0);
                if (fixed64(line.naturalTextWidth()) > room) {
                    layout.endLayout();
                    return {};
                }
                broken[column].append(text.mid(line.textStart(), line.textLength()));
            }
            layout.endLayout();
            height = qMax(height, broken.at(column).size());
        }
        QString line;
        for (int part = 0; part < height; ++part) {
            if (part > 0)
                line += QChar(QChar::LineSeparator);
            int end = columns;
            while (part > 0 && end > 0 && broken.at(end - 1).size() <= part)
                --end;
            for (int column = 0; column < end; ++column) {
                if (column > 0)
                    line += tab;
                if (part < broken.at(column).size())
                    line += broken.at(column).at(part);
            }
        }
        lines.append(line);
    }
    return lines;
}

} // namespace

AnalyticsManager::DiagramProperties &AnalyticsManager::DiagramProperties::operator+=(const DiagramProperties &other)
{
    switches += other.switches;
    ports += other.ports;
    injectors += other.injectors;
    splitters += other.splitters;
    segments += other.segments;
    length += other.length;
    connectors += other.connectors;
    return *this;
}

AnalyticsManager::AnalyticsManager()
{
    initial();
    connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
            [this](Document *current, Document *) { onCurrentDocumentChanged(current); });
    // The reports need a document: the commands wait for one from the start.
    onCurrentDocumentChanged(currentDocument());
}

void AnalyticsManager::initial()
{
    ActionManager *actions = ActionManager::getInstance();
    if (QAction *report = actions->findAction(kReportAction))
        connect(report, &QAction::triggered, this, &AnalyticsManager::onReport, Qt::UniqueConnection);
    if (QAction *exportAction = actions->findAction(kExportAction))
        connect(exportAction, &QAction::triggered, this, &AnalyticsManager::onExport, Qt::UniqueConnection);
}

void AnalyticsManager::onCurrentDocumentChanged(Document *current)
{
    ActionManager *actions = ActionManager::getInstance();
    for (const QString &name : {kExportAction, kReportAction}) {
        if (QAction *action = actions->findAction(name))
            action->setEnabled(current != nullptr);
    }
}

QWidget *AnalyticsManager::getMainWindow() const
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow *>(widget))
            return widget;
    }
    return nullptr;
}

QString AnalyticsManager::getStringCurrentDate() const
{
    QString language = QSettings().value(QStringLiteral("language")).toString();
    if (language.isEmpty())
        language = QLocale(QLocale::English).name();
    const QLocale locale(language);
    return QDateTime::currentDateTime().toString(locale.dateTimeFormat(QLocale::ShortFormat));
}

QHash<QString, QList<Anchor *>> AnalyticsManager::anchorsByArea() const
{
    QHash<QString, QList<Anchor *>> byArea;
    const Document *document = currentDocument();
    if (!document)
        return byArea;
    for (Anchor *anchor : document->getNodesModel()->getAnchors()) {
        if (!anchor->isDeleted())
            byArea[anchor->getString(kSubLocationUid)].append(anchor);
    }
    for (QList<Anchor *> &anchors : byArea)
        anchors = sortedByName(anchors);
    return byArea;
}

QList<Anchor *> AnalyticsManager::anchorsOf(const QSet<QString> &areaUids) const
{
    QList<Anchor *> anchors;
    const Document *document = currentDocument();
    if (!document)
        return anchors;
    for (Anchor *anchor : document->getNodesModel()->getAnchors()) {
        if (!anchor->isDeleted() && areaUids.contains(anchor->getString(kSubLocationUid)))
            anchors.append(anchor);
    }
    return anchors;
}

int AnalyticsManager::getAnchorsCount(IPlaceItem *item) const
{
    if (!item)
        return 0;
    QSet<QString> uids = item->getChildrenUIDs();
    uids.remove(QString());
    return anchorsOf(uids).size();
}

void AnalyticsManager::putSiteTitle(QTextCursor &cursor, Location *site, const QString &suffix)
{
    cursor.insertText(QStringLiteral("\n") + tr("Site") + QStringLiteral(": ") + site->getString(kName));
    if (!suffix.isEmpty())
        cursor.insertText(QStringLiteral(" - ") + suffix);
}

void AnalyticsManager::putAreaTitle(QTextCursor &cursor, SubLocation *area, const QString &suffix)
{
    const QString name = area ? area->getString(kName) : QString();
    cursor.insertText(QStringLiteral("\n      ") + tr("Area") + QStringLiteral(": ") + name);
    if (!suffix.isEmpty())
        cursor.insertText(QStringLiteral(" - ") + suffix + QStringLiteral("\n"));
}

void AnalyticsManager::reportAnchors(QTextCursor &cursor, Document *document)
{
    if (!document)
        return;
    // Anchors without area (under "") count for no site or area.
    const QHash<QString, QList<Anchor *>> byArea = anchorsByArea();
    QHash<QString, qreal> measured;
    for (Location *site : sortedByName(document->getPlaceModel()->getLocations())) {
        if (!site || site->isDeleted())
            continue;
        QList<SubLocation *> areas;
        site->getSubLocationItems(areas);
        const bool hasAnchors = std::any_of(areas.begin(), areas.end(), [&](const SubLocation *area) {
            return area && !area->getUID().isEmpty() && !byArea.value(area->getUID()).isEmpty();
        });
        if (!hasAnchors)
            continue;
        putSiteTitle(cursor, site, QString());
        for (SubLocation *area : sortedByName(areas)) {
            if (!area || area->isDeleted() || area->getUID().isEmpty())
                continue;
            const QList<Anchor *> anchors = byArea.value(area->getUID());
            if (anchors.isEmpty())
                continue;
            putAreaTitle(cursor, area, QString());
            putAnchorTable(cursor, anchors, measured);
        }
    }
    const QList<Anchor *> orphans = byArea.value(QString());
    if (!orphans.isEmpty()) {
        putAreaTitle(cursor, nullptr, QString());
        putAnchorTable(cursor, orphans, measured);
    }
}

void AnalyticsManager::putAnchors(QTextCursor &cursor, SubLocation *area)
{
    QHash<QString, qreal> measured;
    if (area)
        putAnchorTable(cursor, sortedByName(anchorsOf({area->getUID()})), measured);
}

void AnalyticsManager::putAnchorTable(QTextCursor &cursor, const QList<Anchor *> &anchors,
                                      QHash<QString, qreal> &measured)
{
    constexpr int kPaddingPx = 2;
    constexpr int kSpacingPx = 4;
    QTextTableFormat format;
    format.setHeaderRowCount(1);
    format.setBorder(0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Inset);
    format.setCellPadding(kPaddingPx);
    format.setCellSpacing(kSpacingPx);
    const QTextCharFormat plain = cursor.charFormat();
    QTextCharFormat header = plain;
    header.setBackground(QBrush(QColor(QStringLiteral("#DADADA"))));
    const QStringList titles{QStringLiteral("#"), tr("Name"), tr("Type"), tr("X"),
                             tr("Y"),             tr("Z"),    tr("Yaw"),  tr("MAC")};
    const int columns = titles.size();
    QVector<QString> cells;
    cells.reserve(anchors.size() * columns);
    int number = 0;
    for (const Anchor *anchor : anchors) {
        cells << QString::number(++number) << storedText(anchor, kName) << storedText(anchor, QStringLiteral("type"))
              << metres(anchor->getDouble(QStringLiteral("loc_x"), 0.0), 2)
              << metres(anchor->getDouble(QStringLiteral("loc_y"), 0.0), 2)
              << metres(anchor->getDouble(QStringLiteral("loc_z"), 0.0), 2)
              << storedText(anchor, QStringLiteral("yaw")) << storedText(anchor, QStringLiteral("mac_address"));
    }
    // Each cell is reached through the table's own grid, which the cells' insertion keeps:
    // the report is built as one edit (see onPrintDocument), in which a cursor cannot move
    // from cell to cell.
    QList<QTextOption::Tab> stops;
    const QStringList lines = anchorTableLines(*cursor.document(), plain.font(), QVector<QString>::fromList(titles) + cells,
                                               columns, kPaddingPx, kSpacingPx, stops, measured);
    if (!lines.isEmpty()) {
        // A row in one cell, its texts at the stops: what a cell per text shows, at the cost
        // of one, for Qt lays out and draws each cell of a table apart, and twice over.
        QTextTable *table = cursor.insertTable(anchors.size() + 2, 1, format);
        QTextBlockFormat rowFormat;
        rowFormat.setTabPositions(stops);
        QTextCursor titleCursor = table->cellAt(0, 0).firstCursorPosition();
        titleCursor.setBlockFormat(rowFormat);
        // The titles shaded, the tabs and line separators between them not.
        const QString &titleLine = lines.first();
        int from = 0;
        for (int i = 0; i <= titleLine.size(); ++i) {
            if (i < titleLine.size() && titleLine.at(i) != QLatin1Char('\t')
                && titleLine.at(i) != QChar(QChar::LineSeparator))
                continue;
            if (i > from)
                titleCursor.insertText(titleLine.mid(from, i - from), header);
            if (i < titleLine.size())
                titleCursor.insertText(QString(titleLine.at(i)), plain);
            from = i + 1;
        }
        for (int row = 1; row < lines.size(); ++row) {
            QTextCursor rowCursor = table->cellAt(row, 0).firstCursorPosition();
            rowCursor.setBlockFormat(rowFormat);
            rowCursor.insertText(lines.at(row), plain);
        }
        cursor.movePosition(QTextCursor::End);
        return;
    }
    QTextTable *table = cursor.insertTable(anchors.size() + 2, columns, format);
    const auto put = [table](int row, int column, const QString &text, const QTextCharFormat &format) {
        table->cellAt(row, column).firstCursorPosition().insertText(text, format);
    };
    for (int column = 0; column < columns; ++column)
        put(0, column, titles.at(column), header);
    for (int i = 0; i < cells.size(); ++i)
        put(i / columns + 1, i % columns, cells.at(i), plain);
    cursor.movePosition(QTextCursor::End);
}

void AnalyticsManager::exportAnchors(QIODevice &file)
{
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream.setGenerateByteOrderMark(true);
    stream << "#,Name,Type,X,Y,Z,Yaw,UID,MAC,Area UID,Area name";
    const Document *document = currentDocument();
    if (!document) {
        stream.flush();
        return;
    }
    int number = 0;
    const auto writeAnchor = [&](const Anchor *anchor, const QString &areaUid, const QString &areaName) {
        stream << '\n' << ++number << ',' << csvField(storedText(anchor, kName)) << ','
               << csvField(storedText(anchor, QStringLiteral("type"))) << ','
               << csvField(storedText(anchor, QStringLiteral("loc_x"))) << ','
               << csvField(storedText(anchor, QStringLiteral("loc_y"))) << ','
               << csvField(storedText(anchor, QStringLiteral("loc_z"))) << ','
               << csvField(storedText(anchor, QStringLiteral("yaw"))) << ','
               << csvField(storedText(anchor, QStringLiteral("uid"))) << ','
               << csvField(storedText(anchor, QStringLiteral("mac_address"))) << ',' << csvField(areaUid) << ','
               << csvField(areaName);
    };
    const QHash<QString, QList<Anchor *>> byArea = anchorsByArea();
    for (const SubLocation *area : billedAreas(document)) {
        const QString uid = area->getUID();
        if (uid.isEmpty())
            continue;
        const QString name = area->getString(kName);
        for (const Anchor *anchor : byArea.value(uid))
            writeAnchor(anchor, uid, name);
    }
    for (const Anchor *anchor : byArea.value(QString()))
        writeAnchor(anchor, QString(), QString());
    stream.flush();
}

AnalyticsManager::DiagramProperties AnalyticsManager::getAreaDiagram(const QString &areaUid)
{
    DiagramProperties figures;
    const Document *document = currentDocument();
    if (!document)
        return figures;
    const ITDiagramModel *model = document->getITDiagramModel();
    const QString &kSwitch = ITDiagramItem::Switch;
    const auto countCable = [&figures, &kSwitch](const ITDiagram::LinkPoint &first, const ITDiagram::LinkPoint &last,
                                                 int length) {
        ++figures.segments;
        figures.connectors += 2;
        // A type set by this program shares the constant's text.
        if (first.type.isSharedWith(kSwitch) || first.type == kSwitch)
            ++figures.ports;
        if (last.type.isSharedWith(kSwitch) || last.type == kSwitch)
            ++figures.ports;
        figures.length += length;
    };
    // Read in place: this is called for every area of the project in turn.
    for (const ITDiagramItem *item : model->itemsOfArea(areaUid)) {
        if (!item || item->isDeleted())
            continue;
        const ITDiagramItem::Facts facts = item->billFacts();
        if (facts.inProcess)
            continue;
        switch (facts.kind) {
        case ITDiagramItem::Kind::Switch:
            ++figures.switches;
            break;
        case ITDiagramItem::Kind::Injector:
            ++figures.injectors;
            break;
        case ITDiagramItem::Kind::Splitter:
            ++figures.splitters;
            break;
        case ITDiagramItem::Kind::Cable:
            if (facts.ends) {
                countCable(facts.ends->first, facts.ends->last, model->keptCableLength(item, *facts.ends));
            } else {
                const ITDiagram::LinkPoint first = item->getLinkPoint1();
                const ITDiagram::LinkPoint last = item->getLinkPoint2();
                countCable(first, last, model->calcCableLength(item, first, last));
            }
            break;
        case ITDiagramItem::Kind::Other:
            break;
        }
    }
    return figures;
}

void AnalyticsManager::reportDiagram(QTextCursor &cursor, Document *document)
{
    if (!document)
        return;
    struct Entry
    {
        Location *site = nullptr;
        SubLocation *area = nullptr;
        DiagramProperties figures;
    };
    QList<Entry> entries;
    DiagramProperties totals;
    for (Location *site : sortedByName(document->getPlaceModel()->getLocations())) {
        if (!site || site->isDeleted())
            continue;
        QList<SubLocation *> areas;
        site->getSubLocationItems(areas);
        if (areas.isEmpty())
            continue;
        entries.append({site, nullptr, {}});
        for (SubLocation *area : sortedByName(areas)) {
            if (!area || area->isDeleted())
                continue;
            const DiagramProperties figures = getAreaDiagram(area->getUID());
            entries.append({nullptr, area, figures});
            totals += figures;
        }
    }

    cursor.insertText(QStringLiteral("\n") + tr("Project total") + QStringLiteral(": "));
    putDiagram(cursor, totals);
    for (const Entry &entry : qAsConst(entries)) {
        if (entry.site) {
            putSiteTitle(cursor, entry.site, QString());
        } else if (entry.figures.hasMaterial()) {
            putAreaTitle(cursor, entry.area, QString());
            DiagramProperties unused;
            putDiagram(cursor, entry.area, unused);
        } else {
            putAreaTitle(cursor, entry.area, tr("None"));
        }
    }
}

void AnalyticsManager::putDiagram(QTextCursor &cursor, const DiagramProperties &figures)
{
    QTextTableFormat format;
    format.setHeaderRowCount(0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    QTextTable *table = cursor.insertTable(8, 2, format);
    const QList<QPair<QString, QString>> rows{
        {tr("\tTotal number of switches:"), QString::number(figures.switches)},
        {tr("\tTotal number of ethernet ports:"), QString::number(figures.ports)},
        {tr("\tTotal number of POE injectors:"), QString::number(figures.injectors)},
        {tr("\tTotal number of splitters:"), QString::number(figures.splitters)},
        {tr("\tMinimum length of the cabling estimated (m):"), metres(figures.length, 1)},
        {tr("\tTotal number of segments of cables:"), QString::number(figures.segments)},
        {tr("\tTotal number of connectors:"), QString::number(figures.connectors)}};
    for (int row = 0; row < rows.size(); ++row) {
        table->cellAt(row, 0).firstCursorPosition().insertText(rows.at(row).first);
        table->cellAt(row, 1).firstCursorPosition().insertText(rows.at(row).second);
    }
    cursor.movePosition(QTextCursor::End);
}

void AnalyticsManager::putDiagram(QTextCursor &cursor, SubLocation *area, DiagramProperties &totals)
{
    if (!area)
        return;
    const DiagramProperties figures = getAreaDiagram(area->getUID());
    putDiagram(cursor, figures);
    totals += figures;
}

void AnalyticsManager::exportDiagram(QIODevice &file)
{
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream.setGenerateByteOrderMark(true);
    stream << "#,Area name,Switches,Ports,Injectors,Splitters,Length,Segments,Connectors";
    // One line of figures after its first two fields, the numbers as the stream writes them.
    QString line;
    const auto writeFigures = [&stream, &line](const DiagramProperties &figures) {
        const QChar comma = QLatin1Char(',');
        line.resize(0);
        for (const qint32 count : {figures.switches, figures.ports, figures.injectors, figures.splitters}) {
            line += comma;
            line += QString::number(count);
        }
        line += comma;
        line += metres(figures.length, 1);
        line += comma;
        line += QString::number(figures.segments);
        line += comma;
        line += QString::number(figures.connectors);
        stream << line;
    };
    DiagramProperties totals;
    if (const Document *document = currentDocument()) {
        int number = 0;
        for (const SubLocation *area : billedAreas(document)) {
            const DiagramProperties figures = getAreaDiagram(area->getUID());
            stream << '\n' << ++number << ',' << csvField(area->getString(kName));
            writeFigures(figures);
            totals += figures;
        }
    }
    stream << "\n,,,,,,,\n," << csvField(tr("Project total") + QStringLiteral(":"));
    writeFigures(totals);
    stream.flush();
}

void AnalyticsManager::onReport()
{
    AnalyticsDialog dialog(getMainWindow(), Analytics::eView);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_reportType = dialog.getResult();

    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, getMainWindow());
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, &AnalyticsManager::onPrintDocument);
    preview.exec();
}

void AnalyticsManager::printReport(QTextDocument &report, QPrinter *printer)
{
    if (!printer)
        return;
    giveMargins(printer);
    QPainter painter(printer);
    if (!painter.isActive())
        return;

    // The resolution the document's lengths are given in, which the layout scales to the printer's.
    const qreal sourceDpiX = qt_defaultDpiX();
    const qreal sourceDpiY = qt_defaultDpiY();
    const qreal dpiScaleX = qreal(printer->logicalDpiX()) / sourceDpiX;
    const qreal dpiScaleY = qreal(printer->logicalDpiY()) / sourceDpiY;
    report.documentLayout()->setPaintDevice(printer);
    const int horizontalMargin = pageMarginX();
    const int verticalMargin = pageMarginY();
    QTextFrameFormat frame = report.rootFrame()->frameFormat();
    frame.setLeftMargin(horizontalMargin);
    frame.setRightMargin(horizontalMargin);
    frame.setTopMargin(verticalMargin);
    frame.setBottomMargin(verticalMargin);
    report.rootFrame()->setFrameFormat(frame);
    const QRectF body(0, 0, printer->width(), printer->height());
    const QPointF pageNumberAt(body.width() - horizontalMargin * dpiScaleX,
                               body.height() - verticalMargin * dpiScaleY
                                       + QFontMetrics(report.defaultFont(), printer).ascent()
                                       + 5 * printer->logicalDpiY() / 72.0);
    // Each line keeps the glyphs its layout shaped until it is drawn, which would shape it
    // again otherwise.
    for (QTextBlock block = report.begin(); block.isValid(); block = block.next())
        block.layout()->setCacheEnabled(true);
    report.setPageSize(body.size());

    const int pages = report.pageCount();
    int fromPage = printer->fromPage();
    int toPage = printer->toPage();
    if (fromPage == 0 && toPage == 0) {
        fromPage = 1;
        toPage = pages;
    }
    fromPage = qMax(1, fromPage);
    toPage = qMin(pages, toPage);
    for (int page = fromPage; page <= toPage; ++page) {
        if (page > fromPage && !printer->newPage())
            return;
        painter.save();
        painter.translate(body.left(), body.top() - (page - 1) * body.height());
        const QRectF view(0, (page - 1) * body.height(), body.width(), body.height());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        // Black on white paper whatever the palette's text colour.
        context.palette.setColor(QPalette::Text, Qt::black);
        report.documentLayout()->draw(&painter, context);
        painter.setClipping(false);
        painter.setFont(QFont(report.defaultFont()));
        const QString number = QString::number(page);
        painter.drawText(qRound(pageNumberAt.x() - painter.fontMetrics().horizontalAdvance(number)),
                         qRound(pageNumberAt.y() + view.top()), number);
        painter.restore();
    }
}

void AnalyticsManager::onPrintDocument(QPrinter *printer)
{
    Document *document = currentDocument();
    if (!document || !printer)
        return;
    QTextDocument text;
    // The page the report is laid out on, which its anchor tables measure their columns on,
    // as wide as it will be printed.
    giveMargins(printer);
    text.documentLayout()->setPaintDevice(printer);
    // Built once and printed: none of the many cell edits is ever undone, so none is recorded.
    text.setUndoRedoEnabled(false);
    // Laid out only once built, on the printer's pages.
    text.setPageSize(QSizeF(0, 0));
    QTextCursor cursor(&text);
    // One edit: the document files its tables once, not the whole report again after
    // every table.
    cursor.beginEditBlock();
    const QTextCharFormat base = cursor.charFormat();
    QTextCharFormat title = base;
    QFont font = base.font();
    font.setWeight(75);
    font.setPointSizeF(font.pointSizeF() + 10);
    title.setFont(font);

    cursor.insertText(QStringLiteral("\n\t%1\n").arg(m_reportType == 0 ? tr("Anchor BOM") : tr("IT network BOM")),
                      title);
    cursor.setCharFormat(base);
    QString source = document->getProjectProperty(QStringLiteral("filepath"));
    if (AutoSaveService::GetInstance()->isAutoSaveFile(document)) {
        // A recovered project still names its crash copy, which is no place the project is
        // kept and goes once the work is saved.
        const QString url = document->getProjectProperty(QStringLiteral("url"));
        source = url.isEmpty() ? AutoSaveService::recoveredText()
                               : url + QStringLiteral(" (") + AutoSaveService::recoveredText() + QLatin1Char(')');
    } else if (source.isEmpty()) {
        source = document->getProjectProperty(QStringLiteral("url"));
    }
    cursor.insertText(QStringLiteral("\n") + tr("Source") + QStringLiteral(":   \t") + source, base);
    cursor.insertText(QStringLiteral("\n") + tr("Company") + QStringLiteral(":  \t")
                              + document->getProjectProperty(QStringLiteral("company")),
                      base);
    cursor.insertText(QStringLiteral("\n") + tr("Project") + QStringLiteral(":  \t")
                              + document->getProjectProperty(QStringLiteral("project")),
                      base);
    cursor.insertText(QStringLiteral("\n"), base);
    cursor.movePosition(QTextCursor::End);
    if (m_reportType == 0)
        reportAnchors(cursor, document);
    else
        reportDiagram(cursor, document);
    cursor.insertText(QStringLiteral("\n\n"), base);
    cursor.insertText(tr("Creation date:") + QStringLiteral(" ") + getStringCurrentDate(), base);
    cursor.endEditBlock();
    printReport(text, printer);
}

void AnalyticsManager::onExport()
{
    AnalyticsDialog dialog(getMainWindow(), Analytics::eExport);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_reportType = dialog.getResult();

    VornSetting *settings = VornSetting::getInstance();
    QString folder = settings->getString(kDocumentsDirKey);
    if (folder.isEmpty()) {
        const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
        if (!documents.isEmpty())
            folder = documents.first();
    }
    // Named for the report and the project, in the folder last used.
    const Document *document = currentDocument();
    const QString project = document ? PromptService::fileNameOf(document->getProjectName()) : QString();
    const QString report = m_reportType == 0 ? tr("Anchor BOM") : tr("IT network BOM");
    const QString name = (project.isEmpty() ? report : project + QStringLiteral(" - ") + report) + QStringLiteral(".csv");
    const QString chosen = PromptService::getInstance()->saveFile(
        getMainWindow(), tr("Export"), folder.isEmpty() ? name : QDir(folder).filePath(name),
        tr("CSV (*.csv);;All files (*.*)"));
    if (chosen.isEmpty())
        return;
    const QString chosenFolder = QFileInfo(chosen).absolutePath();
    settings->insert(kDocumentsDirKey, chosenFolder);
    settings->notifyChanged(kDocumentsDirKey, chosenFolder);

    // The bill is CSV whatever the name: a name that says another kind of file ("bill.pdf")
    // gets ".csv" added, so that no program opens it for what it is not.
    const QString path = PromptService::withWrittenSuffix(chosen, QStringLiteral("csv"));
    const bool renamed = path != chosen;
    const auto writtenTo = [&path] { return tr("The bill of materials is written as CSV, to:\n'%1'").arg(path); };
    if (renamed) {
        // The chooser asked about the name chosen, not about this one.
        if (QFileInfo::exists(path)
            && PromptService::getInstance()->message(
                       QMessageBox::Question, getMainWindow(), tr("Export"),
                       writtenTo() + QLatin1Char('\n') + tr("That file already exists. Do you want to replace it?"),
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No, Qt::PlainText)
                       != QMessageBox::Yes)
            return;
    }

    const int type = m_reportType;
    const bool written = writeWhole(path, [this, type](QIODevice &file) {
        if (type == 0)
            exportAnchors(file);
        else
            exportDiagram(file);
    });
    if (!written) {
        PromptService::getInstance()->message(QMessageBox::Warning, getMainWindow(), tr("Export"),
                                              tr("Error, unable to open file for exporting:\n'%1'").arg(path),
                                              QMessageBox::Ok);
    } else if (renamed) {
        PromptService::getInstance()->message(QMessageBox::Information, getMainWindow(), tr("Export"), writtenTo(),
                                              QMessageBox::Ok, QMessageBox::NoButton, Qt::PlainText);
    }
}
