#pragma once

#include "qysw/qybv3/qyb_trace.h"
#include "qysw/qybv3/sha256.h"
#include "qysw/security/i_key_provider.h"
#include "qysw/security/software_component.h"

#include <algorithm>
#include <vector>

namespace qysw::security {

// Keys kept scattered over one memory block: a position table of 32 rows
// names, for each key id, the block bytes of that key. Two rows are reserved
// for an integrity check: SHA-256 over the check row's bytes followed by the
// whole block must equal the digest row's bytes, where the digest row's
// positions are read as zero throughout (they cannot hold a digest of
// themselves).
template <std::size_t KeySize, typename KeyId>
class FixedMemoryBlockKeyDefragmenter : public vyr::SoftwareComponent, public IKeyProvider<KeySize, KeyId>
{
    static_assert(KeySize == 32, "the integrity digest row holds one SHA-256 digest");

public:
    using Key = typename IKeyProvider<KeySize, KeyId>::Key;
    static constexpr std::size_t kRowCount = 32;
    static constexpr std::size_t kTableEntries = kRowCount * KeySize;

    // block: blockSize bytes; positionTable: kTableEntries positions, row k
    // holding the positions of key k. Neither is owned; both must outlive the
    // provider. Not valid until initialise() has validated.
    FixedMemoryBlockKeyDefragmenter(const std::uint8_t *block, std::uint32_t blockSize,
                                    const std::uint16_t *positionTable, KeyId checkSlot, KeyId digestSlot)
        : block_(block), blockSize_(blockSize), positionTable_(positionTable), checkSlot_(checkSlot),
          digestSlot_(digestSlot)
    {
    }

    void initialise() override { validate(); }
    void finalise() override {}

    bool isValid() override { return valid_; }

    // The KeySize block bytes named by id's row. All zero, with a warning
    // trace, when the provider is not valid or id names no row; all zero
    // without a message when a position lies outside the block.
    Key getKey(KeyId id) override
    {
        const auto row = static_cast<std::size_t>(id);
        if (!valid_ || row >= kRowCount) {
            // The trace names this header's fixed context so log lines stay
            // comparable between builds.
            qybv3::trace(qybv3::kTraceWarning, kTraceEventId, kTraceSourceFile, kTraceLine,
                         "Providing Empty Key Id: %1", {qybv3::traceUnsigned(row)});
            return Key{};
        }
        Key key{};
        for (std::size_t i = 0; i < KeySize; ++i) {
            const std::uint16_t position = positionTable_[row * KeySize + i];
            if (position >= blockSize_)
                return Key{};
            key[i] = block_[position];
        }
        return key;
    }

    // Checks the table against the block and the integrity digest; the result
    // is what isValid() answers afterwards.
    void validate()
    {
        valid_ = false;
        if (block_ == nullptr || positionTable_ == nullptr)
            return;
        if (std::any_of(positionTable_, positionTable_ + kTableEntries,
                        [this](std::uint16_t position) { return position >= blockSize_; }))
            return;

        std::vector<std::uint8_t> blockWithoutDigest(block_, block_ + blockSize_);
        const std::size_t digestRow = static_cast<std::size_t>(digestSlot_);
        for (std::size_t i = 0; i < KeySize; ++i)
            blockWithoutDigest[positionTable_[digestRow * KeySize + i]] = 0;

        qybv3::Sha256 hash;
        const std::size_t checkRow = static_cast<std::size_t>(checkSlot_);
        for (std::size_t i = 0; i < KeySize; ++i) {
            const std::uint8_t byte = blockWithoutDigest[positionTable_[checkRow * KeySize + i]];
            hash.add(&byte, 1);
        }
        hash.add(blockWithoutDigest.data(), blockWithoutDigest.size());
        const qybv3::Sha256Digest digest = hash.finish();

        bool matches = true;
        for (std::size_t i = 0; i < KeySize; ++i)
            matches = matches && digest[i] == block_[positionTable_[digestRow * KeySize + i]];
        valid_ = matches;
    }

protected:
    // Points the provider at other data (for providers that load theirs);
    // the provider is not valid until validated again.
    void bind(const std::uint8_t *block, std::uint32_t blockSize, const std::uint16_t *positionTable)
    {
        block_ = block;
        blockSize_ = blockSize;
        positionTable_ = positionTable;
        valid_ = false;
    }

private:
    static constexpr int kTraceEventId = 0;
    static constexpr const char *kTraceSourceFile = "qysw/security/fixed_memory_block_key_defragmenter.h";
    static constexpr int kTraceLine = 91;

    const std::uint8_t *block_;
    std::uint32_t blockSize_;
    const std::uint16_t *positionTable_;
    KeyId checkSlot_;
    KeyId digestSlot_;
    bool valid_ = false;
};

} // namespace qysw::security
