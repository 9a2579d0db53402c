#pragma once

// The per-device index file "brund_index.json": a JSON array with one record
// per device this program ever identified on this computer, keyed by serial
// number. Also the plain JSON-array file reading and writing it rests on.

#include <QJsonArray>
#include <QString>

namespace fwup {

// Name of the index file in the data folder.
inline constexpr const char *kBrundIndexFileName = "brund_index.json";
// The user verification code every index record carries: a constant of the
// file's format.
inline constexpr const char *kIndexUserVerificationCode = "372958";

// Records one device: the record with this serial number gets the model name
// and code, in place; without one a record is appended. A file that is missing
// or holds no JSON array counts as empty. The file is replaced atomically; a
// failure to write it is logged as a warning and leaves the old file intact.
void updateIndexFile(const QString &path, const QString &serialNumber, const QString &userVerificationCode,
                     const QString &modelName);

// The "detectorType" of the first record with exactly this serial number;
// empty when there is none or the file cannot be read.
QString findDetectorTypeKeyForSerial(const QString &path, const QString &serialNumber);

// The array a JSON file holds; empty when the file is missing, unreadable or
// holds anything else.
QJsonArray readJsonArrayFile(const QString &path);

// Replaces the file with the array as indented JSON (four spaces, members in
// alphabetical order), atomically. False, with a warning, when it cannot be
// written; the old file then stays as it was.
bool writeJsonArrayFile(const QString &path, const QJsonArray &array);

} // namespace fwup
