#pragma once

// Encrypted blocks of two-core packages made with the TEST-ONLY secrets.

#include "qysw/qybv3/block_cipher_source.h"
#include "qysw/qybv3/qyb_block_header.h"
#include "support/qyb/qyb_package_builder.h"
#include "support/qyb/test_secrets.h"

namespace quu::test::qyb {

// bytes (32 of them) as the library's key type; the test block key by default.
qysw::qybv3::BlockKey blockKey(const QByteArray &bytes = testBlockKey());
// The first 8 characters of text as a block id.
qysw::qybv3::BlockId blockId(const QByteArray &text);

// A block of blockId whose payload is plaintext encrypted under crypto; an
// empty key, prefix or suffix of crypto takes the test value of blockId.
BlockFields encryptedBlock(const QByteArray &blockId, const QByteArray &plaintext, CryptoFields crypto = {});

} // namespace quu::test::qyb
