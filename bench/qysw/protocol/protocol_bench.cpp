// Throughput of the framing codecs and their CRCs, in bytes per second of
// payload, for 1 KiB frames and for each codec's largest frame (64 KiB - 1 for
// the 16-bit length fields, 16 KiB - 1 for the COBS framing's 14-bit one).

#include "qysw/protocol/ccobs1_codec.h"
#include "qysw/protocol/crc16.h"
#include "qysw/protocol/crc8.h"
#include "qysw/protocol/dle16_escaped_codec.h"
#include "qysw/protocol/seven_e_demarcated_codec.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace qysw::corble;

// The small frame size shared by every codec and CRC benchmark.
constexpr std::int64_t kSmallFrameBytes = 1024;

// Discards errors and events, so reporting takes no time inside the measured loops.
class SilentNotifier : public Notifier
{
public:
    void notifyError(Category, std::uint8_t) override {}
    void notifyEvent(Category, std::uint8_t, std::uint32_t) override {}
};

// Sums the payload lengths that decode delivers; BM_Decode compares the sum with iterations times
// the frame size to detect lost frames. nextFrame returns false, so it never offers frames to
// send.
class CountingPortal : public FramePortal
{
public:
    void frameReceived(Notifier &, std::uint8_t, const unsigned char *payload, std::uint32_t length) override
    {
        benchmark::DoNotOptimize(payload);
        received += length;
    }
    bool nextFrame(Notifier &, std::uint8_t &, Buffer *&) override { return false; }
    std::uint64_t received = 0;
};

// Random bytes: every value occurs, delimiters and escape bytes included.
std::vector<std::uint8_t> randomPayload(std::size_t length)
{
    // The fixed seed gives every run and every codec the same bytes, so their results stay
    // comparable.
    std::mt19937 generator(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> payload(length);
    for (auto &b : payload)
        b = static_cast<std::uint8_t>(byte(generator));
    return payload;
}

void fill(Buffer &buffer, const std::vector<std::uint8_t> &bytes)
{
    SilentNotifier notifier;
    // The bytes are copied into the space prepare returned, and commit is then called with the
    // same count.
    unsigned char *target = buffer.prepare(notifier, static_cast<std::uint32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), target);
    buffer.commit(notifier, static_cast<std::uint32_t>(bytes.size()));
}

// Each kind supplies a codec factory and its largest payload; the templates and
// QUU_CODEC_BENCHMARKS use only these two members.
struct Ccobs1
{
    static Ccobs1Codec make() { return Ccobs1Codec(); }
    static constexpr std::int64_t kLargestFrameBytes = Ccobs1Codec::kMaxPayloadBytes;
};

struct Dle16
{
    static Dle16EscapedCodec make() { return Dle16EscapedCodec(); }
    static constexpr std::int64_t kLargestFrameBytes = Dle16EscapedCodec::kMaxPayloadBytes;
};

struct SevenE
{
    static SevenEDemarcatedCodec make() { return SevenEDemarcatedCodec(0xFFFF); }
    static constexpr std::int64_t kLargestFrameBytes = SevenEDemarcatedCodec::kMaxPayloadBytes;
};

template <class Kind>
void BM_Encode(benchmark::State &state)
{
    auto codec = Kind::make();
    SilentNotifier notifier;
    StdVectorBuffer payload;
    fill(payload, randomPayload(static_cast<std::size_t>(state.range(0))));
    StdVectorBuffer output;
    for (auto _ : state) {
        // Cleared each iteration, so output holds one encoded frame instead of growing across
        // iterations.
        output.clear();
        codec.encode(notifier, 0xFF, payload, output);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

template <class Kind>
void BM_Decode(benchmark::State &state)
{
    // The payload is encoded once, before the loop, by its own codec instance; the loop times only
    // the receiver decoding the same wire bytes.
    auto sender = Kind::make();
    auto receiver = Kind::make();
    SilentNotifier notifier;
    CountingPortal portal;
    StdVectorBuffer payload;
    fill(payload, randomPayload(static_cast<std::size_t>(state.range(0))));
    StdVectorBuffer wire;
    sender.encode(notifier, 0xFF, payload, wire);
    StdVectorBuffer frame;
    for (auto _ : state)
        receiver.decode(notifier, wire, frame, portal);
    // Checked after the loop, so the check adds nothing to the timing.
    if (portal.received != static_cast<std::uint64_t>(state.iterations() * state.range(0)))
        state.SkipWithError("frames were lost");
    // The rate is payload bytes, not wire bytes, so escaping or framing overhead appears as a
    // lower rate.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Crc16(benchmark::State &state)
{
    const auto data = randomPayload(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(crc16(data.data(), data.size()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Crc8(benchmark::State &state)
{
    const auto data = randomPayload(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(crc8(data.data(), data.size()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Registers encode and decode for one kind, at 1 KiB and at that kind's largest payload.
#define QUU_CODEC_BENCHMARKS(Kind)                                                                                    \
    BENCHMARK_TEMPLATE(BM_Encode, Kind)->Arg(kSmallFrameBytes)->Arg(Kind::kLargestFrameBytes);                        \
    BENCHMARK_TEMPLATE(BM_Decode, Kind)->Arg(kSmallFrameBytes)->Arg(Kind::kLargestFrameBytes)

QUU_CODEC_BENCHMARKS(Ccobs1);
QUU_CODEC_BENCHMARKS(Dle16);
QUU_CODEC_BENCHMARKS(SevenE);
// The CRCs run at a fixed 64 KiB rather than at a codec's largest frame.
BENCHMARK(BM_Crc16)->Arg(kSmallFrameBytes)->Arg(64 * 1024);
BENCHMARK(BM_Crc8)->Arg(kSmallFrameBytes)->Arg(64 * 1024);

} // namespace
