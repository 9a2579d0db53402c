#pragma once

#include "qysw/qybv3/auth_response_generator.h"
#include "qysw/qybv3/qyb_block.h"
#include "qysw/qybv3/sha256.h"

#include <array>
#include <memory>

namespace qysw::qybv3 {

using BlockKey = std::array<std::uint8_t, 32>;
using BlockCounter = std::array<std::uint8_t, 32>;

// Adds one to a 256-bit little-endian counter (byte 0 least significant),
// wrapping silently after the last byte.
void incrementBlockCounter(BlockCounter &counter);

// What the decrypting and the encrypting source share: input, key, generator
// and the counter-mode keystream over 32-byte blocks. The crypto header in
// front of an encrypted payload is
//   0..31 maskedPayloadDigest, 32..95 nonce, 96..127 responseDigest;
// the challenge is SHA-256 of bytes 0..95 and the counter starts as
// SHA-256(header || response || key).
class BlockCipherSource : public QybBlock::DataSource
{
public:
    static constexpr std::uint32_t kCryptoHeaderBytes = 128;
    static constexpr std::uint32_t kChallengeBytes = 96;
    static constexpr std::uint32_t kNonceOffset = 32;
    static constexpr std::uint32_t kResponseDigestOffset = 96;
    static constexpr std::uint32_t kCipherBlockBytes = 32;

    using CryptoHeader = std::array<std::uint8_t, kCryptoHeaderBytes>;

    void setInputSource(std::shared_ptr<QybBlock::DataSource> input);
    void setKey(const BlockKey &key);
    // Attaches generator when none is attached; false (and a trace) otherwise.
    bool registerAuthResponseGenerator(std::shared_ptr<AuthResponseGenerator> generator);
    // Detaches generator when it is the attached one; false (and a trace) otherwise.
    bool deregisterAuthResponseGenerator(const std::shared_ptr<AuthResponseGenerator> &generator);

    // Passes the end of a pass on to the input; throws std::runtime_error
    // "No input source configured." without one.
    void reset() override;
    std::int32_t preferredReadSize() override { return 0; }

protected:
    explicit BlockCipherSource(int traceEventId);

    // Throws std::runtime_error "No input source configured." without an input.
    void requireInput() const;
    // Asks the generator for the answer to the header's challenge; traces and
    // throws std::runtime_error "No ResponseGenerator present." without one.
    Response answerChallenge(const char *sourceFile, int line) const;
    // The header's response digest: SHA-256(response || key).
    Sha256Digest responseDigest(const Response &response) const;
    // counter = SHA-256(header || response || key); the current block is used up.
    void startCounter(const Response &response);
    // XORs the current block with the next keystream block and advances the counter.
    void applyKeystream();
    std::uint32_t takeFromCurrent(std::uint8_t *buffer, std::uint32_t count);

    const int traceEventId_;
    std::shared_ptr<QybBlock::DataSource> input_;
    BlockKey key_{};
    CryptoHeader cryptoHeader_{};
    std::array<std::uint8_t, kCipherBlockBytes> current_{};
    std::uint8_t position_ = 0;
    std::array<std::uint8_t, kCipherBlockBytes> keystream_{};
    BlockCounter counter_{};
    std::shared_ptr<AuthResponseGenerator> generator_;
};

} // namespace qysw::qybv3
