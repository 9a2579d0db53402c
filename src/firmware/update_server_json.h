#pragma once

#include "core/version.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace fwup {

// Outcome of reading one member of an update-server reply.
enum class JsonFieldStatus { OK, MISSING, MALFORMED };

// The update server wraps its JSON in a callback call ("x({...})"): takes the
// bytes from the first "{" to the end (the whole body when there is none),
// decodes them as UTF-8 and drops the last character before parsing. On a parse
// error the document is empty and error holds the parser's text.
QJsonDocument unwrapUpdateServerReply(const QByteArray &body, QString *error);

// Readers of one member of a reply object. An absent member is MISSING, a null,
// array or object MALFORMED. On OK the value is stored in *value; otherwise
// *value is left alone.

// A boolean, number or text, converted the way QVariant converts it to bool.
JsonFieldStatus readJsonBool(const QJsonObject &object, const QString &name, bool *value);
// A boolean, number or text, converted the way QVariant converts it to int. A
// text must hold a decimal int (optional sign, white space around it); any
// other text, and a number outside the int range (or not finite), is MALFORMED.
JsonFieldStatus readJsonInt(const QJsonObject &object, const QString &name, int *value);
// A text, number or boolean, as text.
JsonFieldStatus readJsonText(const QJsonObject &object, const QString &name, QString *value);
// A text holding standard Base64; characters outside the alphabet are skipped.
JsonFieldStatus readJsonBase64(const QJsonObject &object, const QString &name, QByteArray *value);

// Logs a member of a reply that could not be read, at debug level: missingText
// and the name, or malformedText, the name and "malformed". True when it was
// read (status OK).
bool reportReplyMember(const char *missingText, const char *malformedText, const QString &name,
                       JsonFieldStatus status);
// The same in the words of the update query reply.
bool reportUpdateQueryMember(const QString &name, JsonFieldStatus status);

// A text holding "major.minor.patch", read by parseVersion. Used for the update
// query reply only: logs a missing or malformed member in that reply's words and
// answers whether the version was read.
bool readJsonVersion(const QJsonObject &object, const QString &name, Version *value);

} // namespace fwup
