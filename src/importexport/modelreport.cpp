#include "importexport/modelreport.h"

#include "common/promptservice.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <QTextStream>

namespace {

// The remembered folder, else the user's documents.
QString exportFolder()
{
    const QString remembered = ModelReport::GetDir();
    if (!remembered.isEmpty())
        return remembered;
    const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QString() : documents.first();
}

} // namespace

QString ModelReport::m_dir;

ModelReport::ModelReport(QAbstractItemView *view, const QString &reportName)
    : QObject(view)
    , m_reportName(reportName)
{
    initActions(view);
}

void ModelReport::initActions(QAbstractItemView *view)
{
    m_copyAction = new QAction(tr("Copy to Clipboard"), this);
    m_copyAction->setShortcut(QKeySequence(Qt::Key_F4));
    m_copyAction->setShortcutContext(Qt::WidgetShortcut);
    m_copyAction->setObjectName(QStringLiteral("action_copy_to_clipboard"));
    connect(m_copyAction, &QAction::triggered, this, &ModelReport::onCopy);
    view->addAction(m_copyAction);

    // A child of the view: it may outlive this object as long as the view does.
    m_exportAction = new QAction(tr("Export All as CSV"), view);
    m_exportAction->setShortcut(QKeySequence(Qt::Key_F7));
    m_exportAction->setShortcutContext(Qt::WidgetShortcut);
    m_exportAction->setObjectName(QStringLiteral("action_export_into_csv"));
    connect(m_exportAction, &QAction::triggered, this, &ModelReport::onExport);
    view->addAction(m_exportAction);
}

void ModelReport::SetDir(const QString &dir)
{
    m_dir = dir;
}

QString ModelReport::GetDir()
{
    return m_dir;
}

QAction *ModelReport::addActionInMenu(QMenu *menu, QWidget *widget, const QString &objectName)
{
    if (!menu || !widget)
        return nullptr;
    const QList<QAction *> actions = widget->actions();
    for (QAction *action : actions) {
        if (action->objectName() == objectName) {
            menu->addAction(action);
            return action;
        }
    }
    return nullptr;
}

bool ModelReport::exportIntoCSV(QWidget *parent, const QString &proposedName, const QStringList &lines)
{
    QString proposal = proposedName;
    const QFileInfo proposed(proposedName);
    const QString folder = proposed.path();
    if (folder.isEmpty() || folder == QLatin1String(".")) {
        proposal = exportFolder();
        if (!proposed.fileName().isEmpty())
            proposal += QDir::separator() + proposed.fileName();
    }
    const QString path = PromptService::getInstance()->saveFile(parent, tr("Export"), proposal,
                                                                tr("CSV (*.csv);;All files (*.*)"));
    if (path.isEmpty())
        return false;

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)) {
        PromptService::getInstance()->message(QMessageBox::Warning, parent, tr("Export"),
                                              tr("Error, unable to open file for exporting") +
                                                      QStringLiteral("\n'%1'").arg(path),
                                              QMessageBox::Cancel);
        return false;
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream.setGenerateByteOrderMark(true);
    stream << lines.join(QLatin1Char('\n'));
    stream.flush();
    file.close();
    SetDir(QFileInfo(path).absolutePath());
    return true;
}

QString ModelReport::wrapValue(const QString &value)
{
    const QChar quote = QLatin1Char('"');
    if (value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('\n'))) {
        QString quoted = value;
        quoted.replace(quote, QStringLiteral("\"\""));
        return quote + quoted + quote;
    }
    if (value.contains(quote)) {
        QString doubled = value;
        return doubled.replace(quote, QStringLiteral("\"\""));
    }
    return value;
}

void ModelReport::onCopy()
{
}

void ModelReport::onExport()
{
}
