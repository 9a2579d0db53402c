/*
 * Maps system type values to a log name and a display name through one table, and rejects values
 * past the highest known type before indexing it.
 */
#include "core/detector_type.h"

namespace fwup {
namespace {

// One table row. Value names differ from type to type, but display names repeat: the three VESK
// types all show PLX-4.
struct DetectorTypeNames
{
    const char *valueName;
    const char *displayName;
};

// Indexed by the system type.
constexpr DetectorTypeNames kDetectorTypeNames[kLastDetectorType + 1] = {
    {"NONE", "None"},
    {"BWQ33", "BWQ 33"},
    {"BWQ33B", "BWQ 33 B"},
    {"SERLIN_MODEL_1", "KELVARIN 31"},
    {"SERLIN_MODEL_2", "KELVARIN 41"},
    {"SERLIN_MODEL_3", "KELVARIN 51"},
    {"VORANTE12", "VORANTE 12"},
    {"VORANTE16", "VORANTE 16"},
    {"BRUND_MODEL_1", "BRUND MODEL 1"},
    {"BRUND_MODEL_2", "BRUND MODEL 2"},
    {"DUSKMERE_SAVER", "PEWTERSHIRE"},
    {"JQZ70", "JQZ 70"},
    {"POK", "JQV 60"},
    {"VESK", "PLX-4"},
    {"VESK_CB_NO_APP", "PLX-4"},
    {"VESK_UIM_NO_APP", "PLX-4"},
    {"KESTRAND2_BRIMMET", "VORANTE 14/18 BRIMMET"},
    {"KESTRAND2_MODEL_1", "VORANTE 14"},
    {"KESTRAND2_MODEL_2", "VORANTE 18"},
    {"BOLTEN_BRIMMET", "SPINDRALE BRIMMET"},
    {"BOLTEN_MODEL_1", "SPINDRALE"},
    {"WRENDOVAL_BRIMMET", "K-BOLDA PRO BRIMMET"},
    {"WRENDOVAL_MODEL_1", "K-BOLDA PRO"},
    {"SALVINE", "TF9"},
    {"SALVINE_MD_BL", "TF9"},
    {"HOMB", "HOMB"},
};

} // namespace

QString detectorTypeName(DetectorType type)
{
    // The table has kLastDetectorType + 1 rows and the type value is the index, so rows must stay
    // in enum order and this check keeps the index inside the table.
    if (type > kLastDetectorType)
        return QStringLiteral("?INVALID?");
    return QString::fromLatin1(kDetectorTypeNames[type].valueName);
}

QString detectorTypeDisplayName(DetectorType type)
{
    if (type > kLastDetectorType)
        return QStringLiteral("Invalid Detector Type");
    return QString::fromLatin1(kDetectorTypeNames[type].displayName);
}

} // namespace fwup
