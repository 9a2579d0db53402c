/*
 * Builds the default main header and checks its magic and that its reserved area holds only zero
 * bytes.
 */
#include "qysw/qybv3/qyb_main_header.h"

namespace qysw::qybv3 {

namespace {
constexpr char kMainMagic[5] = "QYBF";
}

QybMainHeader::QybMainHeader()
{
    setMagic(kMainMagic);
    writeUint32(kFormatVersionOffset, kFormatVersion);
}

bool QybMainHeader::magicValid() const
{
    return hasMagic(kMainMagic);
}

bool QybMainHeader::reservedIsZero() const
{
    const auto begin = bytes().begin() + kReservedOffset;
    return std::all_of(begin, begin + kReservedBytes, [](std::uint8_t byte) { return byte == 0; });
}

} // namespace qysw::qybv3
