// Cost of the firmware catalog as it grows: adding N package files to an
// empty catalog, adding one more to a catalog of N entries, and finding the
// firmware of one system among N entries.

#include "core/global_registry.h"
#include "firmware/brund_catalog_manager.h"
#include "firmware/filesystem_firmware_catalog.h"
#include "firmware/toskar_firmware_catalog_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kPackageBytes = 16 * 1024;

// The program drops debug messages; so do the benchmarks, or they would
// measure the terminal.
void dropDebugMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

void registerBrundManager()
{
    static const bool registered = [] {
        qInstallMessageHandler(dropDebugMessages);
        fwup::addToGlobalRegistry<fwup::ICatalogManager, fwup::BrundCatalogManager>();
        return true;
    }();
    (void)registered;
}

// count package files of distinct content in folder, one catalog file each;
// every other one is for hardware revision 1, the rest for revision 2.
std::vector<fwup::ToskarFirmwareCatalogFile> makePackages(const QString &folder, int first, int count)
{
    std::vector<fwup::ToskarFirmwareCatalogFile> files;
    for (int i = first; i < first + count; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("package-%1.qyb").arg(i));
        QByteArray content(kPackageBytes, char(i));
        content.append(QByteArray::number(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            abort();
        files.emplace_back(std::uint32_t(i), std::uint32_t(i + 1), fwup::DetectorType::BRUND_MODEL_1,
                           fwup::Version(1, std::uint8_t(i / 256), std::uint8_t(i % 256)), 5, 1 + i % 2, path);
    }
    return files;
}

void BM_AddPackagesToEmptyCatalog(benchmark::State &state)
{
    registerBrundManager();
    const int count = int(state.range(0));
    QTemporaryDir sources;
    const auto packages = makePackages(sources.path(), 0, count);
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<QTemporaryDir>();
        state.ResumeTiming();
        {
            fwup::FilesystemFirmwareCatalog catalog{QDir(folder->filePath(QStringLiteral("catalog")))};
            for (const auto &package : packages) {
                if (!catalog.addOrUpdateFirmware(package))
                    state.SkipWithError("add failed");
            }
        }
        state.PauseTiming();
        folder.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AddPackagesToEmptyCatalog)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Fills `catalog` with `count` packages written into `sourceFolder`.
void addPackages(fwup::FilesystemFirmwareCatalog &catalog, const QString &sourceFolder, int count)
{
    for (const auto &package : makePackages(sourceFolder, 0, count))
        catalog.addOrUpdateFirmware(package);
}

void BM_AddOnePackageToCatalogOfN(benchmark::State &state)
{
    registerBrundManager();
    const int count = int(state.range(0));
    QTemporaryDir sources;
    QTemporaryDir folder;
    fwup::FilesystemFirmwareCatalog catalog{QDir(folder.filePath(QStringLiteral("catalog")))};
    addPackages(catalog, sources.path(), count);
    const auto extra = makePackages(sources.path(), count, 1);
    // The same extra entry is updated in place each time: the manifest keeps N + 1 entries.
    for (auto _ : state)
        benchmark::DoNotOptimize(catalog.addOrUpdateFirmware(extra.front()));
}
BENCHMARK(BM_AddOnePackageToCatalogOfN)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_FindFirmwareAmongN(benchmark::State &state)
{
    registerBrundManager();
    const int count = int(state.range(0));
    QTemporaryDir sources;
    QTemporaryDir folder;
    fwup::FilesystemFirmwareCatalog catalog{QDir(folder.filePath(QStringLiteral("catalog")))};
    addPackages(catalog, sources.path(), count);
    const fwup::BrundSystemIdentity identity(fwup::Version(1, 0, 0), 1, QStringLiteral("SN-BENCH"),
                                             fwup::DetectorType::BRUND_MODEL_1, true);
    for (auto _ : state) {
        auto found = catalog.findFirmware(identity);
        if (found.size() != std::size_t(count / 2))
            state.SkipWithError("wrong number of matches");
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FindFirmwareAmongN)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
