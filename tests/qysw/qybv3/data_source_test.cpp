// Block data sources: raw, header-skipping, decrypting and encrypting.

#include "memory_file_source.h"
#include "trace_capture.h"
#include "support/qyb/byte_array_data_source.h"
#include "support/qyb/qyb_package_builder.h"
#include "support/qyb/test_secrets.h"

#include "qysw/qybv3/decrypt_data_source.h"
#include "qysw/qybv3/encrypt_data_source.h"
#include "qysw/qybv3/fixed_secret_auth_response_generator.h"
#include "qysw/qybv3/qyb_file.h"
#include "qysw/qybv3/raw_block_data_source.h"
#include "qysw/qybv3/read_fully.h"
#include "qysw/qybv3/skip_header_data_source.h"

#include <gtest/gtest.h>

using namespace quu::test::qyb;
using namespace qysw::qybv3;
using DataSource = QybBlock::DataSource;

namespace {

// testCrypto and testGenerator build their fields and secrets for this id.
const QByteArray kBlockId = "BRUNDA01";

// Builds the decrypt chain: input, then key, then generator; the defaults match what
// testCrypto(kBlockId) encrypts with.
std::shared_ptr<DecryptDataSource> decryptOver(std::shared_ptr<DataSource> input,
                                               const QByteArray &key = testBlockKey(),
                                               std::shared_ptr<AuthResponseGenerator> generator = testGenerator(kBlockId))
{
    auto decrypt = std::make_shared<DecryptDataSource>();
    decrypt->setInputSource(std::move(input));
    decrypt->setKey(blockKeyOf(key));
    decrypt->registerAuthResponseGenerator(std::move(generator));
    return decrypt;
}

// Opens source and reads it to its end in odd-sized requests.
QByteArray readAll(DataSource &source, std::uint32_t request = 7)
{
    // Each call opens first and resets at the end, so the same source can be read again by a later
    // readAll.
    source.open();
    QByteArray out;
    std::vector<std::uint8_t> buffer(request);
    // Bounds the loop in case a source never returns a zero-length read.
    for (int guard = 0; guard < 1000000; ++guard) {
        const std::uint32_t got = source.read(buffer.data(), request);
        out.append(reinterpret_cast<const char *>(buffer.data()), int(got));
        if (got == 0)
            break;
    }
    source.reset();
    return out;
}

// Returns the message of a std::runtime_error thrown by action, or "<no error>"; other exception
// types still propagate.
std::string errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::runtime_error &error) {
        return error.what();
    }
    return "<no error>";
}

TEST(DecryptDataSourceTest, DecryptsBuilderPayloadsOfEveryLength)
{
    // Lengths 0 to 64 cover an empty block, partial blocks and exact multiples of 32.
    for (int length = 0; length <= 64; ++length) {
        const QByteArray plain = patternBytes(length);
        const QByteArray payload = encryptPayload(plain, testCrypto(kBlockId));
        // The payload is a 128-byte header plus whole 32-byte blocks, and padding is always added:
        // length 0 gives 160, 31 gives 160, 32 gives 192, 64 gives 224.
        ASSERT_EQ(payload.size(), 128 + 32 * (length / 32 + 1)) << length;
        auto decrypt = decryptOver(std::make_shared<ByteArrayDataSource>(payload));
        EXPECT_EQ(readAll(*decrypt).toHex(), plain.toHex()) << length;
        EXPECT_TRUE(decrypt->atEnd());
        // Verification is expected to pass after one full read.
        EXPECT_TRUE(decrypt->payloadVerified()) << length;
    }
}

TEST(EncryptDataSourceTest, RoundTripsEveryLength)
{
    for (int length = 0; length <= 64; ++length) {
        const QByteArray plain = patternBytes(length, 0x41);
        auto encrypt = std::make_shared<EncryptDataSource>();
        encrypt->setInputSource(std::make_shared<ByteArrayDataSource>(plain));
        encrypt->setKey(blockKeyOf(testBlockKey()));
        encrypt->registerAuthResponseGenerator(testGenerator(kBlockId));
        // A request of 13 bytes never lines up with the 32-byte blocks or the 128-byte header.
        const QByteArray payload = readAll(*encrypt, 13);
        ASSERT_EQ(payload.size(), 128 + 32 * (length / 32 + 1)) << length;

        auto decrypt = decryptOver(std::make_shared<ByteArrayDataSource>(payload));
        EXPECT_EQ(readAll(*decrypt).toHex(), plain.toHex()) << length;
        EXPECT_TRUE(decrypt->payloadVerified()) << length;
    }
}

TEST(EncryptDataSourceTest, NonceDiffersBetweenPasses)
{
    auto encrypt = std::make_shared<EncryptDataSource>();
    encrypt->setInputSource(std::make_shared<ByteArrayDataSource>(patternBytes(40)));
    encrypt->setKey(blockKeyOf(testBlockKey()));
    encrypt->registerAuthResponseGenerator(testGenerator(kBlockId));
    const QByteArray first = readAll(*encrypt);
    const QByteArray second = readAll(*encrypt);
    // Two passes over the same encrypt source must produce different bytes at offsets 32 to 95 of
    // the header.
    EXPECT_NE(first.mid(32, 64), second.mid(32, 64));
}

// paddingCount, when set, overrides the padding count byte the builder writes; nullopt keeps the
// builder's own count.
struct PaddingCase
{
    int plainLength;
    std::optional<std::uint8_t> paddingCount;
    int delivered;       // -1: fails
    const char *trace;   // expected trace, or nullptr
};

TEST(DecryptDataSourceTest, PaddingTable)
{
    const PaddingCase cases[] = {
        {0, std::nullopt, 0, nullptr},    // last byte 32: nothing delivered
        {31, std::uint8_t(0), 32, nullptr}, // last byte 0: all 32 bytes, the 0 included
        {5, std::nullopt, 5, nullptr},
        {5, std::uint8_t(33), -1, "Invalid padding length - corrupt data source? 33"},
    };
    for (const PaddingCase &c : cases) {
        CryptoFields crypto = testCrypto(kBlockId);
        crypto.paddingCount = c.paddingCount;
        auto decrypt = decryptOver(std::make_shared<ByteArrayDataSource>(encryptPayload(patternBytes(c.plainLength), crypto)));
        TraceCapture traces;
        // Failing cases must throw the generic message and leave one trace that names the bad
        // count.
        if (c.delivered < 0) {
            EXPECT_EQ(errorOf([&] { readAll(*decrypt); }), "Invalid padding length.") << c.plainLength;
            EXPECT_EQ(traces.count(QString::fromLatin1(c.trace)), 1) << traces.captured().join('\n').toStdString();
            continue;
        }
        const QByteArray out = readAll(*decrypt);
        EXPECT_EQ(out.size(), c.delivered) << c.plainLength;
        // Only the first plainLength bytes are compared, because with a count of 0 the whole last
        // block, padding included, is delivered.
        EXPECT_EQ(out.left(c.plainLength), patternBytes(c.plainLength));
        EXPECT_TRUE(decrypt->atEnd());
    }
}

TEST(DecryptDataSourceTest, RejectsTruncatedPayloads)
{
    const QByteArray oneBlock = encryptPayload(patternBytes(10), testCrypto(kBlockId));
    {
        // One extra byte after whole blocks: the first 32-byte read succeeds, and the next read
        // finds the 1-byte remainder.
        auto decrypt = decryptOver(std::make_shared<ByteArrayDataSource>(oneBlock + 'x'));
        decrypt->open();
        std::array<std::uint8_t, 32> first{};
        EXPECT_EQ(decrypt->read(first.data(), 32), 32u);
        TraceCapture traces;
        EXPECT_EQ(errorOf([&] { decrypt->read(first.data(), 1); }), "Input source not a multiple of 32 bytes.");
        EXPECT_EQ(traces.count("Invalid input source - must be multiple of 32 bytes: 1"), 1);
        // Exactly one trace is captured, and it is an error-level trace ("E|") that carries its
        // source location.
        ASSERT_EQ(traces.captured().size(), 1);
        EXPECT_TRUE(traces.captured()[0].startsWith("E|src/qysw/qybv3/decrypt_data_source.cpp:"))
            << traces.captured()[0].toStdString();
    }
    {
        // 127 bytes are one short of the 128-byte header, so open fails before any data is read.
        auto decrypt = decryptOver(std::make_shared<ByteArrayDataSource>(oneBlock.left(127)));
        TraceCapture traces;
        EXPECT_EQ(errorOf([&] { decrypt->open(); }), "Unable to read crypto header block.");
        EXPECT_EQ(traces.count("Unable to read crypto header block from input source."), 1);
    }
}

// A wrong key or secret reads without error; only the digests tell.
TEST(DecryptDataSourceTest, WrongSecretsAndTamperedDigestsFailVerificationOnly)
{
    const QByteArray plain = patternBytes(70);
    CryptoFields maskTampered = testCrypto(kBlockId);
    maskTampered.maskedPayloadDigest = QByteArray(32, '\x01');
    CryptoFields responseTampered = testCrypto(kBlockId);
    responseTampered.responseDigest = QByteArray(32, '\x02');

    struct Case
    {
        const char *name;
        QByteArray payload;
        QByteArray key;
        std::shared_ptr<AuthResponseGenerator> generator;
        bool plainIntact;
    };
    const Case cases[] = {
        {"wrong key", encryptPayload(plain, testCrypto(kBlockId)), QByteArray(32, 'k'), testGenerator(kBlockId), false},
        {"wrong generator", encryptPayload(plain, testCrypto(kBlockId)), testBlockKey(),
         std::make_shared<FixedSecretAuthResponseGenerator>("other", "secrets"), false},
        {"masked digest tampered", encryptPayload(plain, maskTampered), testBlockKey(), testGenerator(kBlockId), true},
        {"response digest tampered", encryptPayload(plain, responseTampered), testBlockKey(), testGenerator(kBlockId), true},
    };
    for (const Case &c : cases) {
        auto decrypt = decryptOver(std::make_shared<ByteArrayDataSource>(c.payload), c.key, c.generator);
        QByteArray out;
        // Errors are swallowed so that the verification flag is still checked.
        try {
            out = readAll(*decrypt);
        } catch (const std::runtime_error &) {
            // A wrong key may also yield an impossible padding count.
        }
        // With a wrong key or a wrong generator the plain text must come out changed; tampering
        // with a digest alone must leave it intact.
        EXPECT_EQ(out == plain, c.plainIntact) << c.name;
        // No case may pass verification.
        EXPECT_FALSE(decrypt->payloadVerified()) << c.name;
    }
}

TEST(DecryptDataSourceTest, OpenRestartsTheChain)
{
    const QByteArray plain = patternBytes(100);
    auto decrypt = decryptOver(std::make_shared<ByteArrayDataSource>(encryptPayload(plain, testCrypto(kBlockId))));
    decrypt->open();
    std::array<std::uint8_t, 40> part{};
    // Reads only 40 of the 100 bytes.
    decrypt->read(part.data(), part.size());
    EXPECT_FALSE(decrypt->payloadVerified());  // not a full pass
    // readAll opens again, which restarts from the first byte despite the earlier partial read.
    EXPECT_EQ(readAll(*decrypt, 4096), plain);
    // Reading one byte at a time must give the same result and end verified.
    EXPECT_EQ(readAll(*decrypt, 1), plain);
    EXPECT_TRUE(decrypt->payloadVerified());
}

// Both cipher sources need an input for open and reset, and a generator for open; the generator
// failure also leaves a trace.
TEST(CipherSourcesTest, MissingInputOrGeneratorFailsWithTrace)
{
    for (bool encrypting : {false, true}) {
        std::shared_ptr<BlockCipherSource> source;
        if (encrypting)
            source = std::make_shared<EncryptDataSource>();
        else
            source = std::make_shared<DecryptDataSource>();
        EXPECT_EQ(errorOf([&] { source->open(); }), "No input source configured.");
        EXPECT_EQ(errorOf([&] { source->reset(); }), "No input source configured.");

        source->setInputSource(std::make_shared<ByteArrayDataSource>(encryptPayload(patternBytes(3), testCrypto(kBlockId))));
        TraceCapture traces;
        EXPECT_EQ(errorOf([&] { source->open(); }), "No ResponseGenerator present.");
        EXPECT_EQ(traces.count("No response generator present."), 1) << encrypting;
    }
}

// Only one generator is held: registering any second one, even the same object, fails with a
// trace, and deregistering needs the registered object.
TEST(CipherSourcesTest, GeneratorRegistration)
{
    DecryptDataSource source;
    const auto first = testGenerator(kBlockId);
    const auto second = testGenerator(kBlockId);
    TraceCapture traces;
    EXPECT_TRUE(source.registerAuthResponseGenerator(first));
    EXPECT_FALSE(source.registerAuthResponseGenerator(second));
    EXPECT_FALSE(source.registerAuthResponseGenerator(first));
    EXPECT_EQ(traces.count("AuthResponseGenerator already registered."), 2);
    EXPECT_FALSE(source.deregisterAuthResponseGenerator(second));
    EXPECT_TRUE(source.deregisterAuthResponseGenerator(first));
    EXPECT_FALSE(source.deregisterAuthResponseGenerator(first));
    EXPECT_EQ(traces.count("AuthResponseGenerator mis-match"), 2);
}

// Padding is fixed at open from 40 input bytes (64 - 40 = 24); after the input becomes 45 bytes
// the source needs 64 - 45 = 19, so the 128-byte header still reads but the data read throws.
TEST(EncryptDataSourceTest, InputChangedSinceOpenIsRefused)
{
    auto input = std::make_shared<ByteArrayDataSource>(patternBytes(40));
    EncryptDataSource encrypt;
    encrypt.setInputSource(input);
    encrypt.setKey(blockKeyOf(testBlockKey()));
    encrypt.registerAuthResponseGenerator(testGenerator(kBlockId));
    encrypt.open();
    input->setBytes(patternBytes(45));
    std::array<std::uint8_t, 128> buffer{};
    ASSERT_EQ(encrypt.read(buffer.data(), 128), 128u);
    TraceCapture traces;
    EXPECT_EQ(errorOf([&] { encrypt.read(buffer.data(), 64); }), "Padding byte count mismatch.");
    EXPECT_EQ(traces.count("Initialised padding length: 24 vs expected: 19"), 1)
        << traces.captured().join('\n').toStdString();
}

TEST(EncryptDataSourceTest, StalledInputIsAProblem)
{
    EncryptDataSource encrypt;
    // The second argument makes the source return zero-length reads before each delivery; with
    // 1000 of them, open gives up before getting any data.
    encrypt.setInputSource(std::make_shared<ByteArrayDataSource>(patternBytes(40), 1000));
    encrypt.setKey(blockKeyOf(testBlockKey()));
    encrypt.registerAuthResponseGenerator(testGenerator(kBlockId));
    EXPECT_EQ(errorOf([&] { encrypt.open(); }), "Problem reading data from the input source.");
}

// The counter is little-endian: index 0 is the lowest byte and a carry moves to the next index.
TEST(BlockCounterTest, IncrementsWithCarry)
{
    struct Case
    {
        std::vector<std::uint8_t> before;  // low bytes; the rest are zero
        std::vector<std::uint8_t> after;
    };
    const Case cases[] = {
        {{0x00}, {0x01}},
        {{0xFF, 0x00}, {0x00, 0x01}},
        {{0xFF, 0xFF, 0x7F}, {0x00, 0x00, 0x80}},
        {std::vector<std::uint8_t>(32, 0xFF), std::vector<std::uint8_t>(32, 0x00)},  // wraps silently
    };
    for (const Case &c : cases) {
        // Zeroes every byte, so only the bytes copied in from each case are set.
        BlockCounter counter{};
        std::copy(c.before.begin(), c.before.end(), counter.begin());
        BlockCounter expected{};
        std::copy(c.after.begin(), c.after.end(), expected.begin());
        incrementBlockCounter(counter);
        EXPECT_EQ(counter, expected);
    }
}

// Counts reads; never reaches its end.
class StalledSource : public DataSource
{
public:
    int reads = 0;
    void open() override {}
    void reset() override {}
    // Counts the call and returns 0 through the comma operator.
    std::uint32_t read(std::uint8_t *, std::uint32_t) override { return ++reads, 0u; }
    std::int32_t preferredReadSize() override { return 0; }
    bool atEnd() override { return false; }
};

// readFully counts zero-length reads over the whole call and stops at the limit: 8 bytes wanted, 5
// zero reads, 0 delivered.
TEST(ReadFullyTest, GivesUpAfterMaxZeroReadsOverTheWholeCall)
{
    auto stalled = std::make_shared<StalledSource>();
    std::shared_ptr<DataSource> source = stalled;
    std::array<std::uint8_t, 8> buffer{};
    EXPECT_EQ(readFully(source, buffer.data(), 8, kDefaultMaxZeroReads), 0u);
    EXPECT_EQ(stalled->reads, 5);

    // One zero read before every delivery of 3 bytes: the fifth zero read ends the call.
    std::shared_ptr<DataSource> slow = std::make_shared<ByteArrayDataSource>(patternBytes(100), 1);
    slow->open();
    std::array<std::uint8_t, 100> big{};
    // One zero read comes before the 100 bytes, which stays under the limit of 5.
    EXPECT_EQ(readFully(slow, big.data(), 100, 5), 100u);  // delivers all at the first non-zero read
    std::shared_ptr<DataSource> empty = std::make_shared<ByteArrayDataSource>(QByteArray());
    // An empty source gives 0 bytes without throwing.
    EXPECT_EQ(readFully(empty, big.data(), 10, 5), 0u);
}

// Skipping 0 of 60 bytes gives all 60, skipping 53 gives the last 7, and 61 is more than the
// source holds, so open throws.
TEST(SkipHeaderDataSourceTest, SkipsOrFails)
{
    const QByteArray plain = patternBytes(60);
    auto decrypted = [&] { return decryptOver(std::make_shared<ByteArrayDataSource>(encryptPayload(plain, testCrypto(kBlockId)))); };

    SkipHeaderDataSource skipNone(0, decrypted());
    EXPECT_EQ(readAll(skipNone), plain);
    SkipHeaderDataSource skipSome(53, decrypted());
    EXPECT_EQ(readAll(skipSome), plain.mid(53));
    SkipHeaderDataSource skipTooMuch(61, decrypted());
    EXPECT_EQ(errorOf([&] { skipTooMuch.open(); }), "Insufficient data to skip metadata header.");

    SkipHeaderDataSource noInput(4, nullptr);
    // With no input, open does not throw and the source is already at its end.
    EXPECT_NO_THROW(noInput.open());
    EXPECT_TRUE(noInput.atEnd());
    std::uint8_t byte = 0;
    EXPECT_EQ(noInput.read(&byte, 1), 0u);
}

// The chains the metadata readers and the extractor build over a loaded package.
TEST(BlockChainTest, ReadsAnEncryptedBlockOfALoadedPackage)
{
    const QByteArray header = appCoreHeader(AppCoreHeaderFields{});
    const QByteArray image = patternBytes(5000, 0x21);
    PackageFields fields;
    BlockFields block;
    block.blockId = kBlockId;
    // The header and the image are encrypted together as one payload, as a package block would be.
    block.payload = encryptPayload(header + image, testCrypto(kBlockId));
    fields.blocks = {block};

    QybFile file;
    file.load(std::make_unique<MemoryFileSource>(package(fields)));
    // Reads the stored bytes of the first block of the loaded package.
    auto raw = std::make_shared<RawBlockDataSource>(file.block(0));
    auto decrypt = decryptOver(raw);
    // Skips the app core header in the decrypted stream, so only the image is delivered.
    SkipHeaderDataSource skip(kAppCoreHeaderBytes, decrypt);
    EXPECT_EQ(readAll(skip, 4096), image);
    // A full pass through the skip source is also a full pass of the decrypt source, so it ends
    // verified.
    EXPECT_TRUE(decrypt->payloadVerified());
    // Reading the decrypt source directly again starts over and gives the header first.
    EXPECT_EQ(readAll(*decrypt, kAppCoreHeaderBytes).left(kAppCoreHeaderBytes), header);
}

TEST(RawBlockDataSourceTest, WithoutBlockIsAtEnd)
{
    // A null block gives a source that opens and is already at its end.
    RawBlockDataSource raw(nullptr);
    raw.open();
    std::uint8_t byte = 0;
    EXPECT_EQ(raw.read(&byte, 1), 0u);
    EXPECT_TRUE(raw.atEnd());
}

} // namespace
