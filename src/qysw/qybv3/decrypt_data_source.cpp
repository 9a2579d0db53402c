/*
 * Decrypts one block payload. open reads the crypto header, answers the challenge, starts the
 * counter and records whether the header's response digest matches. read then pulls 32-byte
 * ciphertext blocks, applies the keystream, adds each plaintext block to a running SHA-256 and
 * hands bytes out through takeFromCurrent. When the input ends after a block, finishLastBlock
 * strips the padding and compares the payload digest with the header, so payloadVerified means
 * something only after a full pass. open must come before read, and calling it again starts the
 * hashing and both verdicts afresh.
 */
#include "qysw/qybv3/decrypt_data_source.h"

#include "qysw/qybv3/qyb_trace.h"
#include "qysw/qybv3/read_fully.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qysw::qybv3 {

namespace {
// The count byte of the last block names 1..32 filler-and-count bytes.
constexpr std::uint8_t kMaxPaddingBytes = 32;
} // namespace

DecryptDataSource::DecryptDataSource() : BlockCipherSource(kTraceEventId) {}

void DecryptDataSource::open()
{
    requireInput();
    // Cleared first, so a reopened source does not keep the verdict of an earlier pass if this
    // pass throws or stops early.
    payloadVerified_ = false;
    responseDigestHolds_ = false;
    input_->open();
    if (readFully(input_, cryptoHeader_.data(), kCryptoHeaderBytes, kDefaultMaxZeroReads) < kCryptoHeaderBytes) {
        QYB_TRACE(kTraceError, kTraceEventId, "Unable to read crypto header block from input source.");
        throw std::runtime_error("Unable to read crypto header block.");
    }
    // The counter is started from the response before any block is decrypted; read depends on it.
    const Response response = answerChallenge(__FILE__, __LINE__);
    startCounter(response);

    const Sha256Digest expected = responseDigest(response);
    // A mismatch is only recorded, never thrown; it shows up later through payloadVerified.
    responseDigestHolds_ = std::equal(expected.begin(), expected.end(), cryptoHeader_.begin() + kResponseDigestOffset);
    payloadHash_.restart();
}

std::uint32_t DecryptDataSource::read(std::uint8_t *buffer, std::uint32_t count)
{
    std::uint32_t delivered = 0;
    while (delivered < count) {
        if (position_ < kCipherBlockBytes) {
            delivered += takeFromCurrent(buffer + delivered, count - delivered);
            continue;
        }
        const std::uint32_t got = input_->read(current_.data(), kCipherBlockBytes);
        // Zero bytes with the input at its end is the clean end on a block boundary; any other
        // short read is a corrupt payload.
        if (got == 0 && input_->atEnd())
            return delivered;
        if (got < kCipherBlockBytes) {
            QYB_TRACE(kTraceError, kTraceEventId, "Invalid input source - must be multiple of 32 bytes: %1",
                      traceUnsigned(got));
            throw std::runtime_error("Input source not a multiple of 32 bytes.");
        }
        applyKeystream();
        // The plaintext is hashed before finishLastBlock runs, so the digest covers the padding
        // bytes and the count byte as well.
        payloadHash_.add(current_);
        // The last block is recognised only by the input reporting its end right after it.
        if (input_->atEnd())
            finishLastBlock();
    }
    return delivered;
}

void DecryptDataSource::finishLastBlock()
{
    const std::uint8_t padding = current_[kCipherBlockBytes - 1];
    if (padding > kMaxPaddingBytes) {
        QYB_TRACE(kTraceError, kTraceEventId, "Invalid padding length - corrupt data source? %1", traceUnsigned(padding));
        throw std::runtime_error("Invalid padding length.");
    }
    // Keep the 32 - padding plaintext bytes at the end of the block, so the
    // delivery position simply starts at the padding count.
    std::memmove(current_.data() + padding, current_.data(), kCipherBlockBytes - padding);
    position_ = padding;

    // The key follows the padded plaintext, the same order EncryptDataSource::open hashes in.
    payloadHash_.add(key_);
    const Sha256Digest payloadDigest = payloadHash_.finish();
    bool payloadDigestHolds = true;
    // The header's leading bytes hold nonce XOR payload digest, so the stored nonce XOR the fresh
    // digest must reproduce them.
    for (std::uint32_t i = 0; i < payloadDigest.size(); ++i) {
        if ((cryptoHeader_[kNonceOffset + i] ^ payloadDigest[i]) != cryptoHeader_[i])
            payloadDigestHolds = false;
    }
    payloadVerified_ = payloadDigestHolds && responseDigestHolds_;
}

bool DecryptDataSource::atEnd()
{
    // Also true when no input is set.
    return position_ >= kCipherBlockBytes && (!input_ || input_->atEnd());
}

} // namespace qysw::qybv3
