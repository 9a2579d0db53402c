/*
 * Maps resource numbers to paths below a prefix, then checks whether those resources exist and
 * reads them. With the default prefix, number 667 gives ":/rcdata/667".
 */
#include "startup/raw_data_resources.h"

#include <QFile>
#include <QFileInfo>

namespace fwup {

RawDataResources::RawDataResources(const QString &prefix) : prefix_(prefix) {}

QString RawDataResources::path(int number) const
{
    return prefix_ + QLatin1Char('/') + QString::number(number);
}

bool RawDataResources::find(int number) const
{
    return QFileInfo::exists(path(number));
}

std::optional<QByteArray> RawDataResources::load(int number) const
{
    // A resource folder opens like an empty file; it holds no package.
    if (!QFileInfo(path(number)).isFile())
        return std::nullopt;
    QFile resource(path(number));
    if (!resource.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray content = resource.readAll();
    // A read error, or a byte count that differs from the reported size, both count as failure, so
    // partial content is never returned.
    if (resource.error() != QFileDevice::NoError || content.size() != resource.size())
        return std::nullopt;
    return content;
}

} // namespace fwup
