#pragma once

#include <array>
#include <cstdint>

namespace qysw::qybv3 {

using Challenge = std::array<std::uint8_t, 32>;
using Response = std::array<std::uint8_t, 32>;

// Computes the 32-byte response to a block's 32-byte challenge.
class AuthResponseGenerator
{
public:
    virtual Response respond(const Challenge &challenge) const = 0;
    virtual ~AuthResponseGenerator() = default;
};

} // namespace qysw::qybv3
