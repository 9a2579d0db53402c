// Extracting both images of a two-core package of 1 MiB: the package is read
// and checked once per image, each image decrypted and written to its file.

#include "firmware/toskar_firmware_catalog_file.h"
#include "firmware/toskar_firmware_image_extractor.h"
#include "qysw/memory_source.h"
#include "qysw/qybv3/auth_generator_registry.h"
#include "qysw/qybv3/crc32.h"
#include "qysw/qybv3/encrypt_data_source.h"
#include "qysw/qybv3/fixed_secret_auth_response_generator.h"
#include "qysw/qybv3/qyb_file.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace qysw::qybv3;

// Each core's image is 512 KiB, so the two images make the 1 MiB package; the byte rate counts 2 *
// kImageBytes per iteration.
constexpr std::size_t kImageBytes = 512 * 1024;

// Writes the low `bytes` bytes of value, most significant first, and drops any higher bytes; value
// 0x0102 with bytes 2 pushes 0x01 and then 0x02.
void appendBigEndian(std::vector<std::uint8_t> &out, std::uint32_t value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The CRC covers every byte already in header, so it must come after the last header field and
// before the image.
void appendCrc(std::vector<std::uint8_t> &header)
{
    appendBigEndian(header, packageCrc32(header.data(), header.size()), 4);
}

// Metadata header and image of one core; the app core's header carries
// version 1.0.0 for hardware 1 and Bluetooth ICD 1.
std::vector<std::uint8_t> plaintext(bool appCore)
{
    std::vector<std::uint8_t> bytes;
    appendBigEndian(bytes, 1, 4);
    if (appCore) {
        bytes.insert(bytes.end(), {1, 0, 0});
        appendBigEndian(bytes, 0x2, 4);
        appendBigEndian(bytes, 1, 4);
    }
    bytes.insert(bytes.end(), 32, 0x42);
    if (appCore)
        appendBigEndian(bytes, 1, 2);
    appendCrc(bytes);
    // The image follows the CRC, so the checksum covers only the header; each core gets a
    // different filler byte.
    bytes.insert(bytes.end(), kImageBytes, appCore ? 0xA1 : 0xB2);
    return bytes;
}

// The package is built and saved once, outside the timed loop; each iteration only extracts it.
void BM_ExtractBothImagesOf1MiBPackage(benchmark::State &state)
{
    // Benchmark-only secrets and key, registered in place of the settings lookup.
    const auto generator = std::make_shared<FixedSecretAuthResponseGenerator>("bench prefix", "bench suffix");
    // The same key encrypts both blocks and is given to the extractor as both the app key and the
    // net key.
    BlockKey key{};
    key.fill(0x42);
    const BlockId appId = blockIdFromText("BRUNDA01");
    const BlockId netId = blockIdFromText("BRUNDN01");
    // Both block ids map to a factory returning the generator that encryption used, so extraction
    // reaches the same generator.
    authGeneratorRegistry()[appId] = [generator] { return generator; };
    authGeneratorRegistry()[netId] = [generator] { return generator; };

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.qyb"));
    {
        QybFile writer;
        for (const bool appCore : {true, false}) {
            auto encrypt = std::make_shared<EncryptDataSource>();
            encrypt->setInputSource(std::make_shared<quu::bench::MemorySource>(plaintext(appCore)));
            encrypt->setKey(key);
            encrypt->registerAuthResponseGenerator(generator);
            // The app block is created first, then the net block; saving pulls each block's
            // plaintext through its EncryptDataSource.
            const auto block = writer.createBlock();
            block->header.setBlockId(appCore ? "BRUNDA01" : "BRUNDN01");
            block->dataSource = encrypt;
        }
        // On a failed save the benchmark is skipped before its loop runs.
        if (!writer.save(path.toStdString())) {
            state.SkipWithError("cannot write the package");
            return;
        }
    }

    const fwup::ToskarFirmwareImageExtractor extractor(appId, netId, key, key);
    const fwup::ToskarFirmwareCatalogFile entry(0, 1, fwup::DetectorType::BRUND_MODEL_1, fwup::Version(1, 0, 0), 1, 1,
                                                path);
    for (auto _ : state) {
        auto update = extractor.extract(entry);
        // The first failed extraction ends the run, so the loop never keeps timing failures.
        if (!update) {
            state.SkipWithError("extraction failed");
            return;
        }
        benchmark::DoNotOptimize(update);
    }
    // Only image bytes are counted, not the headers or the package framing.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * kImageBytes));
}
BENCHMARK(BM_ExtractBothImagesOf1MiBPackage)->Unit(benchmark::kMillisecond);

} // namespace
