#pragma once

#include <QString>

#include <cstdint>

namespace fwup {

// The system types this program knows; values above 25 are invalid but may
// still be passed around.
enum DetectorType : std::uint32_t {
    NONE = 0,
    BWQ33 = 1,
    BWQ33B = 2,
    SERLIN_MODEL_1 = 3,
    SERLIN_MODEL_2 = 4,
    SERLIN_MODEL_3 = 5,
    VORANTE12 = 6,
    VORANTE16 = 7,
    BRUND_MODEL_1 = 8,
    BRUND_MODEL_2 = 9,
    DUSKMERE_SAVER = 10,
    JQZ70 = 11,
    POK = 12,
    VESK = 13,
    VESK_CB_NO_APP = 14,
    VESK_UIM_NO_APP = 15,
    KESTRAND2_BRIMMET = 16,
    KESTRAND2_MODEL_1 = 17,
    KESTRAND2_MODEL_2 = 18,
    BOLTEN_BRIMMET = 19,
    BOLTEN_MODEL_1 = 20,
    WRENDOVAL_BRIMMET = 21,
    WRENDOVAL_MODEL_1 = 22,
    SALVINE = 23,
    SALVINE_MD_BL = 24,
    HOMB = 25,
};

// The highest valid system type.
constexpr std::uint32_t kLastDetectorType = HOMB;

// The value name used in log lines ("BRUND_MODEL_2"), "?INVALID?" above 25.
QString detectorTypeName(DetectorType type);

// The name shown to the user ("BRUND MODEL 2"), "Invalid Detector Type" above 25.
QString detectorTypeDisplayName(DetectorType type);

} // namespace fwup
