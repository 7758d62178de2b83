// The fuzz target as a plain test: replays the checked-in corpus, then a bounded number of
// generated and mutated inputs from a fixed seed. Arguments: [count] [seed].
#include "fuzzharness.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The default is 400 generated inputs. An argument that is not a number gives 0, so only the
    // corpus runs.
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 400;
    // A fixed seed repeats the same generated inputs in a fresh process.
    const quint32 seed = argc > 2 ? QByteArray(argv[2]).toUInt() : 4111;
    fuzz::Harness harness;
    int failures = 0, runs = 0;
    auto one = [&](const QByteArray &input, const QString &what) {
        ++runs;
        const QString fault = harness.run(input);
        if (!fault.isEmpty()) {
            ++failures;
            std::fprintf(stderr, "FAIL %s: %s\n", qPrintable(what), qPrintable(fault));
        }
    };

    const QDir corpus(qEnvironmentVariable("TAVIX_SOURCE_DIR") + QStringLiteral("/tests/fuzz/corpus/client"));
    // Corpus files are read in name order, and any file that cannot be opened is skipped.
    for (const QString &name : corpus.entryList(QDir::Files, QDir::Name)) {
        QFile f(corpus.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            one(f.readAll(), QStringLiteral("corpus/") + name);
    }

    QRandomGenerator rng(seed);
    QByteArray last;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        // Even steps make a fresh input and odd steps mutate the previous one. Each mutation is
        // therefore one step away from a freshly generated input: 0 is random, 1 is a mutation of
        // 0, 2 is random again.
        last = i % 2 == 0 ? fuzz::randomInput(rng) : fuzz::mutate(last, rng, fuzz::randomMutation);
        one(last, QStringLiteral("generated %1 (seed %2)").arg(i).arg(seed));
    }
    std::printf("%d inputs, %d failed, %lld ms, resident %lld MiB\n", runs, failures,
                static_cast<long long>(timer.elapsed()), static_cast<long long>(fuzz::Harness::residentMiB()));
    // The exit status is 1 when any input, from the corpus or generated, failed.
    return failures == 0 ? 0 : 1;
}
