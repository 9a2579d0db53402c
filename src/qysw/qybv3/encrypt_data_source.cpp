/*
 * Builds an encrypted block payload from a plaintext input in two passes. open reads the whole
 * input once to hash the padded plaintext and the key, then reopens the input and assembles the
 * crypto header from a fresh nonce, the masked payload digest and the response digest. read emits
 * that header, then each 32-byte block XORed with the keystream, putting the prepared padded final
 * block in place of the short tail. The input must give the same tail length on both passes.
 */
#include "qysw/qybv3/encrypt_data_source.h"

#include "qysw/qybv3/qyb_trace.h"
#include "qysw/qybv3/read_fully.h"
#include "qysw/qybv3/sha256.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qysw::qybv3 {

namespace {

constexpr std::uint32_t kNonceBytes = 64;

// Nonce and filler come from the operating system's cryptographic source,
// so no two payloads share a nonce.
template <std::size_t N>
void fillRandom(std::uint8_t *bytes)
{
    // Rounds up to whole 32-bit words: N = 32 takes 8 words and N = 64 takes 16. Any bytes beyond
    // N are dropped.
    std::array<quint32, (N + 3) / 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::memcpy(bytes, words.data(), N);
}

} // namespace

EncryptDataSource::EncryptDataSource() : BlockCipherSource(kTraceEventId) {}

void EncryptDataSource::open()
{
    std::array<std::uint8_t, kNonceBytes> nonce;
    fillRandom<kNonceBytes>(nonce.data());
    // Random filler first; the input's tail later overwrites the front of the block and the count
    // overwrites its last byte.
    fillRandom<kCipherBlockBytes>(finalBlock_.data());

    requireInput();
    input_->open();

    Sha256 payloadHash;
    std::array<std::uint8_t, kCipherBlockBytes> piece{};
    for (;;) {
        const std::uint32_t got = readFully(input_, piece.data(), kCipherBlockBytes, kDefaultMaxZeroReads);
        // Example: a 70-byte input gives two full pieces, then got = 6 and a count byte of 26. A
        // length that is a multiple of 32 ends with got = 0, which gives a block made only of
        // filler with count 32.
        if (got == kCipherBlockBytes) {
            payloadHash.add(piece);
            continue;
        }
        std::memcpy(finalBlock_.data(), piece.data(), got);
        finalBlock_[kCipherBlockBytes - 1] = static_cast<std::uint8_t>(kCipherBlockBytes - got);
        payloadHash.add(finalBlock_);
        break;
    }
    // readFully stopping short without the input at its end means the input stalled, not that it
    // ended.
    if (!input_->atEnd())
        throw std::runtime_error("Problem reading data from the input source.");
    // Rewinds the input so that read delivers the same bytes that were just hashed.
    input_->reset();
    input_->open();
    payloadHash.add(key_);
    const Sha256Digest payloadDigest = payloadHash.finish();

    // The nonce's leading digest-sized bytes mask the digest. DecryptDataSource undoes the mask
    // with the full nonce stored at kNonceOffset.
    for (std::uint32_t i = 0; i < payloadDigest.size(); ++i)
        cryptoHeader_[i] = nonce[i] ^ payloadDigest[i];
    std::copy(nonce.begin(), nonce.end(), cryptoHeader_.begin() + kNonceOffset);

    const Response response = answerChallenge(__FILE__, __LINE__);
    const Sha256Digest digest = responseDigest(response);
    std::copy(digest.begin(), digest.end(), cryptoHeader_.begin() + kResponseDigestOffset);

    // Everything read needs is reset here, so each open starts a new pass with the header.
    startCounter(response);
    outputPosition_ = 0;
    finalBlockTaken_ = false;
}

std::uint32_t EncryptDataSource::read(std::uint8_t *buffer, std::uint32_t count)
{
    if (outputPosition_ < kCryptoHeaderBytes) {
        // A read in the header phase never returns payload bytes, even when count is larger, so
        // callers must keep reading.
        const std::uint32_t take = std::min(count, kCryptoHeaderBytes - outputPosition_);
        std::memcpy(buffer, cryptoHeader_.data() + outputPosition_, take);
        outputPosition_ += take;
        return take;
    }

    std::uint32_t delivered = 0;
    while (delivered < count) {
        if (position_ < kCipherBlockBytes) {
            delivered += takeFromCurrent(buffer + delivered, count - delivered);
            continue;
        }
        // Stops only after the padded final block has been delivered.
        if (finalBlockTaken_ && input_->atEnd())
            return delivered;
        const std::uint32_t got = readFully(input_, current_.data(), kCipherBlockBytes, kDefaultMaxZeroReads);
        if (got < kCipherBlockBytes) {
            if (!input_->atEnd())
                throw std::runtime_error("Problem reading data from the input source.");
            const std::uint8_t padding = finalBlock_[kCipherBlockBytes - 1];
            // The tail must be as long as it was in open. Example: 70 bytes gives got = 6 and a
            // count of 26, and 32 - 26 = 6 passes.
            if (got != kCipherBlockBytes - padding) {
                QYB_TRACE(kTraceError, kTraceEventId, "Initialised padding length: %1 vs expected: %2",
                          traceSigned(padding), traceUnsigned(kCipherBlockBytes - got));
                throw std::runtime_error("Padding byte count mismatch.");
            }
            // The prepared block already holds the tail, the filler and the count.
            current_ = finalBlock_;
            finalBlockTaken_ = true;
        }
        applyKeystream();
    }
    return delivered;
}

} // namespace qysw::qybv3
