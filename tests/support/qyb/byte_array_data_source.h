#pragma once

#include "qysw/qybv3/qyb_block.h"

#include <QByteArray>

namespace quu::test::qyb {

// A data source over bytes in memory, for encrypting sources and writers in
// tests. stallReads makes read return 0 that many times (without reaching its
// end) before each delivery, to drive the zero-read paths.
class ByteArrayDataSource : public qysw::qybv3::QybBlock::DataSource
{
public:
    explicit ByteArrayDataSource(QByteArray bytes, int stallReads = 0);

    void open() override;
    void reset() override;
    std::uint32_t read(std::uint8_t *buffer, std::uint32_t count) override;
    std::int32_t preferredReadSize() override { return 0; }
    bool atEnd() override;

    int openCount() const { return openCount_; }
    // Changes the bytes delivered from the next open on.
    void setBytes(QByteArray bytes) { bytes_ = std::move(bytes); }

private:
    QByteArray bytes_;
    int stallReads_;
    int stallsLeft_ = 0;
    int position_ = 0;
    int openCount_ = 0;
};

} // namespace quu::test::qyb
