// The libFuzzer driver of the in-memory targets; TAVIX_FUZZ_TARGET names the one to run.
#include "targets.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {
QApplication *application = nullptr;   // lives until libFuzzer leaves by exit()
const fuzz::Target *target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    application = new QApplication(*argc, *argv);
    // An unset or unknown name gives null. The process then lists the valid names and exits with
    // status 2 before any input runs.
    target = fuzz::findTarget(qEnvironmentVariable("TAVIX_FUZZ_TARGET"));
    if (!target) {
        std::fprintf(stderr, "TAVIX_FUZZ_TARGET must name one of:\n");
        for (const fuzz::Target &t : fuzz::targets())
            std::fprintf(stderr, "  %-13s %s\n", t.name, t.what);
        std::exit(2);
    }
    // Registered with atexit because libFuzzer leaves by exit(), so the target folders are removed
    // on a normal end.
    std::atexit(fuzz::removeTargetFolders);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString fault = target->run(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "FAULT in %s: %s\n", target->name, qPrintable(fault));
        // Aborting makes libFuzzer record the current input as a crash.
        std::abort();
    }
    return 0;
}
