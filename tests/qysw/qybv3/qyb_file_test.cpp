// Loading, checking, reading and writing packages.

#include "memory_file_source.h"
#include "support/qyb/byte_array_data_source.h"
#include "support/qyb/qyb_package_builder.h"

#include "qysw/qybv3/qyb_file.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace quu::test::qyb;
using qysw::qybv3::QybBlock;
using qysw::qybv3::QybBlockHeader;
using qysw::qybv3::QybFile;
using qysw::qybv3::QybMainHeader;

namespace {

// Which exception a load threw. RUNTIME is also used, with the text "<loaded>", when nothing was
// thrown.
enum class Thrown { RUNTIME, OUT_OF_RANGE, LOGIC };

// Payloads of 100 and 37 pattern bytes. Most tests and kSecondPayloadOffset rely on these sizes.
PackageFields twoBlockPackage()
{
    PackageFields fields;
    fields.header.buildDescription = "test build";
    BlockFields app;
    app.blockId = "BRUNDA01";
    app.payload = patternBytes(100);
    app.description = "app";
    BlockFields net;
    net.blockId = "BRUNDN01";
    net.payload = patternBytes(37, 9);
    net.description = "net";
    fields.blocks = {app, net};
    return fields;
}

QybFile &loadInto(QybFile &file, std::unique_ptr<MemoryFileSource> source)
{
    file.load(std::move(source));
    return file;
}

// Runs action and reports which exception with which text it threw.
std::pair<Thrown, std::string> thrownBy(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::out_of_range &error) {
        return {Thrown::OUT_OF_RANGE, error.what()};
    } catch (const std::logic_error &error) {
        return {Thrown::LOGIC, error.what()};
    } catch (const std::runtime_error &error) {
        return {Thrown::RUNTIME, error.what()};
    }
    // A load that threw nothing is reported as RUNTIME with "<loaded>", a text no case expects.
    return {Thrown::RUNTIME, "<loaded>"};
}

// Uses a fresh file per call, discarded together with the error.
std::pair<Thrown, std::string> loadError(std::unique_ptr<MemoryFileSource> source)
{
    QybFile file;
    return thrownBy([&] { file.load(std::move(source)); });
}

struct Corruption
{
    const char *name;
    std::function<std::unique_ptr<MemoryFileSource>()> make;
    Thrown thrown;
    const char *text;
};

std::unique_ptr<MemoryFileSource> sourceOf(const PackageFields &fields)
{
    return std::make_unique<MemoryFileSource>(package(fields));
}

// Builds twoBlockPackage after change, so each case names only the field it spoils.
std::unique_ptr<MemoryFileSource> with(const std::function<void(PackageFields &)> &change)
{
    PackageFields fields = twoBlockPackage();
    change(fields);
    return sourceOf(fields);
}

// Offset of the second block's payload in twoBlockPackage().
constexpr int kSecondPayloadOffset = kMainHeaderBytes + kBlockHeaderBytes + 100 + kBlockHeaderBytes;

// Each case fails one check of load with the given exception and text. Cases spoiling two fields
// show which check runs first. The sizes fix the header lengths: 255 bytes is one short of the
// 256-byte main header, and 87 trailing bytes are too few for an 88-byte block header, so only 88
// reach the magic check. A data length of 0x7FFFFFF0 plus the block's offset passes the signed
// maximum, while 0xFFFFFFF0 plus the offset wraps past 32 bits.
const Corruption kCorruptions[] = {
    {"shorter than a main header",
     [] { return std::make_unique<MemoryFileSource>(package(twoBlockPackage()).left(255)); }, Thrown::RUNTIME,
     "File not large enough to hold main header"},
    {"main header read short",
     [] {
         auto source = std::make_unique<MemoryFileSource>(package(twoBlockPackage()));
         // The full size is reported, but reads stop at byte 200, inside the main header.
         source->readsEndAt_ = 200;
         return source;
     },
     Thrown::RUNTIME, "Failed to read enough data for the main header"},
    {"main magic", [] { return with([](PackageFields &p) { p.header.magic = "QYBX"; }); }, Thrown::RUNTIME,
     "Main Header Magic Number Invalid"},
    {"version before CRC",
     [] {
         return with([](PackageFields &p) {
             // Version 2 with a spoiled CRC still fails on the version, so the version is checked
             // first.
             p.header.formatVersion = 2;
             p.header.headerCrc = 1;
         });
     },
     Thrown::RUNTIME, "Invalid Main Header QYB Version number."},
    {"reserved bytes", [] { return with([](PackageFields &p) { p.header.reserved = QByteArray(107, '\0') + 'x'; }); },
     Thrown::RUNTIME, "Non-zero data in Main Header reserved space."},
    {"main CRC", [] { return with([](PackageFields &p) { p.header.headerCrc = 0x12345678; }); }, Thrown::RUNTIME,
     "Main Header CRC Invalid"},
    {"file length negative", [] { return with([](PackageFields &p) { p.header.fileLength = 0x80000000u; }); },
     Thrown::OUT_OF_RANGE, "QYB file too large for this implementation to handle"},
    {"file length differs from size",
     [] { return with([](PackageFields &p) { p.header.fileLength = package(p).size() + 1; }); }, Thrown::RUNTIME,
     "File length != Main Header data length."},
    {"position after main header",
     [] {
         auto source = std::make_unique<MemoryFileSource>(package(twoBlockPackage()));
         // Every reported position is one too high, so the position check after the main header
         // fails although the bytes are right.
         source->positionError_ = 1;
         return source;
     },
     Thrown::RUNTIME, "Failed to read in main header."},
    {"block header read short",
     [] {
         // The header length and the reported size both claim 100 bytes that do not exist. The
         // size checks pass, and reading a third block header comes up short.
         PackageFields fields = twoBlockPackage();
         const int realLength = package(fields).size();
         fields.header.fileLength = realLength + 100;
         auto source = sourceOf(fields);
         source->reportedSize_ = realLength + 100;
         return source;
     },
     Thrown::RUNTIME, "Failed to read enough data for a block header"},
    {"block magic", [] { return with([](PackageFields &p) { p.blocks[1].magic = "QYBF"; }); }, Thrown::RUNTIME,
     "Block Header Magic Invalid"},
    {"block end negative", [] { return with([](PackageFields &p) { p.blocks[0].dataLength = 0x7FFFFFF0u; }); },
     Thrown::OUT_OF_RANGE, "QYB file block contents too large for this implementation to handle"},
    {"block end wraps", [] { return with([](PackageFields &p) { p.blocks[0].dataLength = 0xFFFFFFF0u; }); },
     Thrown::OUT_OF_RANGE, "Reported block length exceeds QYB 32-bit limit"},
    {"block count before block CRCs",
     [] {
         return with([](PackageFields &p) {
             // Three blocks are claimed against two present, and block 0's data CRC is spoiled
             // too. The count check comes first.
             p.header.blockCount = 3;
             p.blocks[0].dataCrc = 1;
         });
     },
     Thrown::RUNTIME, "Block count mis-match"},
    {"87 bytes after the last block", [] { return with([](PackageFields &p) { p.appended = QByteArray(87, 'z'); }); },
     Thrown::RUNTIME, "Data size mis-match"},
    {"88 bytes after the last block", [] { return with([](PackageFields &p) { p.appended = QByteArray(88, 'z'); }); },
     Thrown::RUNTIME, "Block Header Magic Invalid"},
    {"last block runs past the end", [] { return with([](PackageFields &p) { p.blocks[1].dataLength = 38; }); },
     Thrown::RUNTIME, "Data size mis-match"},
    {"block header CRC", [] { return with([](PackageFields &p) { p.blocks[1].headerCrc = 7; }); }, Thrown::RUNTIME,
     "Block header CRC invalid."},
    {"block data cut short",
     [] {
         auto source = std::make_unique<MemoryFileSource>(package(twoBlockPackage()));
         // Reads stop 10 bytes into the second payload while the reported size stays whole.
         source->readsEndAt_ = kSecondPayloadOffset + 10;
         return source;
     },
     Thrown::RUNTIME, "Block data size invalid."},
    {"block data CRC", [] { return with([](PackageFields &p) { p.blocks[1].dataCrc = 0xDEADBEEF; }); },
     Thrown::RUNTIME, "Block data CRC invalid."},
    {"first failing block wins",
     [] {
         return with([](PackageFields &p) {
             // Block 0's data CRC fails before block 1's header CRC is checked.
             p.blocks[0].dataCrc = 1;
             p.blocks[1].headerCrc = 1;
         });
     },
     Thrown::RUNTIME, "Block data CRC invalid."},
};

TEST(QybFileLoad, EveryCorruptionGivesItsErrorInOrder)
{
    for (const Corruption &corruption : kCorruptions) {
        const auto [thrown, text] = loadError(corruption.make());
        EXPECT_EQ(text, corruption.text) << corruption.name;
        EXPECT_EQ(thrown, corruption.thrown) << corruption.name;
    }
}

TEST(QybFileLoad, NullStorageIsALogicError)
{
    QybFile file;
    EXPECT_THROW(
        {
            try {
                // The text is checked here and the exception rethrown, so EXPECT_THROW checks the
                // type as well.
                file.load(nullptr);
            } catch (const std::logic_error &error) {
                EXPECT_STREQ(error.what(), "null storage supplied for QYBv3 loading");
                throw;
            }
        },
        std::logic_error);
}

TEST(QybFileLoad, CorrectPackageGivesItsBlocks)
{
    const PackageFields fields = twoBlockPackage();
    QybFile file;
    loadInto(file, sourceOf(fields));
    ASSERT_EQ(file.blockCount(), 2u);
    EXPECT_EQ(file.mainHeader.buildDescription(), "test build");
    EXPECT_EQ(file.block(0)->header.blockIdBytes(), qysw::qybv3::blockIdFromText("BRUNDA01"));
    EXPECT_EQ(file.block(1)->header.description(), "net");
    // After a clean load, expectedSize is the package's byte length.
    EXPECT_EQ(file.expectedSize(), std::uint32_t(package(fields).size()));

    QByteArray stored(37, '\0');
    // read takes an offset into the block's payload and returns the count copied; 37 is the whole
    // payload.
    EXPECT_EQ(file.block(1)->read(0, reinterpret_cast<std::uint8_t *>(stored.data()), 37), 37);
    EXPECT_EQ(stored, fields.blocks[1].payload);
    // Index 2 equals the block count.
    EXPECT_THROW(file.block(2), std::out_of_range);
}

TEST(QybFileLoad, EmptyPackageLoadsWithoutBlocks)
{
    QybFile file;
    // With no blocks the package is the main header alone, and it still loads.
    loadInto(file, sourceOf(PackageFields{}));
    EXPECT_EQ(file.blockCount(), 0u);
}

class LoadedFile : public ::testing::Test
{
protected:
    void SetUp() override { loadInto(file, sourceOf(twoBlockPackage())); }

    std::int32_t readData(std::uint32_t index, std::uint32_t offset, std::uint32_t count)
    {
        // Eight guard bytes of 0xEE lie past count, so a write beyond the clipped length would
        // show.
        buffer.assign(count + 8, 0xEE);
        return file.readBlockData(index, offset, buffer.data(), count);
    }

    QybFile file;
    std::vector<std::uint8_t> buffer;
};

TEST_F(LoadedFile, ReadBlockDataClipsToTheBlock)
{
    // Offset 90 of the 100-byte payload leaves 10 bytes. The request for 50 is clipped to 10, and
    // buffer[10] keeps its guard value.
    EXPECT_EQ(readData(0, 90, 50), 10);
    EXPECT_EQ(buffer[0], std::uint8_t(patternBytes(100)[90]));
    EXPECT_EQ(buffer[10], 0xEE);
    // At the end and past it, a read returns 0 instead of throwing; only a bad index throws.
    EXPECT_EQ(readData(0, 100, 5), 0);
    EXPECT_EQ(readData(0, 101, 5), 0);
    try {
        readData(2, 0, 1);
        FAIL() << "index equal to the block count was accepted";
    } catch (const std::out_of_range &error) {
        EXPECT_STREQ(error.what(), "Block index out of range.");
    }
}

TEST_F(LoadedFile, FindsBlocksById)
{
    const auto net = qysw::qybv3::blockIdFromText("BRUNDN01");
    EXPECT_EQ(file.findBlock(net.data(), 0), file.block(1));
    // From index 2 on there is no block with this id, so the result is null, not an exception.
    EXPECT_EQ(file.findBlock(net.data(), 2), nullptr);
    const auto unknown = qysw::qybv3::blockIdFromText("BRUNDN02");
    EXPECT_EQ(file.findBlock(unknown.data(), 0), nullptr);
}

TEST(QybFileFind, SameIdTwiceGivesTheFirstAtOrAfterFrom)
{
    PackageFields fields = twoBlockPackage();
    // Block 2 copies block 0, id included.
    fields.blocks.push_back(fields.blocks[0]);
    QybFile file;
    loadInto(file, sourceOf(fields));
    const auto app = qysw::qybv3::blockIdFromText("BRUNDA01");
    EXPECT_EQ(file.findBlock(app.data(), 0), file.block(0));
    EXPECT_EQ(file.findBlock(app.data(), 1), file.block(2));
}

TEST(QybFileIndex, EachBlockKnowsItsOwnIndexOnly)
{
    PackageFields fields = twoBlockPackage();
    fields.blocks.push_back(fields.blocks[0]);
    fields.blocks.push_back(fields.blocks[1]);
    QybFile file;
    loadInto(file, sourceOf(fields));
    QybFile twin;
    loadInto(twin, sourceOf(fields));
    for (std::uint32_t index = 0; index < file.blockCount(); ++index) {
        EXPECT_EQ(file.indexOfBlock(file.block(index).get()), index);
        // The same index in another file is not this file's block.
        EXPECT_THROW(file.indexOfBlock(twin.block(index).get()), std::runtime_error);
    }
    // A created block is appended after the four loaded ones, so its index is 4.
    const auto added = file.createBlock();
    EXPECT_EQ(file.indexOfBlock(added.get()), 4u);
}

TEST_F(LoadedFile, ForeignBlocksAreRefused)
{
    QybFile other;
    auto foreign = other.createBlock();
    EXPECT_THROW(file.indexOfBlock(foreign.get()), std::runtime_error);
    // addBlock refuses a block made by another file with logic_error, unlike the runtime_error
    // from indexOfBlock.
    EXPECT_THROW(file.addBlock(std::move(foreign)), std::logic_error);
}

TEST(QybFileRead, WithoutStorageFails)
{
    QybFile file;
    // The block belongs to a file that never loaded, so it has no storage to read from.
    auto block = file.createBlock();
    std::uint8_t byte = 0;
    try {
        block->read(0, &byte, 1);
        FAIL();
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "Cannot read raw blocks because there is no file storage");
    }
}

// A loaded block and its raw source must not keep each other alive.
TEST(QybFileLifetime, BlocksAreFreedWithTheirFileAndFailCleanlyAfter)
{
    std::weak_ptr<QybBlock> dropped;
    std::shared_ptr<QybBlock> kept;
    {
        QybFile file;
        loadInto(file, sourceOf(twoBlockPackage()));
        dropped = file.block(0);
        kept = file.block(1);
    }
    // The block nobody kept is freed with the file. The kept one outlives the file, and its read
    // throws instead of using storage that is gone.
    EXPECT_TRUE(dropped.expired());
    std::uint8_t byte = 0;
    EXPECT_THROW(kept->read(0, &byte, 1), std::runtime_error);
}

// A block of an earlier load is no block of the file any more, also once the
// file is gone.
TEST(QybFileLifetime, BlocksOfAnEarlierLoadFailCleanlyAfterTheFileIsGone)
{
    auto file = std::make_unique<QybFile>();
    loadInto(*file, sourceOf(twoBlockPackage()));
    const std::shared_ptr<QybBlock> earlier = file->block(0);
    // A second load replaces the blocks, so reads of the earlier block already fail while the file
    // still lives.
    loadInto(*file, sourceOf(twoBlockPackage()));
    std::uint8_t byte = 0;
    EXPECT_THROW(earlier->read(0, &byte, 1), std::runtime_error);
    file.reset();
    EXPECT_THROW(earlier->read(0, &byte, 1), std::runtime_error);
}

class PackageOnDisk : public ::testing::Test
{
protected:
    QString pathOf(const char *name) const { return folder.filePath(QString::fromLatin1(name)); }

    QTemporaryDir folder;
};

TEST_F(PackageOnDisk, OpenReportsMissingAndUnreadableFiles)
{
    QybFile file;
    // A directory exists but cannot be opened as a file, which gives the second text.
    const std::pair<QString, const char *> cases[] = {
        {pathOf("missing.qyb"), "File does not exist"},
        {folder.path(), "File could not be opened"},
    };
    for (const auto &[path, text] : cases) {
        try {
            file.open(path);
            ADD_FAILURE() << text;
        } catch (const std::runtime_error &error) {
            EXPECT_STREQ(error.what(), text);
        }
    }
    try {
        // The std::string overload reports a missing file with its own text.
        file.open(pathOf("missing.qyb").toStdString());
        ADD_FAILURE() << "std::string open";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "Could not open file");
    }
}

// Files beyond the signed 32-bit size, made sparse so that nothing is written
// or read past the main header. The header states the file length that the
// real size cut to 32 bits would give, so a reader that cut the size would
// take the file for an empty package.
TEST_F(PackageOnDisk, FilesTooLargeForThePackageSizeAreRefusedBeforeReading)
{
    // 2^32 bytes.
    constexpr qint64 kFourGiB = qint64(1) << 32;
    // 2^31 - 1, the largest size a signed 32-bit value holds.
    constexpr qint64 kLargestSize = (qint64(1) << 31) - 1;
    const std::pair<Thrown, std::string> tooLarge = {Thrown::OUT_OF_RANGE, "File too large to be a QYB package"};
    struct Case
    {
        const char *name;
        qint64 size;
        std::pair<Thrown, std::string> error;
    };
    const Case cases[] = {
        {"4 GiB and a main header", kFourGiB + kMainHeaderBytes, tooLarge},
        {"one byte past the signed size", kLargestSize + 1, tooLarge},
        // Accepted by size: the zeros after the main header are no block.
        {"the largest signed size", kLargestSize, {Thrown::RUNTIME, "Block Header Magic Invalid"}},
    };
    const QString path = pathOf("sparse.qyb");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The header states the size cut to 32 bits. For 4 GiB plus a main header, that is the
        // header's size alone.
        quu::test::writeWholeFile(path, mainHeader(MainHeaderFields{}, 0, std::uint32_t(c.size)));
        // resize leaves the file sparse where the file system allows it. A failure means this
        // folder cannot hold such files.
        ASSERT_TRUE(QFile::resize(path, c.size)) << "no sparse files in " << folder.path().toStdString();
        QybFile file;
        // Both open overloads must refuse the file in the same way.
        EXPECT_EQ(thrownBy([&] { file.open(path); }), c.error) << "QFile";
        EXPECT_EQ(thrownBy([&] { file.open(path.toStdString()); }), c.error) << "std::ifstream";
        ASSERT_TRUE(QFile::remove(path));
    }
}

TEST_F(PackageOnDisk, BothOpensLoadAndSaveReproducesTheFile)
{
    PackageFields fields = twoBlockPackage();
    fields.header.trailing = "trailing bytes are kept";
    const QByteArray original = package(fields);
    quu::test::writeWholeFile(pathOf("in.qyb"), original);

    QybFile viaQt;
    viaQt.open(pathOf("in.qyb"));
    // save reports success as a bool.
    ASSERT_TRUE(viaQt.save(pathOf("out.qyb").toStdString()));
    EXPECT_EQ(quu::test::readWholeFile(pathOf("out.qyb")).toHex(), original.toHex());

    QybFile viaStream;
    // The std::string open reports success through its result.
    EXPECT_TRUE(viaStream.open(pathOf("out.qyb").toStdString()));
    EXPECT_EQ(viaStream.blockCount(), 2u);
}

TEST_F(PackageOnDisk, SaveWritesNewBlocksAsTheBuilderDoes)
{
    QybFile file;
    file.mainHeader.setBuildDescription("written");
    auto withPayload = file.createBlock();
    withPayload->header.setBlockId("BRUNDN02");
    withPayload->header.setDescription("payload");
    // The data source supplies the payload that save writes.
    withPayload->dataSource = std::make_shared<ByteArrayDataSource>(patternBytes(5000));
    file.createBlock();  // no data source: empty payload

    ASSERT_TRUE(file.save(pathOf("new.qyb").toStdString()));

    PackageFields expected;
    expected.header.buildDescription = "written";
    BlockFields first;
    first.blockId = "BRUNDN02";
    first.description = "payload";
    first.payload = patternBytes(5000);
    BlockFields empty;
    // The block whose id was never set is expected as eight zero bytes, with no description.
    empty.blockId = QByteArray(8, '\0');
    expected.blocks = {first, empty};
    EXPECT_EQ(quu::test::readWholeFile(pathOf("new.qyb")).toHex(), package(expected).toHex());
    // save also fills in the empty block's header, giving data length 0 and CRC 0.
    EXPECT_EQ(file.block(1)->header.dataLength(), 0u);
    EXPECT_EQ(file.block(1)->header.dataCrc(), 0u);
}

TEST_F(PackageOnDisk, SaveReportsFailedWritesAndOpens)
{
    QybFile file;
    // A 70000-byte payload, so save has data to write.
    file.createBlock()->dataSource = std::make_shared<ByteArrayDataSource>(patternBytes(70000));
    // A path in a missing folder cannot be opened, and save returns false instead of throwing.
    EXPECT_FALSE(file.save(pathOf("no/such/folder/x.qyb").toStdString()));
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        EXPECT_FALSE(file.save("/dev/full"));  // every write fails: the disk is full
    }
}

TEST(QybHeaders, DefaultsAndFieldAccess)
{
    const QybMainHeader main;
    EXPECT_TRUE(main.magicValid());
    EXPECT_EQ(main.formatVersion(), 3u);
    EXPECT_EQ(main.blockCount(), 0u);
    EXPECT_TRUE(main.reservedIsZero());

    QybBlockHeader block;
    EXPECT_TRUE(block.magicValid());
    block.setBlockId("BRUNDA01");
    // The low 32 bits of blockId, 0x4E555242, are what readUint32 gives at kBlockIdOffset, so both
    // read the same bytes in the same order.
    EXPECT_EQ(block.blockId(), 0x313041444E555242ull);  // first byte lowest
    EXPECT_EQ(block.readUint32(QybBlockHeader::kBlockIdOffset), 0x4E555242u);
}

TEST(QybHeaders, OffsetsAndTextsAreBounded)
{
    QybMainHeader main;
    // 252 + 4 = 256, the main header's last whole word; a read from 253 would run past it.
    EXPECT_NO_THROW(main.readUint32(252));
    EXPECT_THROW(main.readUint32(253), std::out_of_range);
    QybBlockHeader block;
    // 84 + 4 = 88, the block header's size; a write at 85 would overrun by one byte.
    EXPECT_NO_THROW(block.writeUint32(84, 1));
    try {
        block.writeUint32(85, 1);
        FAIL();
    } catch (const std::out_of_range &error) {
        EXPECT_STREQ(error.what(), "Offset out of range.");
    }

    // 64 characters fill the description exactly. One more throws length_error, with the same text
    // for the block description.
    const std::string full(64, 'd');
    main.setBuildDescription(full);
    EXPECT_EQ(main.buildDescription(), full);
    EXPECT_EQ(main.data()[QybMainHeader::kFormatVersionOffset], 3);  // no terminator spilled over
    for (auto set : {std::function<void()>([&] { main.setBuildDescription(full + "x"); }),
                     std::function<void()>([&] { block.setDescription(full + "x"); })}) {
        try {
            set();
            ADD_FAILURE();
        } catch (const std::length_error &error) {
            EXPECT_STREQ(error.what(), "String longer than build description.");
        }
    }
}

} // namespace
