/*
 * Supplies the simulated legacy device's test passwords through the global password-generator
 * registry, and offers a scoped object that installs that generator alone.
 */
#include "support/legacy_device/test_legacy_password_generator.h"

#include "support/legacy_device/simulated_legacy_device.h"

namespace quu::test {

std::vector<std::uint8_t> TestLegacyPasswordGenerator::generate(const qysw::corble::ProductTypeId &productType,
                                                                std::optional<std::uint8_t>)
{
    // The model variant is ignored; the password depends only on the product type's numeric value.
    const QByteArray password = testLegacyPassword(static_cast<std::uint16_t>(productType));
    return std::vector<std::uint8_t>(password.begin(), password.end());
}

LegacyPasswordsRegistered::LegacyPasswordsRegistered()
{
    // snapshot_ is constructed before this body runs, so the registry is saved before it is
    // cleared; clearing leaves this test generator as the only one registered.
    fwup::globalRegistry<fwup::CorblePasswordGenerator>().clear();
    fwup::addToGlobalRegistry<fwup::CorblePasswordGenerator, TestLegacyPasswordGenerator>();
}

} // namespace quu::test
