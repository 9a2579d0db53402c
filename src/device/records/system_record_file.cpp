/*
 * Maps system types to the key texts stored in record files and back, and writes system records
 * into JSON array files. Each writer builds one record object; replaceOrAppend then reads the
 * whole file, puts the record at the first entry its match function accepts or appends it, and
 * writes everything back atomically. Entries are matched on their first module's serialNumber or
 * userVerificationCode. The forward table is indexed by type number, while the reverse list is
 * searched in order and is not a full inverse of it.
 */
#include "device/records/system_record_file.h"

#include "device/records/brund_index_file.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonValue>

#include <array>

namespace fwup {

namespace {

// Key texts by system type 0 to 25; null where a type has none.
constexpr std::array<const char *, kLastDetectorType + 1> kKeys = {
    nullptr,      "bwq33",       "bwq33b",    "kelvarin31",       "kelvarin41", "kelvarin51", "vorante12",
    "vorante16",  nullptr,       nullptr,     "pewtershire1000",  "jqz70",      "JQV 60",     "plx4",
    "plx4",       "plx4",        "vorante1418_brimmet", "vorante14", "vorante18", nullptr,  nullptr,
    "k-bolda_pro_brimmet", "k-bolda_pro", "tf9", "tf9",           "homb",
};

// Key of the legacy two-module record; the same text appears in kKeys and maps back to POK in
// kKnownKeys.
const char *const kLegacyKey = "JQV 60";

// One entry of the reverse lookup; several keys may share a type, such as a plain key and its
// speculative one.
struct KeyToType
{
    const char *key;
    DetectorType type;
};

// Recognised keys, in the order they are compared.
constexpr KeyToType kKnownKeys[] = {
    {"bwq33", BWQ33},
    {"bwq33b", BWQ33B},
    {"jqz70", JQZ70},
    {"vorante12", VORANTE12},
    {"speculativeVorante12", VORANTE12},
    {"vorante16", VORANTE16},
    {"speculativeVorante16", VORANTE16},
    {"JQV 60", POK},
    {"vorante14", KESTRAND2_MODEL_1},
    {"vorante18", KESTRAND2_MODEL_2},
    {"tf9", SALVINE},
    {"pewtershire1000", DUSKMERE_SAVER},
    {"k-bolda_pro", WRENDOVAL_MODEL_1},
};

// Null rather than an absent member, so every module object carries all five keys.
QJsonValue optionalText(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// A record that is not an object, has no modules or has an empty list gives Undefined, which
// equals no stored string, so such entries never match.
QJsonValue firstModuleValue(const QJsonValue &record, const QString &member)
{
    const QJsonArray modules = record.toObject().value(QStringLiteral("modules")).toArray();
    return modules.isEmpty() ? QJsonValue(QJsonValue::Undefined) : modules.first().toObject().value(member);
}

// Replaces the first record `matches` accepts, or appends, and writes the file.
template <class Match>
bool replaceOrAppend(const QString &path, const QJsonObject &record, Match matches)
{
    QJsonArray records = readJsonArrayFile(path);
    bool replaced = false;
    // The loop stops at the first accepted entry; later entries that would also match stay
    // untouched.
    for (qsizetype i = 0; i < records.size() && !replaced; ++i) {
        if (matches(records.at(i))) {
            records.replace(i, record);
            replaced = true;
        }
    }
    if (!replaced)
        records.append(record);
    return writeJsonArrayFile(path, records);
}

} // namespace

QString detectorTypeKey(DetectorType type)
{
    if (type == NONE) {
        qDebug() << "Detector type NONE selected";
        return {};
    }
    // Bounds the index into kKeys; types without a text hold nullptr there.
    if (type > kLastDetectorType || !kKeys[type])
        return {};
    return QString::fromLatin1(kKeys[type]);
}

QString speculativeDetectorTypeKey(DetectorType type)
{
    switch (type) {
    case SERLIN_MODEL_1:
        return QStringLiteral("speculativeKelvarin31");
    case SERLIN_MODEL_2:
        return QStringLiteral("speculativeKelvarin41");
    case SERLIN_MODEL_3:
        return QStringLiteral("speculativeKelvarin51");
    case VORANTE12:
        return QStringLiteral("speculativeVorante12");
    case VORANTE16:
        return QStringLiteral("speculativeVorante16");
    default:
        qDebug() << "Detector type NONE selected";
        return {};
    }
}

DetectorType detectorTypeFromKey(const QString &key)
{
    for (const KeyToType &known : kKnownKeys) {
        // Exact, case-sensitive comparison; the first table entry that matches decides.
        if (key == QLatin1String(known.key))
            return known.type;
    }
    return NONE;
}

bool isSpeculativeKey(const QString &key)
{
    // An empty key counts as a guess, so a record without a type key reads as speculative.
    return key.isEmpty() || key.contains(QLatin1String("speculative"));
}

QJsonObject moduleRecordToJson(const ModuleRecord &record)
{
    // The code becomes decimal text, for example 372958 becomes "372958", the same form
    // writeSystemRecord compares against.
    const auto code = record.userVerificationCode
                          ? std::optional<QString>(QString::number(*record.userVerificationCode))
                          : std::nullopt;
    const auto version =
        record.softwareVersion ? std::optional<QString>(versionToString(*record.softwareVersion)) : std::nullopt;
    // hardwareVersion goes in as a JSON number; the other four fields are text or null.
    return QJsonObject{
        {QStringLiteral("moduleName"), optionalText(record.moduleName)},
        {QStringLiteral("userVerificationCode"), optionalText(code)},
        {QStringLiteral("hardwareVersion"),
         record.hardwareVersion ? QJsonValue(int{*record.hardwareVersion}) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("softwareVersion"), optionalText(version)},
        {QStringLiteral("serialNumber"), optionalText(record.serialNumber)},
    };
}

bool writeSystemRecord(const QString &path, const QString &detectorTypeKeyText, const QList<ModuleRecord> &modules)
{
    // An empty list writes nothing and still reports success, since there is no first module to
    // match on.
    if (modules.isEmpty())
        return true;
    QJsonArray moduleObjects;
    for (const ModuleRecord &module : modules)
        moduleObjects.append(moduleRecordToJson(module));
    const QJsonObject record{{QStringLiteral("detectorType"), detectorTypeKeyText},
                             {QStringLiteral("modules"), moduleObjects}};

    const ModuleRecord &first = modules.first();
    // The serial number is tried first; the code is compared only when the serial is absent or
    // differs, so a first module with a new serial but the same code still replaces the old
    // record.
    return replaceOrAppend(path, record, [&first](const QJsonValue &existing) {
        if (first.serialNumber
            && firstModuleValue(existing, QStringLiteral("serialNumber")) == QJsonValue(*first.serialNumber))
            return true;
        return first.userVerificationCode
               && firstModuleValue(existing, QStringLiteral("userVerificationCode"))
                      == QJsonValue(QString::number(*first.userVerificationCode));
    });
}

bool writeLegacySystemRecord(const QString &path, const LegacySystemIdentity &identity,
                             const QString &firstModuleName, const std::optional<WquComponentIdentity> &secondModule,
                             const QString &secondModuleName)
{
    const auto moduleObject = [&identity](const QString &name, const std::optional<WquComponentIdentity> &module) {
        // A missing module or version gives a default Version and hardware version 0 rather than
        // null.
        const Version version = module && module->softwareVersion ? *module->softwareVersion : Version();
        return QJsonObject{
            {QStringLiteral("moduleName"), name},
            {QStringLiteral("hardwareVersion"), module ? int{module->hardwareRevision} : 0},
            {QStringLiteral("softwareVersion"), versionToString(version)},
            {QStringLiteral("serialNumber"), identity.serialNumber()},
            {QStringLiteral("userVerificationCode"), QString::number(identity.variant())},
            {QStringLiteral("isSpeculative"), identity.isSpeculative()},
        };
    };
    const QJsonObject record{
        {QStringLiteral("detectorType"), QString::fromLatin1(kLegacyKey)},
        {QStringLiteral("modules"),
         QJsonArray{moduleObject(firstModuleName, identity.component(0)),
                    moduleObject(secondModuleName, secondModule)}},
    };
    // Legacy records are matched by serial number alone, the value both module objects carry.
    const QJsonValue serial(identity.serialNumber());
    return replaceOrAppend(path, record, [&serial](const QJsonValue &existing) {
        return firstModuleValue(existing, QStringLiteral("serialNumber")) == serial;
    });
}

} // namespace fwup
