/*
 * Checks the readers that decrypt a block's payload and decode the app-core or net-core metadata
 * header at its start, and checks the parser of compatible-hardware-version lists. Reader tests
 * build a one-block package in memory whose payload is a plaintext encrypted with the test crypto.
 * They then construct a reader over that block with the test generator and key. The constructor
 * decodes and checks the header, throwing runtime_error with a fixed text at the first failed
 * check. On success it leaves its source positioned at the image behind the header. Hand-written
 * header bytes pin the layout independently of the test builder.
 */
#include "qysw/qybv3/cpu_app_block_reader.h"
#include "qysw/qybv3/cpu_net_block_reader.h"
#include "qysw/qybv3/fixed_secret_auth_response_generator.h"
#include "qysw/qybv3/image_metadata.h"
#include "qysw/qybv3/qyb_file.h"
#include "qysw/qybv3/skip_header_data_source.h"
#include "support/qyb/qyb_package_builder.h"
#include "support/qyb/test_secrets.h"
#include "memory_file_source.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using namespace qysw::qybv3;
using namespace quu::test::qyb;

// Both the payload encryption and the test generator use this id, so the net-core tests use it as
// well.
const QByteArray kAppBlockId = "BRUNDA01";

// 32 consecutive byte values from first: idBytes(0x40) gives 40 to 5F, the id inside
// kKnownNetHeader.
QByteArray idBytes(int first)
{
    QByteArray id;
    for (int i = 0; i < 32; ++i)
        id.append(char(first + i));
    return id;
}

// Copies exactly id.size() bytes, so bytes must hold at least that many.
CompatibilityId toId(const QByteArray &bytes)
{
    CompatibilityId id{};
    std::copy_n(reinterpret_cast<const std::uint8_t *>(bytes.constData()), id.size(), id.begin());
    return id;
}

// A package of one block whose encrypted payload is plaintext; the file must
// outlive the block that is read.
class OneBlockPackage
{
public:
    // Loads from a MemoryFileSource, so nothing touches the disk. load checks the whole package
    // before block() can be called.
    explicit OneBlockPackage(const QByteArray &plaintext)
    {
        PackageFields fields;
        BlockFields block;
        block.blockId = kAppBlockId;
        block.payload = encryptPayload(plaintext, testCrypto(kAppBlockId));
        fields.blocks = {block};
        file_.load(std::make_unique<MemoryFileSource>(package(fields)));
    }

    std::shared_ptr<QybBlock> block() const { return file_.block(0); }

private:
    QybFile file_;
};

// Drains the source in 777-byte reads until read returns 0. 777 is not a multiple of 16 or of
// either header size, so the reads end at uneven offsets.
QByteArray readToEnd(QybBlock::DataSource &source)
{
    QByteArray bytes;
    std::uint8_t buffer[777];
    while (const std::uint32_t got = source.read(buffer, sizeof buffer))
        bytes.append(reinterpret_cast<const char *>(buffer), int(got));
    return bytes;
}

// Written out by hand: version 1, software 3.7.1, hardware versions 1 and 3,
// app header version 1, id 00..1F, Bluetooth ICD 0x0102; CRC computed
// independently.
const QByteArray kKnownAppHeader = QByteArray::fromHex("00000001"
                                                       "030701"
                                                       "0000000A"
                                                       "00000001"
                                                       "000102030405060708090A0B0C0D0E0F"
                                                       "101112131415161718191A1B1C1D1E1F"
                                                       "0102"
                                                       "1BF27EA6");
// Version 1, id 40..5F; CRC computed independently.
const QByteArray kKnownNetHeader = QByteArray::fromHex("00000001"
                                                       "404142434445464748494A4B4C4D4E4F"
                                                       "505152535455565758595A5B5C5D5E5F"
                                                       "71DE4B06");

TEST(CpuAppBlockReaderTest, DecodesAKnownHeaderAndLeavesTheSourceAtTheImage)
{
    // 53 bytes: 4 + 3 + 4 + 4 + 32 + 2 + 4, following the lines of kKnownAppHeader.
    ASSERT_EQ(kKnownAppHeader.size(), 53);
    const QByteArray image = patternBytes(3000, 0x21);
    OneBlockPackage package(kKnownAppHeader + image);

    // The generator and key must be the ones testCrypto used; otherwise the header decrypts to
    // noise.
    CpuAppBlockReader reader(package.block(), testGenerator(kAppBlockId), testKey());
    EXPECT_TRUE(reader.valid);
    EXPECT_EQ(reader.block, package.block());
    EXPECT_EQ(reader.headerVersion, 1u);
    EXPECT_EQ(reader.softwareVersion, fwup::Version(3, 7, 1));
    EXPECT_EQ(reader.compatibleHardwareVersions, 0x0000000Au);
    EXPECT_EQ(reader.appHeaderVersion, 1u);
    EXPECT_EQ(reader.compatibilityId, toId(idBytes(0x00)));
    EXPECT_EQ(reader.bluetoothIcdRevision, 0x0102u);
    EXPECT_EQ(reader.headerCrc, 0x1BF27EA6u);
    ASSERT_TRUE(reader.source);
    // The reader has already consumed the header, so draining its source yields only the image.
    EXPECT_EQ(readToEnd(*reader.source), image);

    // How the image extractor reads the image: from the start, skipping the header.
    SkipHeaderDataSource skip(CpuAppMetadataHeader::kBytes, reader.source);
    // open goes back to the start and skips kBytes, so the image comes out even though
    // reader.source was drained just above.
    skip.open();
    EXPECT_EQ(readToEnd(skip), image);
}

TEST(CpuNetBlockReaderTest, DecodesAKnownHeaderAndLeavesTheSourceAtTheImage)
{
    // 40 bytes: 4 for the version, 32 for the id and 4 for the CRC.
    ASSERT_EQ(kKnownNetHeader.size(), 40);
    const QByteArray image = patternBytes(100, 0x05);
    OneBlockPackage package(kKnownNetHeader + image);

    CpuNetBlockReader reader(package.block(), testGenerator(kAppBlockId), testKey());
    EXPECT_TRUE(reader.valid);
    EXPECT_EQ(reader.headerVersion, 1u);
    EXPECT_EQ(reader.compatibilityId, toId(idBytes(0x40)));
    EXPECT_EQ(reader.headerCrc, 0x71DE4B06u);
    EXPECT_EQ(readToEnd(*reader.source), image);
}

TEST(CpuBlockReaderTest, HeaderOfExactlyItsLengthWithoutImageIsValid)
{
    OneBlockPackage app(appCoreHeader(AppCoreHeaderFields{}));
    EXPECT_TRUE(CpuAppBlockReader(app.block(), testGenerator(kAppBlockId), testKey()).valid);
    OneBlockPackage net(netCoreHeader(NetCoreHeaderFields{}));
    EXPECT_TRUE(CpuNetBlockReader(net.block(), testGenerator(kAppBlockId), testKey()).valid);
}

// Default fields with one change applied, so each case names only what differs.
AppCoreHeaderFields appFields(const std::function<void(AppCoreHeaderFields &)> &change)
{
    AppCoreHeaderFields fields;
    change(fields);
    return fields;
}

// The same as appFields, for the net-core header.
NetCoreHeaderFields netFields(const std::function<void(NetCoreHeaderFields &)> &change)
{
    NetCoreHeaderFields fields;
    change(fields);
    return fields;
}

TEST(CpuBlockReaderTest, ChecksInOrderAndFailsWithTheirTexts)
{
    // A generic lambda, so the same CRC spoiler works on both field types.
    const auto wrongCrc = [](auto &f) { f.headerCrc = 0xDEADBEEF; };
    // Cases with two faults show the order of checks: the header version comes before the CRC, and
    // the app header version also comes before the CRC. The net reader over an app-core header
    // passes the version check, so only the CRC catches it.
    const struct
    {
        const char *name;
        bool appCore;
        QByteArray plaintext;
        const char *error;
    } cases[] = {
        {"app version 2, CRC wrong too", true,
         appCoreHeader(appFields([&](auto &f) { f.headerVersion = 2, wrongCrc(f); })),
         "Mis-matched block header version."},
        {"app header version 0, CRC wrong too", true,
         appCoreHeader(appFields([&](auto &f) { f.appHeaderVersion = 0, wrongCrc(f); })),
         "Mis-matched block Toskar CPUAPP header version."},
        {"app CRC", true, appCoreHeader(appFields(wrongCrc)), "Header checksum mis-matched."},
        {"app payload of 52 bytes", true, appCoreHeader(AppCoreHeaderFields{}).left(52),
         "Bytes read does not match the expected metadata header length."},
        {"net version 2, CRC wrong too", false,
         netCoreHeader(netFields([&](auto &f) { f.headerVersion = 2, wrongCrc(f); })),
         "Mis-matched block for CPUNET header version."},
        {"net CRC", false, netCoreHeader(netFields(wrongCrc)), "Header checksum mis-matched."},
        {"net payload of 39 bytes", false, netCoreHeader(NetCoreHeaderFields{}).left(39),
         "Bytes read does not match the expected metadata header length."},
        {"net reader over an app-core header", false, appCoreHeader(AppCoreHeaderFields{}),
         "Header checksum mis-matched."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A header cut short is the whole payload; a whole one has an image behind it.
        const int headerBytes = int(c.appCore ? CpuAppMetadataHeader::kBytes : CpuNetMetadataHeader::kBytes);
        // 52 is less than 53 and 39 is less than 40, so only the two length cases are cut short.
        const bool cutShort = c.plaintext.size() < headerBytes;
        const OneBlockPackage used(cutShort ? c.plaintext : c.plaintext + patternBytes(64));
        try {
            if (c.appCore)
                CpuAppBlockReader(used.block(), testGenerator(kAppBlockId), testKey());
            else
                CpuNetBlockReader(used.block(), testGenerator(kAppBlockId), testKey());
            // Reached only if construction returned, which fails the case.
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error &error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
}

TEST(CpuBlockReaderTest, FailsWithoutBlockOrGeneratorAndWithTheWrongKey)
{
    // A null text accepts a runtime_error with any text.
    const auto expectError = [](const std::function<void()> &construct, const char *text) {
        try {
            construct();
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error &error) {
            if (text) {
                EXPECT_STREQ(error.what(), text);
            }
        }
    };
    expectError([] { CpuAppBlockReader(nullptr, testGenerator(kAppBlockId), testKey()); },
                "Invalid block provided to the block reader.");
    expectError([] { CpuNetBlockReader(nullptr, testGenerator(kAppBlockId), testKey()); },
                "Invalid block provided to the block reader.");

    // A 40-byte image follows the header, so only the generator or the key can make construction
    // fail.
    OneBlockPackage package(appCoreHeader(AppCoreHeaderFields{}) + patternBytes(40));
    expectError([&] { CpuAppBlockReader(package.block(), nullptr, testKey()); }, "No ResponseGenerator present.");
    // A wrong key decrypts to noise: a version, CRC or padding test fails.
    BlockKey otherKey = testKey();
    // Flipping one bit of the first byte is enough to make a different key.
    otherKey[0] ^= 0x01;
    expectError([&] { CpuAppBlockReader(package.block(), testGenerator(kAppBlockId), otherKey); }, nullptr);
    const auto otherGenerator = std::make_shared<FixedSecretAuthResponseGenerator>("other", "secrets");
    expectError([&] { CpuAppBlockReader(package.block(), otherGenerator, testKey()); }, nullptr);
}

TEST(ParseCompatibleHardwareVersionsTest, MasksAndErrors)
{
    // Version n sets bit n, so [1, 31] gives 0x2 | 0x80000000. A repeated version sets its bit
    // once, so [2, 2] gives 0x4. Versions outside 1 to 31, fractions, strings and nulls all fail
    // with the same text.
    const struct
    {
        const char *json;
        std::uint32_t mask;
        const char *error;
    } cases[] = {
        {"[1, 31]", 0x80000002u, nullptr},
        {"[1, 3]", 0x0000000Au, nullptr},
        {"[]", 0u, nullptr},
        {"[2, 2]", 0x4u, nullptr},
        {"[0]", 0, "Hardware version out of range."},
        {"[32]", 0, "Hardware version out of range."},
        {"[\"x\"]", 0, "Hardware version out of range."},
        {"[1.5]", 0, "Hardware version out of range."},
        {"[-1]", 0, "Hardware version out of range."},
        {"[1, null]", 0, "Hardware version out of range."},
        {"{}", 0, "Compatible hardware versions field is not an array."},
        {"5", 0, "Compatible hardware versions field is not an array."},
        {"\"[1]\"", 0, "Compatible hardware versions field is not an array."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        // Wrapped, so that a bare number or text parses as JSON too.
        const QJsonValue value =
            QJsonDocument::fromJson(QByteArray("{\"v\": ") + c.json + "}").object().value(QLatin1String("v"));
        try {
            // A passing case must have no expected error. A throwing case must have one, and its
            // text is then compared.
            EXPECT_EQ(parseCompatibleHardwareVersions(value), c.mask);
            EXPECT_EQ(c.error, nullptr);
        } catch (const std::runtime_error &error) {
            ASSERT_NE(c.error, nullptr) << error.what();
            EXPECT_STREQ(error.what(), c.error);
        }
    }
    try {
        // An undefined QJsonValue, the kind a missing key gives, also counts as not an array.
        parseCompatibleHardwareVersions(QJsonValue());
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "Compatible hardware versions field is not an array.");
    }
}

} // namespace
