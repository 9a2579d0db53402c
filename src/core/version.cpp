/*
 * Converts versions between text and Version and orders component maps. parseVersion accepts
 * exactly three decimal numbers of at most 255 each, with an optional suffix after a single dash,
 * and returns 0.0.0 whenever it rejects the text. compareComponentVersions walks keys 0 to 13 in
 * order and stops at the first difference.
 */
#include "core/version.h"

#include <QDebug>
#include <QRegularExpression>

namespace fwup {
namespace {

constexpr int kMaxVersionNumber = 255;

} // namespace

Version parseVersion(const QString &text)
{
    if (text.isEmpty())
        return {};

    static const QRegularExpression suffixSeparator(QStringLiteral("\\-"));
    // "1.2.3-rc" splits into two parts and keeps 1.2.3; "1.2.3-a-b" gives three parts and so
    // 0.0.0.
    const QStringList parts = text.split(suffixSeparator);
    if (parts.size() > 2)
        return {};

    // The dots of the shape test match any character; the split below insists
    // on real dots.
    static const QRegularExpression shape(QStringLiteral("^(\\d+).(\\d+).(\\d+)$"));
    const QString &numbers = parts.first();
    if (!shape.match(numbers).hasMatch())
        return {};

    static const QRegularExpression dot(QStringLiteral("\\."));
    // For example, "1x2x3" passes the shape test but splits into one piece here.
    const QStringList pieces = numbers.split(dot);
    if (pieces.size() != 3)
        return {};

    int values[3] = {};
    for (int i = 0; i < 3; ++i) {
        // A number that does not fit an int reads as 0.
        values[i] = pieces[i].toInt(nullptr, 10);
        // "1.256.0" stops here and yields 0.0.0.
        if (values[i] > kMaxVersionNumber) {
            qDebug() << "Version out of range";
            return {};
        }
    }
    return Version(static_cast<std::uint8_t>(values[0]), static_cast<std::uint8_t>(values[1]),
                   static_cast<std::uint8_t>(values[2]));
}

QString versionToString(const Version &version)
{
    return QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.patch);
}

int compareComponentVersions(const ComponentVersions &a, const ComponentVersions &b)
{
    for (int key = ComponentKey::kLowest; key <= ComponentKey::kHighest; ++key) {
        const auto inA = a.constFind(key);
        const auto inB = b.constFind(key);
        const bool hasA = inA != a.constEnd();
        const bool hasB = inB != b.constEnd();
        // With a = {0: 1.0.0, 1: 2.0.0} and b = {0: 1.0.0}, key 0 ties and key 1 exists only in a,
        // so the result is 1.
        if (hasA != hasB)
            return hasA ? 1 : -1;
        if (!hasA)
            continue;
        if (*inA < *inB)
            return -1;
        if (*inB < *inA)
            return 1;
    }
    return 0;
}

} // namespace fwup
