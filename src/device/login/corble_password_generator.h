#pragma once

#include "core/product_type.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace fwup {

// Supplies the device login password for a product type and model variant.
// Generators are registered in the global registry and live for the process.
class CorblePasswordGenerator
{
public:
    virtual ~CorblePasswordGenerator();
    // The password, or an empty vector when this generator has none for the
    // product type and variant.
    virtual std::vector<std::uint8_t> generate(const qysw::corble::ProductTypeId &productType,
                                               std::optional<std::uint8_t> modelVariant) = 0;
};

// Asks every registered password generator in registry order and stores each
// answer in `out`; true at the first non-empty answer. False, with `out`
// empty, when no generator has a password (also with none registered).
bool getDevicePassword(const qysw::corble::ProductTypeId &productType, std::vector<std::uint8_t> &out,
                       std::optional<std::uint8_t> modelVariant);

} // namespace fwup
