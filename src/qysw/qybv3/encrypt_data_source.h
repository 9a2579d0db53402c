#pragma once

#include "qysw/qybv3/block_cipher_source.h"

namespace qysw::qybv3 {

// The writer's counterpart of DecryptDataSource: delivers the crypto header
// and then the padded plaintext of its input encrypted block by block. Reads
// its input twice: once in open (payload digest), once while delivering.
class EncryptDataSource : public BlockCipherSource
{
public:
    static constexpr int kTraceEventId = 23601;

    EncryptDataSource();

    // Draws nonce and filler from the system's cryptographic random source,
    // hashes the padded plaintext and builds the crypto header. Throws
    // std::runtime_error "No input source configured.", "Problem reading data
    // from the input source." or "No ResponseGenerator present.".
    void open() override;
    // The crypto header first (a read returns header bytes only), then the
    // ciphertext; 0 at the end. Throws std::runtime_error "Padding byte count
    // mismatch." when the input's length changed since open, and "Problem
    // reading data from the input source." when the input stalls.
    std::uint32_t read(std::uint8_t *buffer, std::uint32_t count) override;
    // Always false: the end shows as a read returning 0.
    bool atEnd() override { return false; }

private:
    std::uint32_t outputPosition_ = 0;
    std::array<std::uint8_t, kCipherBlockBytes> finalBlock_{};
    bool finalBlockTaken_ = false;
};

} // namespace qysw::qybv3
