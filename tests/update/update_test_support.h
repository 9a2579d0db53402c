#pragma once

// Helpers of the updating tests: scaled timings, image files, and the file-put
// packets a simulated accessory received.

#include "device/identify/identification_test_support.h"
#include "update/update_timings.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace quu::test {

// Every wait of the updaters scaled down: pumps every millisecond, exchanges
// that give up within a few hundred milliseconds, 1 ms ramp steps and 20 ms
// between relocation passes.
inline fwup::UpdateTimings fastUpdateTimings()
{
    fwup::UpdateTimings timings;
    timings.pumpIntervalMs = 1;
    timings.filePutExchange = {3, 100, 100};
    timings.resetExchange = {0, 100, 100};
    timings.relocationProductType = kFastExchange;
    timings.login = kFastLogin;
    timings.relocationRetryIntervalMs = 20;
    timings.resetRampStepMs = 1;
    timings.relocationRampStepMs = 1;
    return timings;
}

// `size` bytes that differ from chunk to chunk (seeded), so a chunk stored at
// the wrong offset shows.
inline QByteArray imageBytes(int size, int seed = 0)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 1024 * 13 + seed) & 0xFF);
    return bytes;
}

inline QString writeImage(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

inline std::vector<std::uint8_t> toVector(const QByteArray &bytes)
{
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// One file-put SET as the accessory received it.
struct PutPacket
{
    std::uint16_t fileId;
    std::uint32_t offset;
    std::size_t length;

    bool operator==(const PutPacket &other) const
    {
        return fileId == other.fileId && offset == other.offset && length == other.length;
    }
};

inline std::ostream &operator<<(std::ostream &out, const PutPacket &packet)
{
    return out << "{0x" << std::hex << packet.fileId << std::dec << " @" << packet.offset << " +" << packet.length
               << "}";
}

inline std::vector<PutPacket> filePutPackets(const SimulatedCorbleDevice &device)
{
    std::vector<PutPacket> packets;
    for (const DeviceRequest &request : device.requests()) {
        if (request.id != MessageId::FILE_PUT || request.mode != MessageMode::SET || request.body.size() < 8)
            continue;
        const std::vector<std::uint8_t> &b = request.body;
        packets.push_back({static_cast<std::uint16_t>(b[0] << 8 | b[1]),
                           static_cast<std::uint32_t>(b[2]) << 24 | static_cast<std::uint32_t>(b[3]) << 16
                               | static_cast<std::uint32_t>(b[4]) << 8 | b[5],
                           static_cast<std::size_t>(b[6] << 8 | b[7])});
    }
    return packets;
}

} // namespace quu::test
