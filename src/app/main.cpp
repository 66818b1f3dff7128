#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelstane Positioning"));
    QCoreApplication::setApplicationName(QStringLiteral("Morvande"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.8.6"));
    QLabel label(QStringLiteral("Morvande 2.8.6"));
    label.resize(480, 240);
    label.show();
    return app.exec();
}
