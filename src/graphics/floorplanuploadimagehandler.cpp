/*
 * Runs the choice of a floor plan image as one sequence: ask for a file, remember its folder, read
 * the bytes, check the image header, then fill the plan's properties. A step that fails returns an
 * empty path before the plan is touched. Refusals show a message through PromptService; a
 * cancelled chooser or a stopped read ends without one.
 */
#include "graphics/floorplanuploadimagehandler.h"

#include "app/vornsetting.h"
#include "common/jobwaitdialog.h"
#include "common/filereadthread.h"
#include "common/promptservice.h"
#include "document/iproperties.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>

FloorplanUploadImageHandler *FloorplanUploadImageHandler::GetInstance()
{
    // Created on first use and not deleted, so the pointer holds until the process ends.
    static FloorplanUploadImageHandler *instance = new FloorplanUploadImageHandler;
    return instance;
}

QString FloorplanUploadImageHandler::handleUploadFloorplan(IProperties *plan, QWidget *parent)
{
    if (!plan)
        return QString();

    const QString caption = tr("Open File");
    const QString filter = tr("All images") + QStringLiteral(" (*.png *.jpeg *.jpg *.jpe *.bmp *.dib *.gif);;")
                           + tr("JPEG image") + QStringLiteral(" (*.jpeg *.jpg *.jpe);;") + tr("PNG image")
                           + QStringLiteral(" (*.png);;") + tr("BMP image") + QStringLiteral(" (*.bmp *.dib);;")
                           + tr("GIF image") + QStringLiteral(" (*.gif)");

    VornSetting *settings = VornSetting::getInstance();
    QString folder = settings->getString(QStringLiteral("image_dir"));
    if (folder.isEmpty()) {
        const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
        folder = documents.isEmpty() ? QDir::currentPath() : documents.first();
    }

    const QString path = PromptService::getInstance()->openFile(parent, caption, folder, filter);
    if (path.isEmpty())
        return QString();

    // The folder is stored before the file is read, so the next chooser opens there even if this
    // file is refused.
    const QString chosenFolder = QFileInfo(path).absolutePath();
    settings->insert(QStringLiteral("image_dir"), chosenFolder);
    settings->notifyChanged(QStringLiteral("image_dir"), chosenFolder);

    // Shows the message and yields the empty path, so a failed check can leave the method with
    // return refuse(...).
    const auto refuse = [&](const QString &what, const QString &why) {
        PromptService::getInstance()->message(QMessageBox::Critical, parent, caption,
                                              what + QStringLiteral(": ") + path + QLatin1Char('\n') + why,
                                              QMessageBox::Ok, QMessageBox::NoButton);
        return QString();
    };

    // The bytes travel with the project and through the image store whole. A large file is
    // read behind a window that can stop it.
    FileReadThread file(path, MaxFileBytes);
    JobWaitDialog::read(parent, &file, caption);
    switch (file.outcome()) {
    case FileReadThread::Outcome::Read:
        break;
    case FileReadThread::Outcome::TooLarge:
        return refuse(tr("Cannot load image"), tr("Error: file is larger than 512 MB"));
    case FileReadThread::Outcome::Failed:
        return refuse(tr("Cannot open file"), file.errorText());
    // Other outcomes, such as a read the user stopped, end without a message.
    default:
        return QString();
    }
    QByteArray data = file.takeBytes();
    if (data.isEmpty())
        return refuse(tr("Cannot load image"), tr("Error: file is empty"));

    // Only the header is read: decoding is the image store's work.
    QBuffer buffer(&data);
    // The buffer reads from data without copying it, so data has to stay alive and unchanged while
    // the reader is in use.
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return refuse(tr("Cannot load image"), reader.errorString());
    const QSize size = reader.size();

    // Reached after the last check, so the four values go in together and a refused file changes
    // none of them.
    plan->insert(QStringLiteral("image_data"), data);
    plan->insert(QStringLiteral("height"), size.height());
    plan->insert(QStringLiteral("width"), size.width());
    plan->insert(QStringLiteral("size"), data.size());
    return path;
}
