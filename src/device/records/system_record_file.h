#pragma once

// System record files: JSON arrays of systems, each with its system type key
// and its modules. Also the key texts of the system types. Nothing in this
// build writes record files; the functions are part of the library's offer.

#include "core/detector_type.h"
#include "core/system_identity.h"
#include "core/version.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace fwup {

// One module of a system as a record writer sees it; every field optional.
struct ModuleRecord
{
    std::optional<std::uint8_t> hardwareVersion;
    std::optional<Version> softwareVersion;
    std::optional<QString> serialNumber;
    std::optional<std::uint32_t> userVerificationCode;
    std::optional<QString> moduleName;
};

// The key text the record files use for a system type; empty for types
// without one (and for NONE, which is logged).
QString detectorTypeKey(DetectorType type);
// The key of a guessed system type (types 3 to 7); empty for every other type.
QString speculativeDetectorTypeKey(DetectorType type);
// The system type of a key text; NONE for keys it does not recognise.
DetectorType detectorTypeFromKey(const QString &key);
// Whether a key marks a guessed type: an empty key, or one containing "speculative".
bool isSpeculativeKey(const QString &key);

// A module object: absent fields are JSON null; the code is written in decimal.
QJsonObject moduleRecordToJson(const ModuleRecord &record);

// Records one system: replaces the first record whose first module has the
// first module's serial number (or else its user verification code), or
// appends. Nothing happens for an empty module list. False when the file
// cannot be written.
bool writeSystemRecord(const QString &path, const QString &detectorTypeKeyText, const QList<ModuleRecord> &modules);

// Records a two-module legacy system ("JQV 60"): the first module from the
// identity's component 0, the second from `secondModule`; both carry the
// identity's serial number, its variant as user verification code and its
// speculative flag. Replaces the record with the same serial number, or appends.
bool writeLegacySystemRecord(const QString &path, const LegacySystemIdentity &identity,
                             const QString &firstModuleName, const std::optional<WquComponentIdentity> &secondModule,
                             const QString &secondModuleName);

// A 16-bit value from its high and low byte, and back.
constexpr std::uint16_t composeU16(std::uint8_t high, std::uint8_t low)
{
    return static_cast<std::uint16_t>(high << 8 | low);
}
constexpr void splitU16(std::uint16_t value, std::uint8_t &high, std::uint8_t &low)
{
    high = static_cast<std::uint8_t>(value >> 8);
    low = static_cast<std::uint8_t>(value & 0xFF);
}

} // namespace fwup
