// System record files and the key texts of the system types.

#include "device/records/brund_index_file.h"
#include "device/records/system_record_file.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SystemTypeKeys, KeysOfEveryKindOfType)
{
    // Four types of different kinds each map to a fixed key text.
    EXPECT_EQ(fwup::detectorTypeKey(fwup::SERLIN_MODEL_1), QStringLiteral("kelvarin31"));
    EXPECT_EQ(fwup::detectorTypeKey(fwup::POK), QStringLiteral("JQV 60"));
    EXPECT_EQ(fwup::detectorTypeKey(fwup::VESK_UIM_NO_APP), QStringLiteral("plx4"));
    EXPECT_EQ(fwup::detectorTypeKey(fwup::HOMB), QStringLiteral("homb"));
    // These types have no key and give an empty string. Streaming the type after the check prints
    // which value failed.
    for (const fwup::DetectorType none : {fwup::NONE, fwup::BRUND_MODEL_1, fwup::BRUND_MODEL_2, fwup::BOLTEN_BRIMMET,
                                          fwup::BOLTEN_MODEL_1, static_cast<fwup::DetectorType>(26)})
        EXPECT_EQ(fwup::detectorTypeKey(none), QString()) << none;

    // A speculative key is "speculative" followed by the type's name with a capital first letter;
    // a type without a speculative form gives an empty string.
    EXPECT_EQ(fwup::speculativeDetectorTypeKey(fwup::SERLIN_MODEL_3), QStringLiteral("speculativeKelvarin51"));
    EXPECT_EQ(fwup::speculativeDetectorTypeKey(fwup::VORANTE16), QStringLiteral("speculativeVorante16"));
    EXPECT_EQ(fwup::speculativeDetectorTypeKey(fwup::BWQ33), QString());
}

TEST(SystemTypeKeys, OnlySomeKeysAreRecognised)
{
    EXPECT_EQ(fwup::detectorTypeFromKey(QStringLiteral("bwq33b")), fwup::BWQ33B);
    // A speculative key maps back to its plain type, and a key containing a space is accepted as
    // it stands.
    EXPECT_EQ(fwup::detectorTypeFromKey(QStringLiteral("speculativeVorante12")), fwup::VORANTE12);
    EXPECT_EQ(fwup::detectorTypeFromKey(QStringLiteral("JQV 60")), fwup::POK);
    EXPECT_EQ(fwup::detectorTypeFromKey(QStringLiteral("k-bolda_pro")), fwup::WRENDOVAL_MODEL_1);
    // The key of type 3 is written but not read back.
    EXPECT_EQ(fwup::detectorTypeFromKey(QStringLiteral("kelvarin31")), fwup::NONE);
    // An unknown key gives NONE rather than an error.
    EXPECT_EQ(fwup::detectorTypeFromKey(QStringLiteral("TF9")), fwup::NONE);

    // An empty key counts as speculative; only the exact lower-case prefix does, and a key without
    // the prefix does not.
    EXPECT_TRUE(fwup::isSpeculativeKey(QString()));
    EXPECT_TRUE(fwup::isSpeculativeKey(QStringLiteral("speculativeVorante12")));
    EXPECT_FALSE(fwup::isSpeculativeKey(QStringLiteral("Speculative")));
    EXPECT_FALSE(fwup::isSpeculativeKey(QStringLiteral("vorante12")));
}

TEST(SystemRecordFile, ModuleObjectsWriteAbsentFieldsAsNull)
{
    fwup::ModuleRecord record;
    record.softwareVersion = fwup::Version(1, 2, 3);
    record.userVerificationCode = 42;
    // The version is written as dotted text and the code as a decimal string rather than a number.
    const QJsonObject json = fwup::moduleRecordToJson(record);
    EXPECT_EQ(json.value(QStringLiteral("softwareVersion")), QJsonValue(QStringLiteral("1.2.3")));
    EXPECT_EQ(json.value(QStringLiteral("userVerificationCode")), QJsonValue(QStringLiteral("42")));
    // isNull() is true only for a key that is present with a null value; a missing key would read
    // as undefined, so these checks prove the absent fields are written out.
    EXPECT_TRUE(json.value(QStringLiteral("moduleName")).isNull());
    EXPECT_TRUE(json.value(QStringLiteral("hardwareVersion")).isNull());
    EXPECT_TRUE(json.value(QStringLiteral("serialNumber")).isNull());
}

// A record is found again by the first module's serial number, or else by its
// user verification code.
TEST(SystemRecordFile, RecordsAreReplacedBySerialOrCodeAndOtherwiseAppended)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("records.json"));
    fwup::ModuleRecord bySerial;
    bySerial.serialNumber = QStringLiteral("S1");
    fwup::ModuleRecord byCode;
    byCode.userVerificationCode = 77;

    // Writing no modules still creates the file, holding an empty array.
    EXPECT_TRUE(fwup::writeSystemRecord(path, QStringLiteral("jqz70"), {}));
    EXPECT_TRUE(fwup::readJsonArrayFile(path).isEmpty());

    ASSERT_TRUE(fwup::writeSystemRecord(path, QStringLiteral("jqz70"), {bySerial}));
    ASSERT_TRUE(fwup::writeSystemRecord(path, QStringLiteral("tf9"), {byCode}));
    // Trace: jqz70 with S1 becomes record 0 and tf9 with code 77 becomes record 1. vorante14,
    // whose first module has serial S1, replaces record 0; homb, whose module has code 77,
    // replaces record 1. That leaves two records.
    ASSERT_TRUE(fwup::writeSystemRecord(path, QStringLiteral("vorante14"), {bySerial, byCode}));
    ASSERT_TRUE(fwup::writeSystemRecord(path, QStringLiteral("homb"), {byCode}));

    const QJsonArray records = fwup::readJsonArrayFile(path);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.at(0).toObject().value(QStringLiteral("detectorType")), QJsonValue(QStringLiteral("vorante14")));
    EXPECT_EQ(records.at(0).toObject().value(QStringLiteral("modules")).toArray().size(), 2);
    EXPECT_EQ(records.at(1).toObject().value(QStringLiteral("detectorType")), QJsonValue(QStringLiteral("homb")));
}

TEST(SystemRecordFile, LegacyRecordsCarryBothModulesUnderTheSerialNumber)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("records.json"));
    fwup::LegacySystemIdentity::Modules modules;
    modules[0] = fwup::WquComponentIdentity{fwup::Version(3, 1, 0), QStringLiteral("M0"), 5, std::nullopt};
    // One module is filled in; the second slot stays default.
    const fwup::LegacySystemIdentity identity(modules, fwup::POK, true, QStringLiteral("SYS-1"), 123456, nullptr);

    ASSERT_TRUE(fwup::writeLegacySystemRecord(path, identity, QStringLiteral("pod"), std::nullopt,
                                              QStringLiteral("box")));
    // Writing the same identity twice replaces the first record instead of appending, so the file
    // keeps one record.
    ASSERT_TRUE(fwup::writeLegacySystemRecord(path, identity, QStringLiteral("pod"), std::nullopt,
                                              QStringLiteral("box")));
    const QJsonArray records = fwup::readJsonArrayFile(path);
    ASSERT_EQ(records.size(), 1);
    const QJsonObject record = records.at(0).toObject();
    // The system's detector type is stored as its key text, the same one detectorTypeKey gives for
    // that type.
    EXPECT_EQ(record.value(QStringLiteral("detectorType")), QJsonValue(QStringLiteral("JQV 60")));
    const QJsonArray written = record.value(QStringLiteral("modules")).toArray();
    ASSERT_EQ(written.size(), 2);
    const QJsonObject first = written.at(0).toObject();
    EXPECT_EQ(first.value(QStringLiteral("softwareVersion")), QJsonValue(QStringLiteral("3.1.0")));
    EXPECT_EQ(first.value(QStringLiteral("hardwareVersion")), QJsonValue(5));
    // The system's serial number and code are written on the module, and the code is written as
    // decimal text.
    EXPECT_EQ(first.value(QStringLiteral("serialNumber")), QJsonValue(QStringLiteral("SYS-1")));
    EXPECT_EQ(first.value(QStringLiteral("userVerificationCode")), QJsonValue(QStringLiteral("123456")));
    EXPECT_EQ(first.value(QStringLiteral("isSpeculative")), QJsonValue(true));
    const QJsonObject second = written.at(1).toObject();
    EXPECT_EQ(second.value(QStringLiteral("moduleName")), QJsonValue(QStringLiteral("box")));
    // The empty second module is written with the given module name, a zero version and hardware
    // version 0, not as nulls.
    EXPECT_EQ(second.value(QStringLiteral("softwareVersion")), QJsonValue(QStringLiteral("0.0.0")));
    EXPECT_EQ(second.value(QStringLiteral("hardwareVersion")), QJsonValue(0));
}

TEST(SystemRecordFile, SixteenBitValuesFromAndToBytes)
{
    // composeU16 is constexpr, so this check runs at compile time; the first byte becomes the high
    // byte. splitU16 below splits a value back in the same order.
    static_assert(fwup::composeU16(0x2B, 0x49) == 0x2B49);
    std::uint8_t high = 0;
    std::uint8_t low = 0;
    fwup::splitU16(0xA1B2, high, low);
    EXPECT_EQ(high, 0xA1);
    EXPECT_EQ(low, 0xB2);
}

} // namespace
