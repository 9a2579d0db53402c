/*
 * Reads the Brund accessory's login password for model variant 1 or 2 from the program settings
 * and turns its hexadecimal text into bytes. Any other product type, any other variant, or an
 * unusable setting gives an empty password.
 */
#include "device/login/brund_corble_password_generator.h"

#include "core/program_settings.h"

#include <QByteArray>
#include <QDebug>
#include <QSettings>

#include <cctype>

namespace fwup {

namespace {

bool isHexText(const QByteArray &text)
{
    for (const char character : text) {
        // The cast to unsigned char keeps bytes above 127 from reaching isxdigit as negative
        // values, which it does not accept.
        if (!std::isxdigit(static_cast<unsigned char>(character)))
            return false;
    }
    return true;
}

} // namespace

QString BrundCorblePasswordGenerator::passwordSettingKey(std::uint8_t modelVariant)
{
    return QStringLiteral("device_login/brund_model_%1_password").arg(modelVariant);
}

std::vector<std::uint8_t> BrundCorblePasswordGenerator::generate(const qysw::corble::ProductTypeId &productType,
                                                                 std::optional<std::uint8_t> modelVariant)
{
    if (static_cast<std::uint16_t>(productType) != kProductType) {
        qDebug() << "No Password available!";
        return {};
    }
    // An absent variant is refused like an unknown one, so a caller without a variant never gets a
    // Brund password.
    if (!modelVariant || (*modelVariant != 1 && *modelVariant != 2)) {
        qDebug() << "No Password available for provided model!";
        return {};
    }

    const QString key = passwordSettingKey(*modelVariant);
    // Surrounding whitespace is dropped first; a character outside Latin-1 becomes '?' in toLatin1
    // and then fails the hex check.
    const QByteArray text = openProgramSettings()->value(key).toString().trimmed().toLatin1();
    // The length is checked before the digits, so an empty or missing setting counts as a wrong
    // length even though isHexText accepts empty text. Exactly 32 hex digits pass.
    if (text.size() != 2 * kPasswordBytes || !isHexText(text)) {
        // Only the model number, the key and whether the value was empty or malformed are logged;
        // the text itself is never printed.
        qWarning().noquote() << QStringLiteral("No usable device password for Brund model %1: the setting %2 is %3 "
                                               "(expected %4 hexadecimal digits)")
                                    .arg(*modelVariant)
                                    .arg(key, text.isEmpty() ? QStringLiteral("missing") : QStringLiteral("malformed"))
                                    .arg(2 * kPasswordBytes);
        return {};
    }
    // 32 validated hex digits always decode to exactly 16 bytes.
    const QByteArray bytes = QByteArray::fromHex(text);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

} // namespace fwup
