#pragma once

#include <QString>

class QTemporaryDir;

// Gives every test program its own throw-away home, settings and data folders and the
// application identity that main sets, so tests never touch a user's configuration.
class TestEnvironment
{
public:
    // Call before the QApplication is created.
    static void prepareProcess();
    // Call once the QApplication exists.
    static void setApplicationIdentity();

    static QString rootPath();
    static QString fixturePath(const QString &relative);
    // A fresh empty folder below the root, removed with the process's root.
    static QString makeTempDir(const QString &name);
    // The child work of a test program that has none: a failure.
    static int noChildProcess(const QString &arguments);
    // True in a build with AddressSanitizer, where every allocation records its whole stack, or
    // with ThreadSanitizer, where every access is recorded: loops over many random inputs run
    // a sample there (the fuzz targets cover the breadth).
    static bool underSanitizer();
};

// main() for a QtTest program that is also its own child process: started with the
// environment variable MORVANDE_TEST_CHILD set, it returns childMain(that variable's value)
// instead of running the tests (for work a test must be able to kill at any instant).
#define MORVANDE_TEST_MAIN_WITH_CHILD(TestObject, childMain)                                 \
    int main(int argc, char *argv[])                                                         \
    {                                                                                        \
        TestEnvironment::prepareProcess();                                                   \
        QApplication app(argc, argv);                                                        \
        TestEnvironment::setApplicationIdentity();                                           \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                             \
        if (qEnvironmentVariableIsSet("MORVANDE_TEST_CHILD"))                                \
            return childMain(qEnvironmentVariable("MORVANDE_TEST_CHILD"));                   \
        TestObject tc;                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                           \
        return QTest::qExec(&tc, argc, argv);                                                \
    }

// main() for a QtTest program: isolated folders, offscreen widgets, our identity.
#define MORVANDE_TEST_MAIN(TestObject) MORVANDE_TEST_MAIN_WITH_CHILD(TestObject, TestEnvironment::noChildProcess)
