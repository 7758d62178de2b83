// The in-memory targets as a plain test: each target's checked-in corpus, then mutations of every
// corpus entry from a fixed seed. Arguments: [mutations per entry] [seed] [target].
#include "fuzzharness.h"
#include "targets.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The defaults are 20 mutations per corpus entry and a fixed seed. An optional third argument
    // runs only the target with that name.
    const int mutations = argc > 1 ? QByteArray(argv[1]).toInt() : 20;
    const quint32 seed = argc > 2 ? QByteArray(argv[2]).toUInt() : 4111;
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const QString corpusRoot = qEnvironmentVariable("TAVIX_SOURCE_DIR") + QStringLiteral("/tests/fuzz/corpus/");
    int failures = 0;
    for (const fuzz::Target &target : fuzz::targets()) {
        // A name that matches no target runs nothing and exits with status 0.
        if (!only.isEmpty() && only != QLatin1String(target.name))
            continue;
        QRandomGenerator rng(seed);
        int runs = 0;
        QElapsedTimer timer;
        timer.start();
        auto one = [&](const QByteArray &input, const QString &what) {
            ++runs;
            if (const QString fault = target.run(input); !fault.isEmpty()) {
                ++failures;
                std::fprintf(stderr, "FAIL %s %s: %s\n", target.name, qPrintable(what), qPrintable(fault));
            }
        };
        const QDir corpus(corpusRoot + QLatin1String(target.name));
        const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
        // A missing or empty corpus folder counts as one failure, and the loop goes on to the next
        // target.
        if (names.isEmpty()) {
            ++failures;
            std::fprintf(stderr, "FAIL %s: no corpus in %s\n", target.name, qPrintable(corpus.path()));
        }
        for (const QString &name : names) {
            QFile f(corpus.filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray entry = f.readAll();
            one(entry, name);
            QByteArray input = entry;
            for (int i = 0; i < mutations; ++i) {
                // Indices 0, 4, 8 and so on restart from the entry, so each chain has at most four
                // mutations.
                if (i % 4 == 0)
                    input = entry;   // short chains of mutations, each from the entry
                const size_t size = size_t(input.size());
                // Room for the mutator: twice the size, at least 64 bytes. A 10-byte entry gets 64
                // bytes, and repeating its start returns 20. The second resize applies the length
                // that is returned.
                input.resize(qMax<qsizetype>(input.size() * 2, 64));
                // randomMutation draws from its own process-wide generator, so a target's
                // mutations also depend on which targets ran before it.
                input.resize(qsizetype(fuzz::randomMutation(reinterpret_cast<uint8_t *>(input.data()), size,
                                                            size_t(input.size()))));
                one(input, QStringLiteral("%1, mutation %2 (seed %3)").arg(name).arg(i).arg(seed));
            }
        }
        std::printf("%-13s %5d inputs, %lld ms\n", target.name, runs, static_cast<long long>(timer.elapsed()));
    }
    fuzz::closeTargets();
    // The exit status is 1 when any target had a failed input or no corpus.
    return failures == 0 ? 0 : 1;
}
