/*
 * Reads the update service's replies. unwrapUpdateServerReply turns a reply body into a JSON
 * document. The readJson functions each take one member out of an object, return whether it was
 * OK, missing or malformed, and write the output only when it is OK. The report functions turn
 * such a status into a debug line and a bool, so callers can read every member, log each problem
 * and combine the results. readJsonVersion reads and reports in one step.
 */
#include "firmware/update_server_json.h"

#include <QDebug>
#include <QJsonParseError>
#include <QJsonValue>
#include <QVariant>

#include <cmath>
#include <limits>

namespace fwup {

namespace {

// The value of a member whose JSON type is a boolean, a number or a text; the
// status says whether there is one.
JsonFieldStatus scalarMember(const QJsonObject &object, const QString &name, QJsonValue *value)
{
    const auto found = object.constFind(name);
    if (found == object.constEnd())
        return JsonFieldStatus::MISSING;
    const QJsonValue member = found.value();
    // Arrays, objects and null are malformed; every JSON number is held as a double.
    if (!member.isBool() && !member.isDouble() && !member.isString())
        return JsonFieldStatus::MALFORMED;
    *value = member;
    return JsonFieldStatus::OK;
}

// A boolean, number or text member converted by QVariant's conversion.
template <typename Value, typename Conversion>
JsonFieldStatus readScalar(const QJsonObject &object, const QString &name, Value *value, Conversion conversion)
{
    QJsonValue member;
    const JsonFieldStatus status = scalarMember(object, name, &member);
    if (status == JsonFieldStatus::OK)
        *value = (member.toVariant().*conversion)();
    return status;
}

// The value of a member whose JSON type is a text.
JsonFieldStatus textMember(const QJsonObject &object, const QString &name, QString *value)
{
    const auto found = object.constFind(name);
    if (found == object.constEnd())
        return JsonFieldStatus::MISSING;
    // Unlike scalarMember, this treats a number or a boolean as malformed.
    if (!found.value().isString())
        return JsonFieldStatus::MALFORMED;
    *value = found.value().toString();
    return JsonFieldStatus::OK;
}

} // namespace

QJsonDocument unwrapUpdateServerReply(const QByteArray &body, QString *error)
{
    // Everything before the first brace is dropped; when there is no brace, the whole body is
    // kept.
    const qsizetype start = body.indexOf('{');
    QString text = QString::fromUtf8(start < 0 ? body : body.mid(start));
    // The last character is always dropped: 'cb({"update":true})' becomes '{"update":true}'.
    text.chop(1);
    QJsonParseError parseError;
    QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    // error may be null; an empty text means the parse succeeded.
    if (error)
        *error = parseError.error == QJsonParseError::NoError ? QString() : parseError.errorString();
    return document;
}

JsonFieldStatus readJsonBool(const QJsonObject &object, const QString &name, bool *value)
{
    return readScalar(object, name, value, &QVariant::toBool);
}

JsonFieldStatus readJsonInt(const QJsonObject &object, const QString &name, int *value)
{
    QJsonValue member;
    const JsonFieldStatus status = scalarMember(object, name, &member);
    if (status != JsonFieldStatus::OK)
        return status;
    if (member.isDouble()) {
        // Converting a double beyond the int range is undefined; the server's
        // number is outside input.
        const double number = member.toDouble();
        // For example, 3e9 is above 2147483647 and is rejected here.
        if (!std::isfinite(number) || number < std::numeric_limits<int>::min() ||
            number > std::numeric_limits<int>::max())
            return JsonFieldStatus::MALFORMED;
    }
    if (member.isString()) {
        // QVariant's conversion reads a text as a 64-bit number and cuts it to
        // int, so "4294967297" would pass as 1.
        bool isInt = false;
        // Base 10 only, so "0x10" is malformed, as is any text beyond the int range.
        const int number = member.toString().toInt(&isInt, 10);
        if (!isInt)
            return JsonFieldStatus::MALFORMED;
        *value = number;
        return JsonFieldStatus::OK;
    }
    *value = member.toVariant().toInt();
    return JsonFieldStatus::OK;
}

JsonFieldStatus readJsonText(const QJsonObject &object, const QString &name, QString *value)
{
    return readScalar(object, name, value, &QVariant::toString);
}

JsonFieldStatus readJsonBase64(const QJsonObject &object, const QString &name, QByteArray *value)
{
    QString text;
    const JsonFieldStatus status = textMember(object, name, &text);
    if (status == JsonFieldStatus::OK)
        *value = QByteArray::fromBase64(text.toUtf8(), QByteArray::Base64Encoding);
    return status;
}

bool reportReplyMember(const char *missingText, const char *malformedText, const QString &name,
                       JsonFieldStatus status)
{
    // An OK status logs nothing.
    if (status == JsonFieldStatus::MISSING)
        qDebug() << missingText << name;
    else if (status == JsonFieldStatus::MALFORMED)
        qDebug() << malformedText << name << "malformed";
    return status == JsonFieldStatus::OK;
}

bool reportUpdateQueryMember(const QString &name, JsonFieldStatus status)
{
    return reportReplyMember("Update query response does not contain", "Update query response's", name, status);
}

bool readJsonVersion(const QJsonObject &object, const QString &name, Version *value)
{
    QString text;
    const JsonFieldStatus status = textMember(object, name, &text);
    // A text that parseVersion cannot read still counts as OK; only a missing member or one that
    // is not text fails.
    if (status == JsonFieldStatus::OK)
        *value = parseVersion(text);
    // Uses the update-query wording, so version problems are logged like the query's other
    // members.
    return reportUpdateQueryMember(name, status);
}

} // namespace fwup
