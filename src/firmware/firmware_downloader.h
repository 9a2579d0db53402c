#pragma once

#include "core/version.h"

#include <QObject>
#include <QString>

namespace fwup {

// Downloads one firmware file, offered by a remote locator, into a file.
class FirmwareDownloader : public QObject
{
    Q_OBJECT

public:
    explicit FirmwareDownloader(QObject *parent = nullptr);
    ~FirmwareDownloader() override;

    // Versions of the offered firmware's components (component keys 1, 2 and 0).
    virtual Version detectorVersion() const = 0;
    virtual Version thirdComponentVersion() const = 0;
    virtual Version podVersion() const = 0;
    // The bytes the download is expected to carry.
    virtual int expectedDownloadSize() const = 0;

    // Starts writing the firmware to outputPath(); reports through
    // downloadProgress and, once, finished.
    virtual void startDownload() = 0;

    // The file the download is written to; set before startDownload.
    void setOutputPath(const QString &path) { outputPath_ = path; }
    const QString &outputPath() const { return outputPath_; }

signals:
    void downloadProgress(int percent);
    void finished(bool success);

private:
    QString outputPath_;
};

} // namespace fwup
