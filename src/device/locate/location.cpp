/*
 * Parses and checks the "::"-separated location strings that the locators write and the connection
 * factories read. Each parser splits the text with empty parts kept and checks the kind in the
 * first part and the part count. It reads ids as hexadecimal and ports as decimal through
 * readUint16, which refuses anything above 0xFFFF. The validate functions apply stricter pattern
 * checks and return the split parts. The address, host and UUID checks are public so other code
 * applies the same rules.
 */
#include "device/locate/location.h"

#include <QDebug>
#include <QDir>
#include <QRegularExpression>

#include <limits>

namespace fwup {

namespace {

// Held as unsigned so it compares directly with the uint that toUInt returns.
constexpr unsigned kMaxUint16 = std::numeric_limits<std::uint16_t>::max();

QStringList splitLocation(const QString &location)
{
    // Keeping empty parts makes the counts exact: "a::::b" splits into "a", "" and "b", three
    // parts.
    return location.split(kLocationSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

// Reads an unsigned number of `base` up to 0xFFFF; "0x" is accepted for base 16.
bool readUint16(const QString &text, int base, std::uint16_t &out)
{
    // Example: "0x10b3" in base 16 loses its prefix and reads 4275. "70000" in base 10 reads but
    // exceeds 65535 and is refused with `out` untouched. Empty text, a lone "0x" or non-digits
    // make toUInt fail.
    QString digits = text;
    if (base == 16 && (digits.startsWith(QLatin1String("0x")) || digits.startsWith(QLatin1String("0X"))))
        digits = digits.mid(2);
    bool ok = false;
    const uint value = digits.toUInt(&ok, base);
    if (!ok || value > kMaxUint16)
        return false;
    out = static_cast<std::uint16_t>(value);
    return true;
}

bool readIds(const QStringList &parts, std::uint16_t &vendorId, std::uint16_t &productId)
{
    // Parts 1 and 2 must exist, so callers check the part count first. A bad vendor id stops
    // before the product id is read.
    if (!readUint16(parts.at(1), 16, vendorId)) {
        qDebug() << "Cannot convert VID string to quint16.";
        return false;
    }
    if (!readUint16(parts.at(2), 16, productId)) {
        qDebug() << "Cannot convert PID string to quint16.";
        return false;
    }
    return true;
}

const QRegularExpression &ipv4Pattern()
{
    // Octets in plain decimal only: QHostAddress reads a leading zero as an
    // octal number (or refuses the text), so "192.168.001.020" would pass
    // here and then name another device. The whole text must match; "$"
    // alone would also let a trailing newline through.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\.){3}(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])")));
    return pattern;
}

bool matchesWhole(const QString &pattern, const QString &text)
{
    // The expression is built on each call, case-insensitively, so hex digits and drive letters
    // match in either case. Each pattern carries its own ^ and $ anchors.
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption).match(text).hasMatch();
}

} // namespace

QString formatLocationId(std::uint16_t id)
{
    // Pads to four lower-case digits: 171 becomes "0x00ab".
    return QStringLiteral("0x%1").arg(id, 4, 16, QLatin1Char('0'));
}

bool isIpv4AddressText(const QString &address)
{
    return ipv4Pattern().match(address).hasMatch();
}

bool isLoopbackServiceHost(const QString &host)
{
    // "localhost" is accepted in any case without a lookup. Any other text must be a literal
    // address: a machine name gives a null QHostAddress and is refused.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isUuidText(const QString &text)
{
    const QUuid uuid = QUuid::fromString(text);
    // Comparing with both canonical forms, case ignored, refuses text that fromString reads but
    // that carries anything more. A null UUID is refused even when well formed.
    return !uuid.isNull()
           && (text.compare(uuid.toString(QUuid::WithBraces), Qt::CaseInsensitive) == 0
               || text.compare(uuid.toString(QUuid::WithoutBraces), Qt::CaseInsensitive) == 0);
}

bool parseHidLocation(const QString &location, HidLocation &out)
{
    const QStringList parts = splitLocation(location);
    // Another kind is refused silently before the count check, so only a HID location with the
    // wrong part count is logged.
    if (parts.first() != QLatin1String("HID"))
        return false;
    if (parts.size() != 4) {
        qDebug() << "HID detector location information is Invalid";
        return false;
    }
    if (!readIds(parts, out.vendorId, out.productId))
        return false;
    // A path containing "::" would split into extra parts and fail the count check, so the path
    // kept here never holds the separator.
    out.path = parts.at(3);
    return true;
}

bool parseSerialLocation(const QString &location, SerialLocation &out)
{
    const QStringList parts = splitLocation(location);
    if (parts.first() != QLatin1String("SRL"))
        return false;
    // Five parts: kind, two ids, port name, system location.
    if (parts.size() != 5) {
        qDebug() << "Serial detector location information is Invalid";
        return false;
    }
    if (!readIds(parts, out.vendorId, out.productId))
        return false;
    out.portName = parts.at(3);
    out.systemLocation = parts.at(4);
    return true;
}

bool parseTcpLocation(const QString &location, TcpLocation &out)
{
    const QStringList parts = splitLocation(location);
    if (parts.first() != QLatin1String("TCP_CLIENT"))
        return false;
    if (parts.size() != 3) {
        qDebug() << "TCP location information is Invalid";
        return false;
    }
    const QString &address = parts.at(1);
    // An empty address gets its own debug line before the pattern check.
    if (address.isEmpty()) {
        qDebug() << "No address is provided!" << address;
        return false;
    }
    if (!isIpv4AddressText(address)) {
        qDebug() << "Bad address supplied" << address;
        return false;
    }
    // The port is decimal only: "0x50" fails, "80" gives 80.
    if (!readUint16(parts.at(2), 10, out.port)) {
        qDebug() << "Cannot convert Port string to quint16";
        return false;
    }
    // The text matched the plain-decimal pattern, so QHostAddress reads the same octets.
    out.address = QHostAddress(address);
    return true;
}

bool parseQLP3PLocation(const QString &location, QLP3PLocation &out)
{
    const QStringList parts = splitLocation(location);
    // Here the count is checked before the kind, so text of any kind without exactly four parts
    // gets this debug line.
    if (parts.size() != 4) {
        qDebug() << "QL_P3P detector location information is Invalid";
        return false;
    }
    if (parts.first() != QLatin1String("QL_P3P"))
        return false;
    out.device = QUuid::fromString(parts.at(1));
    // fromString yields a null UUID for unreadable text, and the all-zero UUID is null too; both
    // are refused.
    if (out.device.isNull()) {
        qDebug() << "Invalid device UUID string.";
        return false;
    }
    out.host = parts.at(2);
    // The host is kept as text, so "localhost" reaches the factory unresolved.
    if (!isLoopbackServiceHost(out.host)) {
        qDebug() << "QL_P3P service host is not on this computer:" << out.host;
        return false;
    }
    if (!readUint16(parts.at(3), 10, out.port)) {
        qDebug() << "Cannot convert port number string to quint16.";
        return false;
    }
    return true;
}

bool parseTunnelLocation(const QString &location, TunnelLocation &out)
{
    QStringList parts = splitLocation(location);
    if (parts.first() != QLatin1String("TNLV3"))
        return false;
    // At least four parts are needed here; whether an inner location follows is judged at the end.
    if (parts.size() < 4) {
        qDebug() << "Tunnel location information is Invalid";
        return false;
    }
    if (!readUint16(parts.at(1), 10, out.tunnelPort)) {
        qDebug() << "Invalid tunnel port information provided!" << parts.at(1);
        return false;
    }
    // The facet is case-sensitive: "in" or "Out" is refused.
    if (parts.at(2) == QLatin1String("IN")) {
        out.outbound = false;
    } else if (parts.at(2) == QLatin1String("OUT")) {
        out.outbound = true;
    } else {
        qDebug() << "Invalid facet information" << parts.at(2);
        return false;
    }
    if (!readUint16(parts.at(3), 10, out.forwardingPort)) {
        qDebug() << "Invalid forwarding port information provided!" << parts.at(3);
        return false;
    }
    // Everything after the fourth part, empty fields included, is the inner
    // location, so a nested location survives unchanged.
    parts.erase(parts.begin(), parts.begin() + 4);
    out.innerLocation = parts.join(kLocationSeparator);
    // Four parts, or a fifth part that is empty, leave no inner location and give false.
    return !out.innerLocation.isEmpty();
}

QStringList validateHidLocation(const QString &location)
{
    const QStringList parts = splitLocation(location);
    // The count is checked before the kind, so either failure is logged.
    if (parts.size() != 4) {
        qDebug() << "HID detector location information is Invalid";
        return {};
    }
    if (parts.first() != QLatin1String("HID")) {
        qDebug() << "This is not a valid HID detector!";
        return {};
    }
    // With case-insensitive matching "0X10b3" passes as well as "0x10B3"; three or five digits
    // fail.
    const QString idPattern = QStringLiteral("^0x[0-9A-F]{4}$");
    if (!matchesWhole(idPattern, parts.at(1))) {
        qDebug() << "VID is not valid for this detector";
        return {};
    }
    if (!matchesWhole(idPattern, parts.at(2))) {
        qDebug() << "PID is not valid for this detector";
        return {};
    }
    // Stricter than parseHidLocation: a hidraw node such as "/dev/hidraw0" fails this shape.
    if (!matchesWhole(QStringLiteral("^USB_[0-9A-F]{4}_[0-9A-F]{4}_[0-9A-F]{8}$"), parts.at(3))) {
        qDebug() << "Platform-specific device path is not valid!";
        return {};
    }
    return parts;
}

QStringList validateQyxLocation(const QString &location)
{
    const QStringList parts = splitLocation(location);
    if (parts.size() != 3) {
        qDebug() << "Detector information not valid";
        return {};
    }
    if (parts.first() != QLatin1String("QYX")) {
        qDebug() << "This is not a valid QYX detector!";
        return {};
    }
    // A drive letter, a colon, a backslash, then no character a Windows path
    // may not hold.
    const QString folder = QDir::toNativeSeparators(parts.at(1));
    if (!matchesWhole(QStringLiteral("^[a-z]:\\\\[^<>:\"\\/|?*]*$"), folder)) {
        qDebug() << "Dir of QYX file is not valid:" << folder;
        return {};
    }
    // The extension check is case-sensitive: "image.qyx" is refused.
    if (!parts.at(2).endsWith(QLatin1String(".QYX"), Qt::CaseSensitive)) {
        qDebug() << "File is not a '.QYX' file:" << parts.at(2);
        return {};
    }
    return parts;
}

} // namespace fwup
