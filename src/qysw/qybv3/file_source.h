#pragma once

#include <cstdint>

namespace qysw::qybv3 {

// Random-access storage of one package; sizes and positions are signed
// 32-bit because the format keeps files below 2 GiB.
class FileSource
{
public:
    virtual ~FileSource() = default;

    virtual std::int32_t size() = 0;
    // Moves the position forward by count; throws std::runtime_error on failure.
    virtual void skip(std::int32_t count) = 0;
    // Moves to an absolute position; throws std::runtime_error on failure.
    virtual void seek(std::int32_t position) = 0;
    virtual std::int32_t position() = 0;
    // Reads up to count bytes at the position; returns how many were read
    // (0 at the end). Throws std::runtime_error when the storage fails.
    virtual std::int32_t read(std::uint8_t *buffer, std::int32_t count) = 0;

protected:
    // A measured file size as size() reports it. A larger file cannot be a
    // package, and cut to 32 bits its size could pass for a small one: throws
    // std::out_of_range "File too large to be a QYB package".
    static std::int32_t formatSize(std::int64_t bytes);
};

} // namespace qysw::qybv3
