/*
 * Looks up a device login password by asking each registered generator in turn and keeping the
 * first non-empty answer.
 */
#include "device/login/corble_password_generator.h"

#include "core/global_registry.h"

namespace fwup {

CorblePasswordGenerator::~CorblePasswordGenerator() = default;

bool getDevicePassword(const qysw::corble::ProductTypeId &productType, std::vector<std::uint8_t> &out,
                       std::optional<std::uint8_t> modelVariant)
{
    out.clear();
    // A copy: the list may change while a generator works.
    const auto generators = globalRegistry<CorblePasswordGenerator>();
    for (const auto &generator : generators) {
        if (!generator)
            continue;
        // Each answer replaces what is in out, so an empty answer leaves out empty for the next
        // generator.
        out = generator->generate(productType, modelVariant);
        if (!out.empty())
            return true;
    }
    return false;
}

} // namespace fwup
