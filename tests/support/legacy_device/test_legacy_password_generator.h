#pragma once

#include "core/global_registry.h"
#include "device/login/corble_password_generator.h"

namespace quu::test {

// TEST-ONLY password generator of the simulated legacy device: answers the
// application's and the bootloader's product type with their TEST-ONLY
// passwords, whatever the model variant (a legacy device has none), and
// nothing for other product types.
class TestLegacyPasswordGenerator : public fwup::CorblePasswordGenerator
{
public:
    std::vector<std::uint8_t> generate(const qysw::corble::ProductTypeId &productType,
                                       std::optional<std::uint8_t> modelVariant) override;
};

// Registers the generator alone for the life of the object; the registry is
// put back afterwards.
class LegacyPasswordsRegistered
{
public:
    LegacyPasswordsRegistered();

private:
    fwup::GlobalRegistrySnapshot<fwup::CorblePasswordGenerator> snapshot_;
};

} // namespace quu::test
