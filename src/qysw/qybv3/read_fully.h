#pragma once

#include "qysw/qybv3/qyb_block.h"

namespace qysw::qybv3 {

// Every caller allows this many empty reads before giving up.
constexpr std::uint32_t kDefaultMaxZeroReads = 5;

// Tries to fill buffer with count bytes from source; stops early at the
// source's end or after maxZeroReads empty reads (counted over the whole
// call). Returns the number of bytes read.
std::uint32_t readFully(std::shared_ptr<QybBlock::DataSource> &source, std::uint8_t *buffer, std::uint32_t count,
                        std::uint32_t maxZeroReads);

} // namespace qysw::qybv3
