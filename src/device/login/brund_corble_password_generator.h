#pragma once

#include "device/login/corble_password_generator.h"

#include <QString>

namespace fwup {

// The login passwords of the Brund accessory (product type 162), one per model
// variant (1 = QY21, 2 = QY26). Each is 16 bytes read at run time from the
// settings as 32 hexadecimal digits; the program holds no password itself.
class BrundCorblePasswordGenerator : public CorblePasswordGenerator
{
public:
    static constexpr std::uint16_t kProductType = 162;
    static constexpr int kPasswordBytes = 16;

    // The settings key holding the password of `modelVariant`, e.g.
    // "device_login/brund_model_2_password".
    static QString passwordSettingKey(std::uint8_t modelVariant);

    // Empty for another product type or variant. A missing or malformed setting
    // also gives an empty password (the login then fails cleanly) and logs one
    // warning that names the model and the setting, never a value.
    std::vector<std::uint8_t> generate(const qysw::corble::ProductTypeId &productType,
                                       std::optional<std::uint8_t> modelVariant) override;
};

} // namespace fwup
