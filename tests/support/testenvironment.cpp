/*
 * Isolates a test process from the user's account. prepareProcess points the home and XDG
 * variables at folders below one temporary root, which must happen before Qt reads them;
 * setApplicationIdentity then sets the names Qt builds its settings and data paths from. The root
 * sits in a file-level pointer that rootPath and makeTempDir rely on, and an exit handler deletes
 * it.
 */
#include "support/testenvironment.h"

#include "support/countedtexts.h"

#include "common/runningjobs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

namespace {
QTemporaryDir *g_root = nullptr;

void setFolder(const char *variable, const QString &path)
{
    QDir().mkpath(path);
    qputenv(variable, QFile::encodeName(path));
}
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MORVANDE_UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MORVANDE_UNDER_SANITIZER 1
#endif

bool TestEnvironment::underSanitizer()
{
#ifdef MORVANDE_UNDER_SANITIZER
    return true;
#else
    return false;
#endif
}

void TestEnvironment::prepareProcess()
{
    // A second call keeps the first root, so paths already handed out stay valid.
    if (g_root)
        return;
    // As main does: every thread the code under test starts is then seen by the census.
    RunningJobs::watchThreads();
    g_root = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/morvande-test-XXXXXX"));
    const QString root = g_root->path();
    setFolder("HOME", root + QStringLiteral("/home"));
    setFolder("XDG_CONFIG_HOME", root + QStringLiteral("/config"));
    setFolder("XDG_DATA_HOME", root + QStringLiteral("/data"));
    setFolder("XDG_CACHE_HOME", root + QStringLiteral("/cache"));
    setFolder("XDG_RUNTIME_DIR", root + QStringLiteral("/runtime"));
    // Owner-only access (0700): Qt warns about a runtime folder with other permissions.
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A platform chosen by the caller wins, so a test can still be watched on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::atexit([] {
        delete g_root;
        g_root = nullptr;
    });
}

void TestEnvironment::setApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kelstane Positioning"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("kelstane.example"));
    QCoreApplication::setApplicationName(QStringLiteral("Morvande"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.8.6"));
    // Counted texts as the program shows them, one anchor or two anchors.
    static CountedTexts counted;
    // Qt keeps only the pointer to a translator, so the object is static to outlive this call.
    QCoreApplication::installTranslator(&counted);
}

QString TestEnvironment::rootPath()
{
    return g_root ? g_root->path() : QDir::tempPath();
}

QString TestEnvironment::fixturePath(const QString &relative)
{
    return QStringLiteral(MORVANDE_FIXTURES_DIR "/") + relative;
}

QString TestEnvironment::makeTempDir(const QString &name)
{
    // One counter serves all names: "a", "a", "b" give a-1, a-2 and b-3.
    static int counter = 0;
    const QString path = rootPath() + QStringLiteral("/tmp/%1-%2").arg(name).arg(++counter);
    QDir().mkpath(path);
    return path;
}

int TestEnvironment::noChildProcess(const QString &arguments)
{
    qWarning("This test program has no child work (MORVANDE_TEST_CHILD=%s)", qPrintable(arguments));
    return 2;
}
