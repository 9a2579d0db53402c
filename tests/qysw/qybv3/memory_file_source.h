#pragma once

#include "qysw/qybv3/file_source.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

// Package storage in memory with switches for the storage faults a real file
// rarely shows: a size larger than the data, a position that lies, reads
// that stop early.
class MemoryFileSource : public qysw::qybv3::FileSource
{
    QByteArray data_;
    std::int32_t position_ = 0;

public:
    explicit MemoryFileSource(QByteArray data) : data_(std::move(data)), reportedSize_(int(data_.size())) {}

    std::int32_t reportedSize_;
    std::int32_t positionError_ = 0;    // added to every reported position
    std::int32_t readsEndAt_ = -1;      // reads deliver nothing at or past this offset

    std::int32_t size() override { return reportedSize_; }
    void skip(std::int32_t count) override { position_ += count; }
    void seek(std::int32_t position) override { position_ = position; }
    std::int32_t position() override { return position_ + positionError_; }
    std::int32_t read(std::uint8_t *buffer, std::int32_t count) override
    {
        std::int32_t end = int(data_.size());
        if (readsEndAt_ >= 0)
            end = std::min(end, readsEndAt_);
        const std::int32_t take = std::max(0, std::min(count, end - position_));
        if (take > 0)
            std::memcpy(buffer, data_.constData() + position_, std::size_t(take));
        position_ += take;
        return take;
    }
};
