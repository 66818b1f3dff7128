/*
 * Guards the commands that add to an area: one dynamic_cast lets null and other kinds of place
 * through, and only a deleted area brings up the warning.
 */
#include "views/deletedarea.h"

#include "common/promptservice.h"
#include "document/sublocation.h"

bool DeletedArea::refuses(QWidget *parent, const QString &title, const IProperties *place)
{
    const auto *area = dynamic_cast<const SubLocation *>(place);
    if (!area || !area->isDeletedOrSiteDeleted())
        return false;
    PromptService::getInstance()->message(
        QMessageBox::Warning, parent, title,
        tr("The current area '%1' is deleted: restore it to add anything to it.").arg(area->getName()),
        QMessageBox::Ok);
    return true;
}
