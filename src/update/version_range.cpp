/*
 * Scans rows in list order; the first range holding the version gives the format.
 */
#include "update/version_range.h"

namespace fwup {

int lookupSettingsRecordFormat(const SettingsRecordFormatTable &table, const Version &version)
{
    for (const auto &[range, format] : table) {
        if (range.contains(version))
            return format;
    }
    return 0;
}

} // namespace fwup
