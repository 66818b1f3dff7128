// One libFuzzer program per reader of outside input: MORVANDE_FUZZ_TARGET names the entry
// point of tests/support/fuzzentries.h that it drives.

#include "support/fuzzentries.h"
#include "support/testenvironment.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>

namespace {
void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    TestEnvironment::prepareProcess();
    // Qt's own warnings about bad input are expected by the thousand.
    qInstallMessageHandler(dropMessage);
    static int argc = 1;
    static char name[] = "morvande-fuzz";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    TestEnvironment::setApplicationIdentity();
    FuzzEntries::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Sizes beyond what the readers are built for say nothing about them.
    if (size > 4 * 1024 * 1024)
        return 0;
    FuzzEntries::run(QStringLiteral(MORVANDE_FUZZ_TARGET),
                     QByteArray(reinterpret_cast<const char *>(data), int(size)));
    return 0;
}
