/*
 * Turns plain byte arrays into the library's block key and block id, and builds encrypted test
 * blocks whose empty crypto fields get the TEST-ONLY values.
 */
#include "support/qyb/test_blocks.h"

#include <algorithm>

namespace quu::test::qyb {

qysw::qybv3::BlockKey blockKey(const QByteArray &bytes)
{
    qysw::qybv3::BlockKey key{};
    // At most 32 bytes are copied; the rest of a shorter key keeps its zero initialisation.
    std::copy_n(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::min<qsizetype>(bytes.size(), 32),
                key.begin());
    return key;
}

qysw::qybv3::BlockId blockId(const QByteArray &text)
{
    // Pads with NUL bytes or cuts, so exactly 8 bytes reach blockIdFromText.
    return qysw::qybv3::blockIdFromText(text.leftJustified(8, '\0', true).constData());
}

BlockFields encryptedBlock(const QByteArray &blockId, const QByteArray &plaintext, CryptoFields crypto)
{
    if (crypto.key.isEmpty())
        crypto.key = testBlockKey();
    if (crypto.prefix.isEmpty())
        crypto.prefix = testPrefix(blockId);
    if (crypto.suffix.isEmpty())
        crypto.suffix = testSuffix(blockId);
    BlockFields block;
    block.blockId = blockId;
    block.payload = encryptPayload(plaintext, crypto);
    return block;
}

} // namespace quu::test::qyb
