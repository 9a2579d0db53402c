// Key providers: keys gathered from a memory block, with the integrity check.

#include "trace_capture.h"
#include "support/qyb/qyb_package_builder.h"

#include "qysw/security/vendaloft_obfuscated_key_provider.h"
#include "support/files.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using fwup::ObfuscatedKeyId;
using fwup::VendaloftObfuscatedKeyProvider;
using Defragmenter = qysw::security::FixedMemoryBlockKeyDefragmenter<32, ObfuscatedKeyId>;

namespace {

// Size of the memory block that keys are gathered from; a table position equal to it makes the
// provider invalid.
constexpr std::uint32_t kBlockBytes = 32768;
// Row whose gathered bytes are hashed ahead of the block when sealing.
constexpr int kCheckRow = 30;
// Row whose 32 positions receive the digest.
constexpr int kDigestRow = 31;

// TEST-ONLY key material: a patterned block, a table spreading each row over
// the block, and the integrity digest computed with Qt's SHA-256.
struct KeyMaterial
{
    // The table has 1024 entries, which is 32 rows of 32 block positions. Row r occupies entries
    // r*32 to r*32+31.
    std::vector<std::uint8_t> block = std::vector<std::uint8_t>(kBlockBytes);
    std::vector<std::uint16_t> table = std::vector<std::uint16_t>(1024);

    // Entry e points at (e*4099+17) mod 32768: entry 0 at 17, entry 1 at 4116. Because 4099 is odd
    // and 32768 is a power of two, all 1024 positions differ.
    KeyMaterial()
    {
        for (std::uint32_t i = 0; i < kBlockBytes; ++i)
            block[i] = static_cast<std::uint8_t>((i * 131u) ^ (i >> 7));
        for (std::uint32_t entry = 0; entry < table.size(); ++entry)
            table[entry] = static_cast<std::uint16_t>((entry * 4099u + 17u) % kBlockBytes);
        seal();
    }

    // Gathers the row's 32 bytes from from, in table order. Sealing passes the zeroed copy; the
    // tests pass the real block.
    QByteArray rowBytes(int row, const std::vector<std::uint8_t> &from) const
    {
        QByteArray out;
        for (int i = 0; i < 32; ++i)
            out += static_cast<char>(from[table[std::size_t(row * 32 + i)]]);
        return out;
    }

    // Digest over the check row and the block, the digest row read as zero.
    void seal()
    {
        std::vector<std::uint8_t> zeroed = block;
        for (int i = 0; i < 32; ++i)
            zeroed[table[std::size_t(kDigestRow * 32 + i)]] = 0;
        // Hashes 32 check-row bytes followed by all 32768 bytes of the zeroed copy.
        const QByteArray digest = quu::test::qyb::sha256(
            rowBytes(kCheckRow, zeroed) + QByteArray(reinterpret_cast<const char *>(zeroed.data()), int(zeroed.size())));
        // The digest is written last. Since all table positions differ, writing it changes no byte
        // of the check row.
        for (int i = 0; i < 32; ++i)
            block[table[std::size_t(kDigestRow * 32 + i)]] = static_cast<std::uint8_t>(digest[i]);
    }

    // Key-file layout: the 32768 block bytes, then each table entry as the first two bytes of its
    // le32 encoding. That makes 32768 + 2048 = 34816 bytes; chopping one byte gives the wrong-size
    // case.
    QByteArray fileContent() const
    {
        QByteArray out(reinterpret_cast<const char *>(block.data()), int(block.size()));
        for (std::uint16_t position : table)
            out += quu::test::qyb::le32(position).left(2);
        return out;
    }
};

QByteArray keyBytes(const Defragmenter::Key &key)
{
    return QByteArray(reinterpret_cast<const char *>(key.data()), int(key.size()));
}

// initialise runs before the provider is returned, so every test sees its validity result.
Defragmenter makeProvider(const KeyMaterial &material)
{
    Defragmenter provider(material.block.data(), kBlockBytes, material.table.data(), ObfuscatedKeyId::INTEGRITY_CHECK,
                          ObfuscatedKeyId::INTEGRITY_DIGEST);
    provider.initialise();
    return provider;
}

TEST(KeyDefragmenterTest, ValidProviderGathersEachRow)
{
    const KeyMaterial material;
    Defragmenter provider = makeProvider(material);
    ASSERT_TRUE(provider.isValid());
    // Rows 0, 5 and 29 sample the start, middle and end of the rows below the check row.
    for (int row : {0, 5, 29}) {
        EXPECT_EQ(keyBytes(provider.getKey(static_cast<ObfuscatedKeyId>(row))).toHex(),
                  material.rowBytes(row, material.block).toHex());
    }
}

TEST(KeyDefragmenterTest, InvalidMaterialGivesZeroKeysWithAWarningEachCall)
{
    struct Case
    {
        const char *name;
        std::function<void(KeyMaterial &)> spoil;
    };
    // A position equal to kBlockBytes is one past the last byte. A block byte changed after
    // sealing no longer matches the digest.
    const Case cases[] = {
        {"position equal to the block size", [](KeyMaterial &m) { m.table[77] = kBlockBytes; }},
        {"block byte changed after sealing", [](KeyMaterial &m) { m.block[12345] ^= 0x01; }},
    };
    for (const Case &c : cases) {
        KeyMaterial material;
        c.spoil(material);
        Defragmenter provider = makeProvider(material);
        EXPECT_FALSE(provider.isValid()) << c.name;
        // Capturing starts here, so only getKey warnings are counted, and each call warns again.
        TraceCapture traces;
        EXPECT_EQ(keyBytes(provider.getKey(ObfuscatedKeyId::KEY_05)), QByteArray(32, '\0'));
        EXPECT_EQ(keyBytes(provider.getKey(ObfuscatedKeyId::KEY_05)), QByteArray(32, '\0'));
        EXPECT_EQ(traces.count("Providing Empty Key Id: 5"), 2) << c.name;
        ASSERT_FALSE(traces.captured().isEmpty());
        // A captured trace reads as level, then file:line, then message.
        EXPECT_EQ(traces.captured()[0], "W|qysw/security/fixed_memory_block_key_defragmenter.h:91|Providing Empty Key Id: 5");
    }

    // A null block makes the provider invalid even with a good table.
    Defragmenter withoutBlock(nullptr, kBlockBytes, KeyMaterial().table.data(), ObfuscatedKeyId::INTEGRITY_CHECK,
                              ObfuscatedKeyId::INTEGRITY_DIGEST);
    withoutBlock.initialise();
    EXPECT_FALSE(withoutBlock.isValid());
}

TEST(KeyDefragmenterTest, IdOutsideTheTableGivesAZeroKey)
{
    const KeyMaterial material;
    Defragmenter provider = makeProvider(material);
    TraceCapture traces;
    // Id 32 is one past the 32 rows, so it gets a zero key and one warning.
    EXPECT_EQ(keyBytes(provider.getKey(static_cast<ObfuscatedKeyId>(32))), QByteArray(32, '\0'));
    EXPECT_EQ(traces.count("Providing Empty Key Id: 32"), 1);
}

class KeyFileProvider : public ::testing::Test
{
protected:
    QString writeKeyFile(const QByteArray &content)
    {
        const QString path = folder.filePath(QStringLiteral("keys.bin"));
        quu::test::writeWholeFile(path, content);
        return path;
    }

    QTemporaryDir folder;
    KeyMaterial material;
};

TEST_F(KeyFileProvider, LoadsTheKeyFile)
{
    VendaloftObfuscatedKeyProvider provider(writeKeyFile(material.fileContent()));
    ASSERT_TRUE(provider.isValid());
    EXPECT_EQ(keyBytes(provider.getKey(ObfuscatedKeyId::KEY_12)), material.rowBytes(12, material.block));
}

TEST_F(KeyFileProvider, IsNotValidWithoutAGoodKeyFile)
{
    // No path, a path to nothing, and a file one byte short each fail a different check. Each logs
    // exactly one warning naming the setting.
    const std::pair<QString, const char *> cases[] = {
        {QString(), "Key provider setting security/vendaloft_key_file is not set"},
        {folder.filePath(QStringLiteral("missing.bin")),
         "Key file named by setting security/vendaloft_key_file cannot be read"},
        {writeKeyFile(material.fileContent().chopped(1)),
         "Key file named by setting security/vendaloft_key_file has the wrong size"},
    };
    for (const auto &[path, warning] : cases) {
        TraceCapture traces;
        VendaloftObfuscatedKeyProvider provider(path);
        EXPECT_FALSE(provider.isValid()) << warning;
        EXPECT_EQ(traces.count(QString::fromLatin1(warning)), 1) << traces.captured().join('\n').toStdString();
    }
}

TEST_F(KeyFileProvider, InstanceReadsTheSettingOnce)
{
    // instance reads the setting only on its first call, so no earlier test in the process may
    // call it. Removing the setting afterwards must leave the same valid object.
    QSettings().setValue(VendaloftObfuscatedKeyProvider::keyFileSettingKey(), writeKeyFile(material.fileContent()));
    VendaloftObfuscatedKeyProvider &provider = VendaloftObfuscatedKeyProvider::instance();
    EXPECT_TRUE(provider.isValid());
    QSettings().remove(VendaloftObfuscatedKeyProvider::keyFileSettingKey());
    EXPECT_EQ(&VendaloftObfuscatedKeyProvider::instance(), &provider);
    EXPECT_TRUE(VendaloftObfuscatedKeyProvider::instance().isValid());
}

} // namespace
