#pragma once

#include "qysw/qybv3/file_source.h"

#include <fstream>

namespace qysw::qybv3 {

// Package storage over a std::ifstream; the stream is expected to throw on
// failure (QybFile::open(std::string) sets it so).
class StdIfstreamSource : public FileSource
{
public:
    explicit StdIfstreamSource(std::ifstream &&stream);

    std::int32_t size() override;
    void skip(std::int32_t count) override;
    void seek(std::int32_t position) override;
    std::int32_t position() override;
    std::int32_t read(std::uint8_t *buffer, std::int32_t count) override;

private:
    std::ifstream stream_;
    std::int32_t size_ = -1;
};

} // namespace qysw::qybv3
