#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qysw {

// Byte order policy of EndianExtractor: multi-byte fields most significant byte first.
struct BigEndianExtract
{
    template <class T>
    static T decode(const unsigned char *bytes)
    {
        T value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value = static_cast<T>((value << 8) | bytes[i]);
        return value;
    }
};

// Error policy of EndianExtractor: a failed read only sets the error flag.
struct NoopOnError
{
    static void onError() {}
};

// Bounded reader of big-endian fields over a byte range it does not own. The
// first read that runs short sets a sticky error flag; from then on every read
// is a no-op that leaves its destination untouched, so a caller chains its
// reads and tests error() once at the end.
template <class Iterator = const unsigned char *, class ExtractPolicy = BigEndianExtract,
          class ErrorPolicy = NoopOnError>
class EndianExtractor
{
public:
    EndianExtractor(Iterator begin, std::uint32_t count)
        : cursor_(begin)
        , length_(count)
        , remaining_(count)
    {
    }

    EndianExtractor &extractU8(std::uint8_t &out) { return extractInteger(out); }
    EndianExtractor &extractU16(std::uint16_t &out) { return extractInteger(out); }
    EndianExtractor &extractU32(std::uint32_t &out) { return extractInteger(out); }

    // Copies exactly `count` raw bytes to `out`, or nothing when fewer remain.
    EndianExtractor &extractBytes(unsigned char *out, std::uint32_t count)
    {
        if (!take(count))
            return *this;
        if (count > 0)
            std::memcpy(out, &*cursor_, count);
        cursor_ += count;
        remaining_ -= count;
        return *this;
    }

    template <std::size_t N>
    EndianExtractor &extractBytes(std::array<std::uint8_t, N> &out)
    {
        return extractBytes(out.data(), static_cast<std::uint32_t>(N));
    }

    bool error() const { return error_; }
    std::uint32_t length() const { return length_; }
    std::uint32_t remaining() const { return remaining_; }
    Iterator cursor() const { return cursor_; }

private:
    template <class T>
    EndianExtractor &extractInteger(T &out)
    {
        if (!take(sizeof(T)))
            return *this;
        out = ExtractPolicy::template decode<T>(&*cursor_);
        cursor_ += sizeof(T);
        remaining_ -= static_cast<std::uint32_t>(sizeof(T));
        return *this;
    }

    // True when `count` bytes may be read; otherwise sets the sticky flag.
    bool take(std::size_t count)
    {
        if (error_ || remaining_ < count) {
            if (!error_)
                ErrorPolicy::onError();
            error_ = true;
            return false;
        }
        return true;
    }

    Iterator cursor_;
    std::uint32_t length_;
    std::uint32_t remaining_;
    bool error_ = false;
};

extern template class EndianExtractor<const unsigned char *, BigEndianExtract, NoopOnError>;

// Bounded writer of big-endian fields that appends to a byte vector it does
// not own. A write that does not fit the remaining budget sets a sticky error
// flag and appends nothing; every later write is then a no-op.
class EndianInserter
{
public:
    // Budget every message serialiser uses: in practice it never runs out.
    static constexpr std::uint32_t kDefaultBudgetBytes = 0x7FFFFFFFu;

    explicit EndianInserter(std::vector<unsigned char> &output, std::uint32_t budget = kDefaultBudgetBytes)
        : output_(&output)
        , budget_(budget)
        , remaining_(budget)
    {
    }

    EndianInserter &insertU8(std::uint8_t value);
    EndianInserter &insertU16(std::uint16_t value);
    EndianInserter &insertU32(std::uint32_t value);

    // Appends `count` bytes from `data` and advances `data` past them; on
    // failure appends nothing and leaves `data` as it was.
    EndianInserter &insertBytes(const unsigned char *&data, std::uint32_t count);

    bool error() const { return error_; }
    std::uint32_t budget() const { return budget_; }
    std::uint32_t remaining() const { return remaining_; }

private:
    bool take(std::uint32_t count);

    std::vector<unsigned char> *output_;
    std::uint32_t budget_;
    std::uint32_t remaining_;
    bool error_ = false;
};

} // namespace qysw
