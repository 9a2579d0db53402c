#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>

#include <cstdint>

namespace fwup {

// A software version of three unsigned bytes. 0.0.0 stands for "no version".
struct Version
{
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint8_t patch = 0;

    constexpr Version() = default;
    constexpr Version(std::uint8_t majorNumber, std::uint8_t minorNumber, std::uint8_t patchNumber)
        : major(majorNumber), minor(minorNumber), patch(patchNumber)
    {
    }

    // True for 0.0.0, the version that stands for none.
    constexpr bool isNone() const { return major == 0 && minor == 0 && patch == 0; }
};

constexpr bool operator==(const Version &a, const Version &b)
{
    return a.major == b.major && a.minor == b.minor && a.patch == b.patch;
}
constexpr bool operator!=(const Version &a, const Version &b) { return !(a == b); }
// Ordered by major, then minor, then patch.
constexpr bool operator<(const Version &a, const Version &b)
{
    if (a.major != b.major)
        return a.major < b.major;
    if (a.minor != b.minor)
        return a.minor < b.minor;
    return a.patch < b.patch;
}
constexpr bool operator>(const Version &a, const Version &b) { return b < a; }
constexpr bool operator<=(const Version &a, const Version &b) { return !(b < a); }
constexpr bool operator>=(const Version &a, const Version &b) { return !(a < b); }

// Versions of the software components of one system, by component key, iterated
// in key order.
using ComponentVersions = QMap<int, Version>;

// Component keys with a meaning in this program; keys run from 0 to 13.
namespace ComponentKey {
constexpr int kLowest = 0;
constexpr int kHighest = 13;
// The two components a legacy detector updater chooses between.
constexpr int kLegacyFirst = 0;
constexpr int kLegacySecond = 1;
// A detector's control-pod software.
constexpr int kControlPod = 8;
// The accessory's application software.
constexpr int kAccessoryApplication = 10;
} // namespace ComponentKey

// Reads "major.minor.patch" (decimal, each 0 to 255; a suffix after one "-" is
// ignored). Never fails: any text it does not accept gives 0.0.0.
Version parseVersion(const QString &text);

// "major.minor.patch" in decimal without leading zeros.
QString versionToString(const Version &version);

// 1 when a is newer, -1 when b is newer, 0 when they count as equal. Keys 0 to 13
// are visited in ascending order: the first key present on one side only makes
// that side newer; the first key present on both sides with different versions
// decides by the versions. Other keys never count.
int compareComponentVersions(const ComponentVersions &a, const ComponentVersions &b);

} // namespace fwup

Q_DECLARE_METATYPE(fwup::Version)
