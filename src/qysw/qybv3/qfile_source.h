#pragma once

#include "qysw/qybv3/file_source.h"

#include <QFile>

namespace qysw::qybv3 {

// Package storage over a QFile.
class QFileSource : public FileSource
{
public:
    explicit QFileSource(const QString &path);

    // Opens the file for reading; false when it cannot be opened.
    bool open();
    bool exists() const;

    std::int32_t size() override;
    void skip(std::int32_t count) override;
    void seek(std::int32_t position) override;
    std::int32_t position() override;
    std::int32_t read(std::uint8_t *buffer, std::int32_t count) override;

private:
    QFile file_;
};

} // namespace qysw::qybv3
