/*
 * Keeps a JSON array of per-device records keyed by serial number. updateIndexFile reads the whole
 * array, edits or appends one record and writes it all back through the atomic writer, while
 * findDetectorTypeKeyForSerial only reads. Both rest on readJsonArrayFile and writeJsonArrayFile,
 * and a missing or non-array file counts as empty.
 */
#include "device/records/brund_index_file.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace fwup {

namespace {

const QString kSerialNumberKey = QStringLiteral("serialNumber");
const QString kDetectorTypeKey = QStringLiteral("detectorType");
const QString kUserVerificationCodeKey = QStringLiteral("userVerificationCode");

} // namespace

QJsonArray readJsonArrayFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Text that is not JSON, or not an array, gives a document whose array() is empty, so such a
    // file reads as no records.
    return QJsonDocument::fromJson(file.readAll()).array();
}

bool writeJsonArrayFile(const QString &path, const QJsonArray &array)
{
    // A crash while writing must not lose the records already there: the new
    // text goes to a temporary file that replaces the old one when complete.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        const QByteArray text = QJsonDocument(array).toJson(QJsonDocument::Indented);
        // Commit runs only after the whole text was written; a short write skips the commit and
        // falls through to cancelWriting, which discards the temporary file.
        if (file.write(text) == text.size() && file.commit())
            return true;
    }
    qWarning().noquote() << QStringLiteral("Could not write the JSON file %1: %2").arg(path, file.errorString());
    file.cancelWriting();
    return false;
}

void updateIndexFile(const QString &path, const QString &serialNumber, const QString &userVerificationCode,
                     const QString &modelName)
{
    QJsonArray records = readJsonArrayFile(path);
    bool found = false;
    for (qsizetype i = 0; i < records.size(); ++i) {
        QJsonObject record = records.at(i).toObject();
        // Compares JSON values, so a record whose serial is stored as a number, or is missing,
        // never matches; only the first match is updated.
        if (record.value(kSerialNumberKey) == QJsonValue(serialNumber)) {
            record.insert(kDetectorTypeKey, modelName);
            record.insert(kUserVerificationCodeKey, userVerificationCode);
            records.replace(i, record);
            found = true;
            break;
        }
    }
    if (!found) {
        records.append(QJsonObject{{kSerialNumberKey, serialNumber},
                                   {kDetectorTypeKey, modelName},
                                   {kUserVerificationCodeKey, userVerificationCode}});
    }
    writeJsonArrayFile(path, records);
}

QString findDetectorTypeKeyForSerial(const QString &path, const QString &serialNumber)
{
    if (!QFileInfo::exists(path)) {
        qDebug() << "File" << path << "does not exist";
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "No read access to file " << path;
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isArray())
        qDebug() << "Invalid record file format";
    const QJsonArray records = document.array();
    for (const QJsonValue &value : records) {
        if (!value.isObject())
            qDebug() << "Invalid record file format";
        // Non-object entries become empty objects and are passed over; the first record with this
        // serial wins.
        const QJsonObject record = value.toObject();
        if (record.value(kSerialNumberKey).toString() == serialNumber)
            return record.value(kDetectorTypeKey).toString();
    }
    return {};
}

} // namespace fwup
