#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace fwup {

// The raw-data resources of the executable, numbered from 666: firmware packages
// embedded at build time as Qt resources "<prefix>/<number>" (":/rcdata/666",
// ":/rcdata/667", ...). Kept apart from ":/firmware", whose files are scanned as
// a folder.
class RawDataResources
{
public:
    static constexpr int kFirstNumber = 666;

    explicit RawDataResources(const QString &prefix = QStringLiteral(":/rcdata"));

    // The resource path of a number.
    QString path(int number) const;
    // Whether a resource of that number exists.
    bool find(int number) const;
    // The whole resource; no value when it is no file (a resource folder) or
    // cannot be opened or read.
    std::optional<QByteArray> load(int number) const;

private:
    QString prefix_;
};

} // namespace fwup
