/*
 * Checks two name tables. productTypeIdName gives each product id from 0 to 174 its enumerator
 * name, and a marker string for gaps and higher ids. detectorTypeName and detectorTypeDisplayName
 * give a detector type's value name and its label for display, with fixed invalid texts above 25.
 */
#include "core/detector_type.h"
#include "core/product_type.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using qysw::corble::ProductTypeId;

// What productTypeIdName returns for an id with no product.
const char kInvalidProduct[] = "?INVALID_PRODUCT_TYPE_ID?";

TEST(ProductTypeNameTest, NamesAtTheEdgesOfTheTable)
{
    // Both ends of the table and the ids next to the gaps at 30, 163 and 171 to 172 are where an
    // off-by-one in the table would show.
    EXPECT_STREQ(qysw::corble::productTypeIdName(ProductTypeId::RESERVED), "RESERVED");
    EXPECT_STREQ(qysw::corble::productTypeIdName(ProductTypeId(1)), "JQV_45");
    EXPECT_STREQ(qysw::corble::productTypeIdName(ProductTypeId(29)), "RQ37_NON_DFU_MODE");
    EXPECT_STREQ(qysw::corble::productTypeIdName(ProductTypeId(31)), "KOVARRA_GOLD");
    EXPECT_STREQ(qysw::corble::productTypeIdName(ProductTypeId(162)), "NORDIC_BLUETOOTH_LE_AUDIO_SINK");
    EXPECT_STREQ(qysw::corble::productTypeIdName(ProductTypeId(164)), "FENDROLA_CONTROL_POD");
    EXPECT_STREQ(qysw::corble::productTypeIdName(ProductTypeId(173)), "HARVOKE_MANUFACTURING_TEST_CONTROL_POD");
    EXPECT_STREQ(qysw::corble::productTypeIdName(ProductTypeId(174)), "DELVAN_CONTROL_BOX_DIAGNOSTIC");
    EXPECT_EQ(ProductTypeId::NORDIC_BLUETOOTH_LE_AUDIO_SINK, ProductTypeId(162));
}

TEST(ProductTypeNameTest, IdsWithoutAProductAndAboveTheTableAreInvalid)
{
    // The ids in the table left without a product; every other id from 0 to 174 must have a real
    // name.
    const std::set<int> withoutProduct = {30, 33, 34, 42, 45, 51, 53, 54, 55, 94, 120, 163, 171, 172};
    int named = 0;
    for (int id = 0; id <= 174; ++id) {
        const std::string name = qysw::corble::productTypeIdName(ProductTypeId(id));
        if (withoutProduct.count(id)) {
            EXPECT_EQ(name, kInvalidProduct) << id;
        } else {
            EXPECT_NE(name, kInvalidProduct) << id;
            ++named;
        }
    }
    // 175 ids less the 14 gaps.
    EXPECT_EQ(named, 161);
    // Ids past 174, up to 0xFFFF, give the marker too.
    for (const int id : {175, 176, 1000, 0xFFFF})
        EXPECT_STREQ(qysw::corble::productTypeIdName(ProductTypeId(id)), kInvalidProduct) << id;
}

TEST(DetectorTypeNameTest, ValueAndDisplayNames)
{
    // The value name spells the enumerator and the display name is the text for users. Type 25,
    // the last valid one, has the same text for both.
    EXPECT_EQ(fwup::detectorTypeName(fwup::NONE), QStringLiteral("NONE"));
    EXPECT_EQ(fwup::detectorTypeDisplayName(fwup::NONE), QStringLiteral("None"));
    EXPECT_EQ(fwup::detectorTypeName(fwup::SERLIN_MODEL_1), QStringLiteral("SERLIN_MODEL_1"));
    EXPECT_EQ(fwup::detectorTypeDisplayName(fwup::SERLIN_MODEL_1), QStringLiteral("KELVARIN 31"));
    EXPECT_EQ(fwup::detectorTypeName(fwup::DetectorType(9)), QStringLiteral("BRUND_MODEL_2"));
    EXPECT_EQ(fwup::detectorTypeDisplayName(fwup::DetectorType(9)), QStringLiteral("BRUND MODEL 2"));
    EXPECT_EQ(fwup::detectorTypeDisplayName(fwup::DetectorType(16)), QStringLiteral("VORANTE 14/18 BRIMMET"));
    EXPECT_EQ(fwup::detectorTypeName(fwup::DetectorType(25)), QStringLiteral("HOMB"));
    EXPECT_EQ(fwup::detectorTypeDisplayName(fwup::DetectorType(25)), QStringLiteral("HOMB"));
}

TEST(DetectorTypeNameTest, ThreeVeskTypesShareOneDisplayName)
{
    // The display name maps three types onto one label, so it cannot be turned back into a type;
    // the value name still tells them apart.
    EXPECT_EQ(fwup::detectorTypeDisplayName(fwup::VESK), QStringLiteral("PLX-4"));
    EXPECT_EQ(fwup::detectorTypeDisplayName(fwup::VESK_CB_NO_APP), QStringLiteral("PLX-4"));
    EXPECT_EQ(fwup::detectorTypeDisplayName(fwup::VESK_UIM_NO_APP), QStringLiteral("PLX-4"));
    EXPECT_EQ(fwup::detectorTypeName(fwup::VESK_UIM_NO_APP), QStringLiteral("VESK_UIM_NO_APP"));
}

TEST(DetectorTypeNameTest, ValuesAbove25AreInvalid)
{
    // Values from 26 up, tried at 26, 27 and the largest 32-bit value, give the two fixed invalid
    // texts.
    for (const std::uint32_t value : {26u, 27u, 0xFFFFFFFFu}) {
        EXPECT_EQ(fwup::detectorTypeName(fwup::DetectorType(value)), QStringLiteral("?INVALID?")) << value;
        EXPECT_EQ(fwup::detectorTypeDisplayName(fwup::DetectorType(value)), QStringLiteral("Invalid Detector Type"))
            << value;
    }
}

} // namespace
