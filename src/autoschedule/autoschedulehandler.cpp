/*
 * Launches the auto-schedule modules. Each slot creates its module and hands it to startModule,
 * which either deletes it after a failed check or passes it to a new dialog, prepares it and shows
 * the dialog. The checks give their own warnings, so callers need no message of their own. Merging
 * differs in that a modal dialog has to be accepted before its module is created.
 */
#include "autoschedule/autoschedulehandler.h"

#include "autoschedule/autoscheduledialog.h"
#include "autoschedule/autoschedulegeneratemodule.h"
#include "autoschedule/autoschedulerenumbermodule.h"
#include "autoschedule/autoscheduleverifymodule.h"
#include "common/promptservice.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/location.h"
#include "document/placemodel.h"
#include "schedule/mergeschedulesdialog.h"

#include <QApplication>
#include <QWidget>

namespace {

// Has to match the object name the dialog carries, or findOpenDialog would miss an open dialog and
// a second one could start.
const QString kDialogName = QStringLiteral("AutoScheduleDialog");

} // namespace

AutoScheduleHandler::AutoScheduleHandler(QObject *parent)
    : QObject(parent)
{
}

QWidget *AutoScheduleHandler::parentWidget() const
{
    return qobject_cast<QWidget *>(parent());
}

void AutoScheduleHandler::onAutoSchedule()
{
    // The handler is only the module's first parent; the dialog's constructor makes itself the
    // parent.
    startModule(new AutoScheduleGenerateModule(this));
}

void AutoScheduleHandler::onMerge()
{
    // Checked here as well as in startModule, because the merge dialog would otherwise open
    // without a project.
    if (!checkDocument())
        return;
    MergeSchedulesDialog dialog(parentWidget());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // False means no copy: the selected schedule is itself the one renumbered.
    startModule(new AutoScheduleRenumberModule(this, false));
}

void AutoScheduleHandler::onRenubering()
{
    startModule(new AutoScheduleRenumberModule(this, true));
}

void AutoScheduleHandler::onVerify()
{
    startModule(new AutoScheduleVerifyModule(this));
}

void AutoScheduleHandler::startModule(IAutoScheduleModule *module)
{
    // The checks short-circuit, so a refused launch shows one warning, not several. The coverage
    // check needs a document and therefore follows the document check.
    if (!checkDocument() || findOpenDialog() || !checkCoverage(module)) {
        delete module;
        return;
    }
    // The order matters. The dialog connects to the module's signals in its constructor, so it
    // must exist before preparation() emits the label. Showing it can start the run at once, so
    // the preparation must be finished by then.
    auto *dialog = new AutoScheduleDialog(parentWidget(), module);
    module->preparation();
    dialog->show();
}

AutoScheduleDialog *AutoScheduleHandler::findOpenDialog() const
{
    QList<AutoScheduleDialog *> dialogs;
    // The search covers only this parent's descendants, so dialogs under another schedule editor
    // do not block this one.
    if (QWidget *parent = parentWidget()) {
        dialogs = parent->findChildren<AutoScheduleDialog *>(kDialogName);
    } else {
        // Without a parent widget the dialogs are top-level windows of their own.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<AutoScheduleDialog *>(widget);
            if (dialog && dialog->objectName() == kDialogName)
                dialogs.append(dialog);
        }
    }
    // A dialog closed a moment ago lingers hidden until its deletion.
    AutoScheduleDialog *open = nullptr;
    for (AutoScheduleDialog *dialog : qAsConst(dialogs)) {
        if (dialog->isVisible()) {
            open = dialog;
            break;
        }
    }
    if (!open)
        return nullptr;
    open->setFocus(Qt::OtherFocusReason);
    warn(tr("Previous operations have not yet been completed."));
    return open;
}

bool AutoScheduleHandler::checkDocument() const
{
    if (DocumentsManager::Instance()->getCurrentDocument())
        return true;
    warn(tr("A project is selected!"));
    return false;
}

bool AutoScheduleHandler::checkCoverage(IAutoScheduleModule *module) const
{
    auto *generate = qobject_cast<AutoScheduleGenerateModule *>(module);
    // The cast gives null for the renumbering and verification modules, which pass without a look
    // at the layers.
    if (!generate || generate->hasConnectorLayers())
        return true;
    // Without a layer the run would leave an empty schedule behind and say nothing of why.
    // Polygons (2D) and exclusions may be there: the text names the kinds that count.
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    // Only chooses the wording. A null current place also casts to null and gets the text for an
    // area.
    const bool site = document && dynamic_cast<Location *>(document->getPlaceModel()->getCurrentPlace());
    warn(site ? tr("Connectors are generated from circle (0D) and corridor (1D) coverage layers, and the "
                   "areas of this site have none. Draw a circle or a corridor layer first.")
              : tr("Connectors are generated from circle (0D) and corridor (1D) coverage layers, and the "
                   "area has none. Draw a circle or a corridor layer first."));
    return false;
}

void AutoScheduleHandler::warn(const QString &text) const
{
    PromptService::getInstance()->message(QMessageBox::Warning, parentWidget(), tr("Auto-schedule"), text,
                                          QMessageBox::Ok);
}
