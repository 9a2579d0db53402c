#pragma once

// Byte strings in tests: written and printed as hex, and handed to Qt.

#include <QByteArray>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace quu::test {

using Bytes = std::vector<std::uint8_t>;

// "02 00 14" or "020014" -> {0x02, 0x00, 0x14}: pairs of hex digits, white
// space between them optional; a lone digit between spaces is one byte ("2" is 02).
inline Bytes hex(const std::string &text)
{
    Bytes out;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        if (token.size() % 2 != 0)
            token.insert(0, 1, '0');
        for (std::size_t at = 0; at < token.size(); at += 2)
            out.push_back(static_cast<std::uint8_t>(std::stoul(token.substr(at, 2), nullptr, 16)));
    }
    return out;
}

// {0x02, 0x00, 0x14} -> "02 00 14"
inline std::string toHex(const Bytes &bytes)
{
    std::string out;
    static const char kDigits[] = "0123456789ABCDEF";
    for (const std::uint8_t b : bytes) {
        if (!out.empty())
            out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

inline QByteArray toQByteArray(const Bytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// hex(text) as a QByteArray.
inline QByteArray hexBytes(const std::string &text)
{
    return toQByteArray(hex(text));
}

} // namespace quu::test
