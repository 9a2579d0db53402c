#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>

// Location strings name one reachable device: a kind followed by its fields,
// all parts joined by "::". Split case-sensitively with empty parts kept:
//   HID::0x<vid>::0x<pid>::<device path>
//   SRL::0x<vid>::0x<pid>::<port name>::<system location>
//   TCP_CLIENT::<IPv4 address>::<port>
//   QL_P3P::<device uuid>::<service host>::<service port>
//   TNLV3::<tunnel port>::IN|OUT::<forwarding port>::<inner location>
//   QYX::<folder>::<file name>
// Identifiers are written "0x" and four lower-case hex digits, ports in decimal.
//
// A parser returns false for a location of another kind (silently) and for a
// malformed location of its kind (with a debug line); on false the record may
// be partly written and must not be used.

namespace fwup {

inline const QString kLocationSeparator = QStringLiteral("::");

struct HidLocation
{
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    QString path;
};

struct SerialLocation
{
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    QString portName;
    QString systemLocation;
};

struct TcpLocation
{
    std::uint16_t port = 0;
    QHostAddress address;
};

struct QLP3PLocation
{
    std::uint16_t port = 0;
    // Always a loopback host: the parser refuses any other.
    QString host;
    QUuid device;
};

struct TunnelLocation
{
    std::uint16_t tunnelPort = 0;
    std::uint16_t forwardingPort = 0;
    bool outbound = false;
    // A complete location of any kind, itself possibly a tunnel.
    QString innerLocation;
};

// "0x" and four lower-case hexadecimal digits, as the locators write ids.
QString formatLocationId(std::uint16_t id);

bool parseHidLocation(const QString &location, HidLocation &out);
bool parseSerialLocation(const QString &location, SerialLocation &out);
bool parseTcpLocation(const QString &location, TcpLocation &out);
bool parseQLP3PLocation(const QString &location, QLP3PLocation &out);
bool parseTunnelLocation(const QString &location, TunnelLocation &out);

// Stricter checks: the parts when the location passes, else an empty list
// (the failure is logged at debug level).
QStringList validateHidLocation(const QString &location);
QStringList validateQyxLocation(const QString &location);

// Whether `host` names this computer: "localhost" or a loopback address. The
// local device-API service is trusted with device traffic, so only a service
// on this computer is accepted.
bool isLoopbackServiceHost(const QString &host);

// Whether `text` is exactly one non-null UUID, with or without braces, and
// nothing else.
bool isUuidText(const QString &text);

// Whether `address` is a dotted IPv4 address (the pattern the TCP locator
// and parser share).
bool isIpv4AddressText(const QString &address);

} // namespace fwup
