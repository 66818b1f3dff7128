// Writes the user guide as a PDF file from its Markdown source, when the project is built:
//     morvande-userguide UserGuide.md UserGuide.pdf
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    QTextStream errors(stderr);
    if (arguments.size() != 3) {
        errors << "usage: morvande-userguide SOURCE.md OUTPUT.pdf\n";
        return 2;
    }
    QFile source(arguments.at(1));
    if (!source.open(QIODevice::ReadOnly)) {
        errors << "cannot read " << source.fileName() << ": " << source.errorString() << '\n';
        return 1;
    }
    QTextDocument guide;
    guide.setMarkdown(QString::fromUtf8(source.readAll()));

    // Written beside the target and renamed over it, so that a failed build leaves no half file.
    const QString target = arguments.at(2);
    const QString written = target + QStringLiteral(".part");
    {
        QPdfWriter pdf(written);
        pdf.setTitle(QStringLiteral("Morvande user guide"));
        pdf.setCreator(QStringLiteral("Morvande"));
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                      QPageLayout::Millimeter));
        guide.print(&pdf);
    }
    if (QFile(written).size() == 0) {
        errors << "nothing was written to " << written << '\n';
        QFile::remove(written);
        return 1;
    }
    QFile::remove(target);
    if (!QFile::rename(written, target)) {
        errors << "cannot write " << target << '\n';
        return 1;
    }
    return 0;
}
