// Throughput of the package CRC-32, of SHA-256, of decrypting a block through
// the data-source chain and of loading packages.

#include "qysw/memory_source.h"
#include "qysw/qybv3/crc32.h"
#include "qysw/qybv3/decrypt_data_source.h"
#include "qysw/qybv3/encrypt_data_source.h"
#include "qysw/qybv3/fixed_secret_auth_response_generator.h"
#include "qysw/qybv3/qyb_file.h"
#include "qysw/qybv3/sha256.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace qysw::qybv3;
using quu::bench::MemorySource;

constexpr std::size_t kMebibyte = 1024 * 1024;

void BM_PackageCrc32(benchmark::State &state)
{
    const std::vector<std::uint8_t> data(kMebibyte, 0xA5);
    for (auto _ : state)
        benchmark::DoNotOptimize(packageCrc32(data.data(), data.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMebibyte));
}
BENCHMARK(BM_PackageCrc32)->Unit(benchmark::kMicrosecond);

void BM_Sha256(benchmark::State &state)
{
    const std::vector<std::uint8_t> message(static_cast<std::size_t>(state.range(0)), 0x5A);
    for (auto _ : state)
        benchmark::DoNotOptimize(Sha256::of(message.data(), message.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha256)->Arg(32)->Arg(64)->Arg(kMebibyte);

std::vector<std::uint8_t> readToEnd(QybBlock::DataSource &source, std::size_t expected)
{
    std::vector<std::uint8_t> out;
    out.reserve(expected);
    std::vector<std::uint8_t> buffer(4096);
    source.open();
    while (std::uint32_t got = source.read(buffer.data(), static_cast<std::uint32_t>(buffer.size())))
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    source.reset();
    return out;
}

// Decrypts a 1 MiB block in the extractor's 4096-byte requests: one SHA-256
// per 32 bytes is the floor.
void BM_DecryptMebibyte(benchmark::State &state)
{
    // Benchmark-only secrets and key.
    const auto generator = std::make_shared<FixedSecretAuthResponseGenerator>("bench prefix", "bench suffix");
    BlockKey key{};
    key.fill(0x42);

    auto encrypt = std::make_shared<EncryptDataSource>();
    encrypt->setInputSource(std::make_shared<MemorySource>(std::vector<std::uint8_t>(kMebibyte, 0xC3)));
    encrypt->setKey(key);
    encrypt->registerAuthResponseGenerator(generator);
    const std::vector<std::uint8_t> payload = readToEnd(*encrypt, kMebibyte + 160);

    auto decrypt = std::make_shared<DecryptDataSource>();
    decrypt->setInputSource(std::make_shared<MemorySource>(payload));
    decrypt->setKey(key);
    decrypt->registerAuthResponseGenerator(generator);
    for (auto _ : state)
        benchmark::DoNotOptimize(readToEnd(*decrypt, kMebibyte));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMebibyte));
}
BENCHMARK(BM_DecryptMebibyte)->Unit(benchmark::kMillisecond);

// Opening checks every CRC of the package on the GUI thread: a package of a
// few MiB must open far below a second.
void BM_OpenPackageOf4MiB(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.qyb"));
    {
        QybFile writer;
        for (int i = 0; i < 4; ++i) {
            writer.createBlock()->dataSource =
                std::make_shared<MemorySource>(std::vector<std::uint8_t>(kMebibyte, static_cast<std::uint8_t>(i)));
        }
        if (!writer.save(path.toStdString())) {
            state.SkipWithError("cannot write the package");
            return;
        }
    }
    for (auto _ : state) {
        QybFile file;
        file.open(path);
        benchmark::DoNotOptimize(file.blockCount());
    }
}
BENCHMARK(BM_OpenPackageOf4MiB)->Unit(benchmark::kMillisecond);

// Loading must stay linear in the number of blocks: eight times the blocks
// may take about eight times as long, not sixty-four.
void BM_OpenPackageOfEmptyBlocks(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("empty-blocks.qyb"));
    {
        QybFile writer;
        for (std::int64_t i = 0; i < state.range(0); ++i)
            writer.createBlock();
        if (!writer.save(path.toStdString())) {
            state.SkipWithError("cannot write the package");
            return;
        }
    }
    for (auto _ : state) {
        QybFile file;
        file.open(path);
        benchmark::DoNotOptimize(file.blockCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenPackageOfEmptyBlocks)->Arg(2048)->Arg(16384)->Unit(benchmark::kMillisecond);

} // namespace
