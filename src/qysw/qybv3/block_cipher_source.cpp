/*
 * Holds what the encrypting and decrypting sources share, along with the steps of their
 * counter-mode keystream. The counter is seeded from the header, the response and the key. Each
 * refill hashes the counter into 32 keystream bytes that are XORed over the current block, and
 * takeFromCurrent hands that block out piece by piece. A missing input or generator throws.
 */
#include "qysw/qybv3/block_cipher_source.h"

#include "qysw/qybv3/qyb_trace.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qysw::qybv3 {

void incrementBlockCounter(BlockCounter &counter)
{
    for (std::uint8_t &byte : counter) {
        // Carry example: {0xFF, 0xFF, 0x03, ...} becomes {0x00, 0x00, 0x04, ...}, and all 0xFF
        // becomes all zero.
        if (++byte != 0)
            return;
    }
}

BlockCipherSource::BlockCipherSource(int traceEventId) : traceEventId_(traceEventId) {}

void BlockCipherSource::setInputSource(std::shared_ptr<QybBlock::DataSource> input)
{
    input_ = std::move(input);
}

void BlockCipherSource::setKey(const BlockKey &key)
{
    key_ = key;
}

bool BlockCipherSource::registerAuthResponseGenerator(std::shared_ptr<AuthResponseGenerator> generator)
{
    if (generator_) {
        QYB_TRACE(kTraceError, traceEventId_, "AuthResponseGenerator already registered.");
        return false;
    }
    generator_ = std::move(generator);
    return true;
}

bool BlockCipherSource::deregisterAuthResponseGenerator(const std::shared_ptr<AuthResponseGenerator> &generator)
{
    // shared_ptr comparison is by pointer, so only the very object that was registered can be
    // detached.
    if (!generator_ || generator_ != generator) {
        QYB_TRACE(kTraceError, traceEventId_, "AuthResponseGenerator mis-match");
        return false;
    }
    generator_.reset();
    return true;
}

void BlockCipherSource::reset()
{
    requireInput();
    input_->reset();
}

void BlockCipherSource::requireInput() const
{
    if (!input_)
        throw std::runtime_error("No input source configured.");
}

Response BlockCipherSource::answerChallenge(const char *sourceFile, int line) const
{
    // The challenge covers the masked digest and the nonce but not the response digest, because
    // that digest is computed from the response itself.
    const Challenge challenge = Sha256::of(cryptoHeader_.data(), kChallengeBytes);
    if (!generator_) {
        trace(kTraceError, traceEventId_, sourceFile, line, "No response generator present.");
        throw std::runtime_error("No ResponseGenerator present.");
    }
    return generator_->respond(challenge);
}

Sha256Digest BlockCipherSource::responseDigest(const Response &response) const
{
    Sha256 hash;
    hash.add(response);
    hash.add(key_);
    return hash.finish();
}

void BlockCipherSource::startCounter(const Response &response)
{
    Sha256 hash;
    hash.add(cryptoHeader_);
    hash.add(response);
    hash.add(key_);
    counter_ = hash.finish();
    // With position_ at the block end, takeFromCurrent yields 0 until applyKeystream fills the
    // first block.
    position_ = kCipherBlockBytes;
}

void BlockCipherSource::applyKeystream()
{
    keystream_ = Sha256::of(counter_);
    for (std::size_t i = 0; i < kCipherBlockBytes; ++i)
        current_[i] ^= keystream_[i];
    // The counter advances after use, so the first block is keyed by the seed value itself.
    incrementBlockCounter(counter_);
    position_ = 0;
}

std::uint32_t BlockCipherSource::takeFromCurrent(std::uint8_t *buffer, std::uint32_t count)
{
    // With position 20 and 50 bytes wanted, 12 bytes are taken and the block is used up.
    const std::uint32_t take = std::min<std::uint32_t>(count, kCipherBlockBytes - position_);
    std::memcpy(buffer, current_.data() + position_, take);
    position_ = static_cast<std::uint8_t>(position_ + take);
    return take;
}

} // namespace qysw::qybv3
