// The golden package made by tests/support/qyb/make_golden_package.py with
// Python's hashlib and zlib guards against a fault shared by the library and
// the C++ test builder.

#include "support/qyb/qyb_package_builder.h"
#include "support/qyb/test_secrets.h"

#include "qysw/qybv3/auth_generator_registry.h"
#include "qysw/qybv3/decrypt_data_source.h"
#include "qysw/qybv3/qyb_file.h"
#include "qysw/qybv3/raw_block_data_source.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quu::test::qyb;
using namespace qysw::qybv3;

namespace {

const QString kGoldenPath = QStringLiteral(QUU_QYB_GOLDEN_DIR "/golden_package.qyb");

// Gives the 32 byte values 0xC0 to 0xDF. Both plaintexts carry it, so any change alters the built
// package and the decrypted comparisons alike.
QByteArray compatibilityId()
{
    QByteArray id;
    for (int b = 0xC0; b < 0xE0; ++b)
        id += static_cast<char>(b);
    return id;
}

// App-core plaintext: software version 3.7.1, hardware mask 0x0A (bits 1 and 3) and ICD revision
// 0x0102, then 1000 pattern bytes. LoadsAndDecryptsThroughTheRegistry compares block 0 against it.
QByteArray appPlaintext()
{
    AppCoreHeaderFields header;
    header.major = 3;
    header.minor = 7;
    header.patch = 1;
    header.compatibleHardwareVersions = 0x0000000A;
    header.compatibilityId = compatibilityId();
    header.bluetoothIcdRevision = 0x0102;
    return appCoreHeader(header) + patternBytes(1000, 3);
}

QByteArray netPlaintext()
{
    NetCoreHeaderFields header;
    header.compatibilityId = compatibilityId();
    return netCoreHeader(header) + patternBytes(77, 11);
}

// Every input is fixed, so encryption gives the same bytes each run. The nonce is 64 consecutive
// byte values from nonceStart: the app block uses 0 to 63 and the net block 64 to 127.
BlockFields goldenBlock(const QByteArray &id, const QByteArray &plain, int nonceStart, char filler,
                        const QByteArray &description)
{
    CryptoFields crypto;
    crypto.key = testBlockKey();
    crypto.prefix = testPrefix(id);
    crypto.suffix = testSuffix(id);
    crypto.nonce.clear();
    for (int i = 0; i < 64; ++i)
        crypto.nonce += static_cast<char>(nonceStart + i);
    crypto.filler = QByteArray(32, filler);
    BlockFields block;
    block.blockId = id;
    block.payload = encryptPayload(plain, crypto);
    block.description = description;
    return block;
}

// A missing or unreadable file gives an empty array, which fails the comparisons instead of
// throwing.
QByteArray goldenBytes()
{
    QFile file(kGoldenPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class GoldenPackage : public ::testing::Test
{
protected:
    // The auth generators must be registered before decrypt looks them up by block id. open runs
    // for every test and throws if the golden file is missing.
    void SetUp() override
    {
        registerSecretAuthGenerator(blockIdFromText("BRUNDA01"), testAuthSecret);
        registerSecretAuthGenerator(blockIdFromText("BRUNDN01"), testAuthSecret);
        file.open(kGoldenPath);
    }

    // Chains a raw reader over the block into a decrypting source, giving it the test key and the
    // generator registered for the block's id. It then drains the source in 100-byte reads until
    // read returns 0. payloadVerified is read only after the last read.
    QByteArray decrypt(std::uint32_t index, bool *verified)
    {
        const auto block = file.block(index);
        auto source = std::make_shared<DecryptDataSource>();
        source->setInputSource(std::make_shared<RawBlockDataSource>(block));
        source->setKey(testKey());
        source->registerAuthResponseGenerator(findAuthResponseGenerator(block->header.blockIdBytes()));
        source->open();
        QByteArray out;
        std::array<std::uint8_t, 100> buffer{};
        while (std::uint32_t got = source->read(buffer.data(), buffer.size()))
            out.append(reinterpret_cast<const char *>(buffer.data()), int(got));
        *verified = source->payloadVerified();
        return out;
    }

    QybFile file;
};

TEST_F(GoldenPackage, BuilderReproducesIt)
{
    PackageFields fields;
    fields.header.buildDescription = "golden test package";
    fields.blocks = {goldenBlock("BRUNDA01", appPlaintext(), 0, '\xA5', "golden app core"),
                     goldenBlock("BRUNDN01", netPlaintext(), 64, '\x3C', "golden net core")};
    // Comparing hex strings makes a failure show the differing bytes.
    EXPECT_EQ(package(fields).toHex(), goldenBytes().toHex());
}

TEST_F(GoldenPackage, LoadsAndDecryptsThroughTheRegistry)
{
    ASSERT_EQ(file.blockCount(), 2u);
    EXPECT_EQ(file.mainHeader.buildDescription(), "golden test package");
    bool verified = false;
    EXPECT_EQ(decrypt(0, &verified).toHex(), appPlaintext().toHex());
    EXPECT_TRUE(verified);
    EXPECT_EQ(decrypt(1, &verified).toHex(), netPlaintext().toHex());
    EXPECT_TRUE(verified);
}

TEST_F(GoldenPackage, SaveAfterLoadReproducesIt)
{
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("copy.qyb"));
    // Saving the loaded file must write the golden bytes back exactly.
    ASSERT_TRUE(file.save(copy.toStdString()));
    QFile written(copy);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toHex(), goldenBytes().toHex());
}

} // namespace
