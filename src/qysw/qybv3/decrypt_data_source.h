#pragma once

#include "qysw/qybv3/block_cipher_source.h"
#include "qysw/qybv3/sha256.h"

namespace qysw::qybv3 {

// Turns an encrypted block payload into plaintext: answers the block's
// challenge with the attached generator and XORs each 32-byte block with the
// keystream; the padding of the last block is removed.
class DecryptDataSource : public BlockCipherSource
{
public:
    static constexpr int kTraceEventId = 36009;

    DecryptDataSource();

    // Opens the input, reads the crypto header and derives the counter. Throws
    // std::runtime_error "No input source configured.", "Unable to read crypto
    // header block." or "No ResponseGenerator present.".
    void open() override;
    // Throws std::runtime_error "Input source not a multiple of 32 bytes." or
    // "Invalid padding length." on a corrupt payload.
    std::uint32_t read(std::uint8_t *buffer, std::uint32_t count) override;
    bool atEnd() override;

    // True once the current pass has read the payload to its end and both
    // digests of the crypto header held (the payload digest over the padded
    // plaintext and the key, the response digest over the response and the
    // key). Reading never fails on a wrong key or generator; a consumer that
    // must not accept such a payload asks here after a full pass.
    bool payloadVerified() const { return payloadVerified_; }

private:
    void finishLastBlock();

    Sha256 payloadHash_;
    bool responseDigestHolds_ = false;
    bool payloadVerified_ = false;
};

} // namespace qysw::qybv3
