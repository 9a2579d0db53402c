#pragma once

#include <cstdint>

namespace qysw::quenlar {

// 16-bit identifier of a file on the device, the first body field of a file put.
using FileId = std::uint16_t;

} // namespace qysw::quenlar
