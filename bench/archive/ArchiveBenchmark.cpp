// Times the typedstream writer and reader on an archive of 10,000 dictionaries of strings,
// numbers and dates (the shape of a large collection file's entries), and reports its size.

#include "platform/archive/TypedstreamReader.h"
#include "platform/archive/TypedstreamWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

using namespace kestora::platform;

namespace {

constexpr int dictionaryCount = 10000;

// Every value comes from the index alone, so two calls with the same count build equal trees and
// timings from separate runs compare like with like.
ArchiveValue makeDictionaries(int count)
{
    ArchiveValue list = ArchiveValue::mutableArray();
    for (int i = 0; i < count; ++i) {
        ArchiveValue d = ArchiveValue::mutableDictionary();
        const QString name = QStringLiteral("Artwork %1.ai").arg(i);
        d.setValue(QStringLiteral("KSAttrKeyName"), ArchiveValue::string(name));
        // The folder number wraps at 97, so entries 5 and 102 both lie in "Client 5", while the
        // name keeps each full path distinct.
        d.setValue(QStringLiteral("KSAttrKeyPath"), ArchiveValue::string(QStringLiteral("/Volumes/Jobs/2024/Client %1/").arg(i % 97) + name));
        // Every seventh file is beyond 2 GiB, so sizes take both number forms.
        d.setValue(QStringLiteral("KSAttrKeyFileSize"), ArchiveValue::integer(i % 7 == 0 ? (qint64(3) << 30) + i : 1000 + qint64(i) * 37));
        d.setValue(QStringLiteral("KSAttrKeyType"), ArchiveValue::number(ArchiveNumber::fromInt(i % 4)));
        d.setValue(QStringLiteral("KSAttrKeyInternal"), ArchiveValue::boolean(i % 2 == 0));
        // The step of 61.25 mixes whole and fractional dates: entry 1 ends in .25, entry 4 adds
        // exactly 245.
        d.setValue(QStringLiteral("KSAttrKeyDateModified"), ArchiveValue::date(7.0e8 + i * 61.25));
        d.setValue(QStringLiteral("KSAttrKeyDateCreated"), ArchiveValue::date(6.9e8 + i * 17.5));
        list.append(d);
    }
    ArchiveValue root = ArchiveValue::mutableDictionary();
    root.setValue(QStringLiteral("Kestora File Version"), ArchiveValue::string(QStringLiteral("1.0")));
    // BM_ReadArchive looks the list up under this same key to check its count, so the two must
    // change together.
    root.setValue(QStringLiteral("Document Files"), list);
    return root;
}

// Built on the first call, which main makes before any benchmark runs, so the construction stays
// out of the timings.
const ArchiveValue &dictionaries()
{
    static const ArchiveValue root = makeDictionaries(dictionaryCount);
    return root;
}

// Takes the value without checking for an error; it relies on main having already written the same
// tree and exited on failure.
const QByteArray &archive()
{
    static const QByteArray bytes = TypedstreamWriter::archivedData(dictionaries()).value();
    return bytes;
}

void BM_WriteArchive(benchmark::State &state)
{
    const ArchiveValue &root = dictionaries();
    qint64 size = 0;
    for (auto _ : state) {
        ArchiveResult<QByteArray> bytes = TypedstreamWriter::archivedData(root);
        // SkipWithError does not leave the loop by itself, so the return has to follow it.
        if (!bytes.ok()) {
            state.SkipWithError(bytes.errorMessage().toStdString().c_str());
            return;
        }
        size = bytes->size();
        benchmark::DoNotOptimize(bytes);
    }
    // Every pass writes the same tree, so the last size multiplied by the passes gives the total
    // behind the bytes-per-second figure.
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["archive_bytes"] = double(size);
    state.counters["dictionaries"] = dictionaryCount;
}
BENCHMARK(BM_WriteArchive)->Unit(benchmark::kMillisecond);

void BM_ReadArchive(benchmark::State &state)
{
    const QByteArray &bytes = archive();
    const TypedstreamReader reader;
    for (auto _ : state) {
        ArchiveResult<ArchiveValue> root = reader.readRootObject(bytes);
        // ok() comes first because the root may be reached only after a successful read; the count
        // then catches a list that came back short.
        if (!root.ok() || root->value(QStringLiteral("Document Files")).count() != dictionaryCount) {
            state.SkipWithError("the archive did not read back");
            return;
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["archive_bytes"] = double(bytes.size());
    state.counters["dictionaries"] = dictionaryCount;
}
BENCHMARK(BM_ReadArchive)->Unit(benchmark::kMillisecond);

// Linear growth: the same work on a tenth and on the whole set.
void BM_WriteAndReadBack(benchmark::State &state)
{
    // The tree is built before the loop, so only writing and reading are timed.
    const ArchiveValue root = makeDictionaries(int(state.range(0)));
    const TypedstreamReader reader;
    for (auto _ : state) {
        ArchiveResult<QByteArray> bytes = TypedstreamWriter::archivedData(root);
        ArchiveResult<ArchiveValue> back = reader.readRootObject(bytes.value());
        benchmark::DoNotOptimize(back);
    }
    // N is the number of dictionaries, not bytes; the linear fit across 1000 and 10000 expects the
    // second to take about ten times as long.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteAndReadBack)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char **argv)
{
    const ArchiveResult<QByteArray> bytes = TypedstreamWriter::archivedData(dictionaries());
    if (!bytes.ok()) {
        std::fprintf(stderr, "writing failed: %s\n", qPrintable(bytes.errorMessage()));
        return EXIT_FAILURE;
    }
    std::printf("archive of %d dictionaries: %lld bytes\n", dictionaryCount, static_cast<long long>(bytes->size()));
    // Initialize removes the flags it knows from argv, so it must run before the check that
    // rejects whatever is left.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return EXIT_FAILURE;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
