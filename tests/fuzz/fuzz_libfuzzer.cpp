// The libFuzzer target: the same harness, with a mutator that keeps the inputs' structure.
#include "fuzzharness.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

namespace {
// Both live until the process ends: libFuzzer leaves by exit(), with no order of teardown.
QApplication *application = nullptr;
fuzz::Harness *harness = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    application = new QApplication(*argc, *argv);
    // The working folder stays: libFuzzer's corpus paths may be relative to it.
    harness = new fuzz::Harness(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString fault = harness->run(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "FAULT: %s\n", qPrintable(fault));
        std::abort();
    }
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize, unsigned int seed)
{
    QRandomGenerator rng(seed);
    const QByteArray out = fuzz::mutate(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), rng,
                                        LLVMFuzzerMutate)
                               .left(qsizetype(maxSize));
    std::memcpy(data, out.constData(), size_t(out.size()));
    return size_t(out.size());
}
