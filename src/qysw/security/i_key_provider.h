#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qysw::security {

// Source of KeySize-byte keys by key id.
template <std::size_t KeySize, typename KeyId>
class IKeyProvider
{
public:
    using Key = std::array<std::uint8_t, KeySize>;

    // The result of the provider's last validation.
    virtual bool isValid() = 0;
    // The key of id; all zero when the provider is not valid or the id unknown.
    virtual Key getKey(KeyId id) = 0;

protected:
    ~IKeyProvider() = default;
};

} // namespace qysw::security
