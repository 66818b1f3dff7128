#include "project/delegate.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>
#include <QTextOption>

const QColor Delegate::FileCardColor = QColor(248, 248, 248);
const QColor Delegate::FileTextColor = QColor(32, 32, 196);

namespace {
// The path whole when it fits; else its folders shortened in the middle before the file's
// name; a name that alone does not fit is shortened in its own middle.
QString elidedPath(const QString &path, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const int slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(slash + 1);
    const int nameWidth = metrics.horizontalAdvance(name);
    if (slash < 0 || nameWidth >= width)
        return metrics.elidedText(path.mid(slash + 1), Qt::ElideMiddle, width);
    return metrics.elidedText(path.left(slash + 1), Qt::ElideMiddle, width - nameWidth) + name;
}
} // namespace

Delegate::Delegate(QListWidget *list)
    : QAbstractItemDelegate(list)
    , m_list(list)
{
}

QSize Delegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), option.fontMetrics.height() * 8);
}

void Delegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariantHash item = index.data(Qt::UserRole).toHash();
    const bool file = !item.value(QStringLiteral("filepath")).toString().isEmpty();
    static const char *const labels[] = {QT_TRANSLATE_NOOP("QObject", "Server"), QT_TRANSLATE_NOOP("QObject", "File"),
                                         QT_TRANSLATE_NOOP("QObject", "Company"), QT_TRANSLATE_NOOP("QObject", "Customer"),
                                         QT_TRANSLATE_NOOP("QObject", "Project"), QT_TRANSLATE_NOOP("QObject", "Location")};
    // A file card leaves the server empty even when the item names one.
    const QString values[] = {file ? QString() : item.value(QStringLiteral("url")).toString(),
                              item.value(QStringLiteral("filepath")).toString(),
                              item.value(QStringLiteral("company")).toString(),
                              item.value(QStringLiteral("login")).toString(),
                              item.value(QStringLiteral("project")).toString(),
                              item.value(QStringLiteral("location")).toString()};
    QList<QPair<QString, QString>> rows;
    for (int i = 0; i < 6; ++i)
        rows.append({QCoreApplication::translate("QObject", labels[i]) + QLatin1Char(':'), values[i]});

    painter->save();
    const QRect rect = option.rect;
    QBrush background(file ? FileCardColor : QColor(Qt::white));
    // The current index, not the selection: the card follows the keyboard.
    if (m_list && m_list->currentIndex() == index)
        background = QBrush(Qt::lightGray);
    painter->setBrush(background);
    painter->drawRoundedRect(QRect(rect.left() + 5, rect.top() + 5, rect.width() - 10, rect.height() - 10), 5, 5,
                             Qt::AbsoluteSize);

    painter->setPen(file ? FileTextColor : QColor(Qt::black));
    const QFontMetrics metrics = painter->fontMetrics();
    const int h = metrics.height();
    const int step = int(1.1 * h);
    int labelWidth = 0;
    int baseline = rect.top() + h + 10;
    for (const auto &row : rows) {
        painter->drawText(QPoint(rect.left() + 10, baseline), row.first);
        labelWidth = qMax(labelWidth, metrics.horizontalAdvance(row.first));
        baseline += step;
    }
    const int x = rect.left() + labelWidth + 15;
    const int width = (rect.width() - 10) - x;
    int top = rect.top() + 15;
    QTextOption oneLine;
    oneLine.setWrapMode(QTextOption::NoWrap);
    for (int i = 0; i < rows.size(); ++i) {
        // One line each: a path too long for the card loses the middle of its folders, so
        // that the file's name stays in sight; a server address loses its middle (its port
        // stays), other values their end.
        const QString &value = rows.at(i).second;
        QString text;
        if (i == 1)
            text = elidedPath(value, metrics, width);
        else
            text = metrics.elidedText(value, i == 0 ? Qt::ElideMiddle : Qt::ElideRight, width);
        painter->drawText(QRectF(x, top, width, h), text, oneLine);
        top += step;
    }
    painter->restore();
}
