#include "qysw/qybv3/sha256.h"

#include <algorithm>
#include <cstring>

namespace qysw::qybv3 {

namespace {

constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<std::uint32_t, 8> kInitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::size_t kChunkBytes = 64;
constexpr std::size_t kLengthFieldBytes = 8;

inline std::uint32_t rotateRight(std::uint32_t value, int count)
{
    return (value >> count) | (value << (32 - count));
}

} // namespace

Sha256::Sha256()
{
    restart();
}

void Sha256::restart()
{
    state_ = kInitialState;
    pendingLength_ = 0;
    totalLength_ = 0;
}

void Sha256::add(const std::uint8_t *data, std::size_t length)
{
    totalLength_ += length;
    if (pendingLength_ > 0) {
        const std::size_t take = std::min(length, kChunkBytes - pendingLength_);
        std::memcpy(pending_.data() + pendingLength_, data, take);
        pendingLength_ += take;
        data += take;
        length -= take;
        if (pendingLength_ < kChunkBytes)
            return;
        compress(pending_.data());
        pendingLength_ = 0;
    }
    while (length >= kChunkBytes) {
        compress(data);
        data += kChunkBytes;
        length -= kChunkBytes;
    }
    if (length > 0) {
        std::memcpy(pending_.data(), data, length);
        pendingLength_ = length;
    }
}

Sha256Digest Sha256::finish()
{
    const std::uint64_t bitLength = totalLength_ * 8u;
    pending_[pendingLength_++] = 0x80;
    if (pendingLength_ > kChunkBytes - kLengthFieldBytes) {
        std::memset(pending_.data() + pendingLength_, 0, kChunkBytes - pendingLength_);
        compress(pending_.data());
        pendingLength_ = 0;
    }
    std::memset(pending_.data() + pendingLength_, 0, kChunkBytes - kLengthFieldBytes - pendingLength_);
    for (std::size_t i = 0; i < kLengthFieldBytes; ++i)
        pending_[kChunkBytes - 1 - i] = static_cast<std::uint8_t>(bitLength >> (8 * i));
    compress(pending_.data());
    pendingLength_ = 0;

    Sha256Digest digest{};
    for (std::size_t word = 0; word < state_.size(); ++word) {
        for (std::size_t byte = 0; byte < 4; ++byte)
            digest[word * 4 + byte] = static_cast<std::uint8_t>(state_[word] >> (24 - 8 * byte));
    }
    return digest;
}

Sha256Digest Sha256::of(const std::uint8_t *data, std::size_t length)
{
    Sha256 hash;
    hash.add(data, length);
    return hash.finish();
}

void Sha256::compress(const std::uint8_t *chunk)
{
    std::array<std::uint32_t, 64> schedule;
    for (std::size_t i = 0; i < 16; ++i) {
        schedule[i] = (std::uint32_t(chunk[4 * i]) << 24) | (std::uint32_t(chunk[4 * i + 1]) << 16) |
                      (std::uint32_t(chunk[4 * i + 2]) << 8) | std::uint32_t(chunk[4 * i + 3]);
    }
    for (std::size_t i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotateRight(schedule[i - 15], 7) ^ rotateRight(schedule[i - 15], 18) ^
                                 (schedule[i - 15] >> 3);
        const std::uint32_t s1 = rotateRight(schedule[i - 2], 17) ^ rotateRight(schedule[i - 2], 19) ^
                                 (schedule[i - 2] >> 10);
        schedule[i] = schedule[i - 16] + s0 + schedule[i - 7] + s1;
    }

    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    std::uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
    for (std::size_t i = 0; i < 64; ++i) {
        const std::uint32_t sum1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
        const std::uint32_t choice = (e & f) ^ (~e & g);
        const std::uint32_t temp1 = h + sum1 + choice + kRoundConstants[i] + schedule[i];
        const std::uint32_t sum0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t temp2 = sum0 + majority;
        h = g;
        g = f;
        f = e;
        e = d + temp1;
        d = c;
        c = b;
        b = a;
        a = temp1 + temp2;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
    state_[5] += f;
    state_[6] += g;
    state_[7] += h;
}

} // namespace qysw::qybv3
