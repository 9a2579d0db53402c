#pragma once

#include <QMetaType>

#include <cstdint>

namespace fwup {

// The result of one installation.
enum class UpdaterStatus : std::uint8_t {
    SUCCESS = 0,
    INCOMPLETE = 1, // continue the update once the system is found again
    FAILED = 2,
};

} // namespace fwup

Q_DECLARE_METATYPE(fwup::UpdaterStatus)
