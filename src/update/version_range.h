#pragma once

#include "core/version.h"

#include <QList>

#include <utility>

namespace fwup {

// A range of firmware versions, both bounds included.
struct VersionRange
{
    Version min;
    Version max;

    constexpr bool contains(const Version &version) const { return !(version < min) && !(version > max); }
};

// Rows of (firmware versions, format number of the user-settings record that
// firmware keeps), looked up in list order.
using SettingsRecordFormatTable = QList<std::pair<VersionRange, int>>;

// The format number of the first row whose range holds `version`; 0 when no
// row does (also for an empty table).
int lookupSettingsRecordFormat(const SettingsRecordFormatTable &table, const Version &version);

} // namespace fwup
