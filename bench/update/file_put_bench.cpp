// A 256 KiB image put into the simulated accessory through the real HID
// connection, Ccobs1 codec and control centre, over the test hidapi, with a
// device that answers at once. The program pumps its link every 10 ms; the
// benchmark pumps back to back and counts pumps, so the rate the program
// reaches is the bytes acknowledged per pump times 100 pumps a second. Its
// wall time per chunk is the CPU cost of the put.

#include "device/link/direct_corble_connection.h"
#include "device/link/hid_connection_mechanism_factory.h"
#include "qysw/protocol/control_centre.h"
#include "support/brund_accessory/simulated_brund_accessory.h"
#include "support/hidapi_sim/hid_simulator.h"
#include "update/file_putter.h"
#include "update/update_timings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int kImageBytes = 256 * 1024;
constexpr double kPumpsPerSecond = 100.0;
constexpr std::uint16_t kAppFile = 0x2B49;

// The exchanges' timers need an application object and its event dispatcher.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_update_file_put";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

void BM_FilePut256KiBAtThe10msPump(benchmark::State &state)
{
    ensureApplication();
    quu::test::HidSimulator::instance().reset();
    const auto accessory = quu::test::SimulatedBrundAccessory::plugIn("/dev/hidraw-bench");
    fwup::HidConnectionMechanismFactory factory;
    const auto connection = std::make_shared<fwup::QuenlarDeviceCorbleConnection>(factory.create(accessory->location()));
    const auto centre = std::make_shared<qysw::corble::ControlCentre>();
    connection->addPortal(centre);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("image.bin"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the image");
            return;
        }
        QByteArray bytes(kImageBytes, '\0');
        for (int i = 0; i < kImageBytes; ++i)
            bytes[i] = static_cast<char>(i * 31);
        file.write(bytes);
    }

    fwup::FilePutter putter(centre, 1024, fwup::UpdateTimings().filePutExchange);
    std::int64_t pumps = 0;
    std::int64_t chunks = 0;
    bool failed = false;
    for (auto _ : state) {
        accessory->clearRequests();
        bool done = false;
        putter.start([&] { done = true; }, [](fwup::ProgressPercent) {},
                     [&] {
                         done = true;
                         failed = true;
                     },
                     path, kAppFile);
        while (!done) {
            connection->pump();
            ++pumps;
        }
        chunks += accessory->requestCount(quu::test::MessageId::FILE_PUT);
    }
    connection->removePortal(centre);
    if (failed || accessory->storedFile(kAppFile).size() != static_cast<std::size_t>(kImageBytes)) {
        state.SkipWithError("the put failed");
        return;
    }
    const double bytes = static_cast<double>(state.iterations()) * kImageBytes;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["pumps_per_chunk"] = static_cast<double>(pumps) / static_cast<double>(chunks);
    state.counters["rate_at_10ms_pump_Bps"] = bytes / static_cast<double>(pumps) * kPumpsPerSecond;
    // Wall time per chunk sent (the empty closing packet included).
    state.counters["time_per_chunk"] =
        benchmark::Counter(static_cast<double>(chunks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    quu::test::HidSimulator::instance().reset();
}
BENCHMARK(BM_FilePut256KiBAtThe10msPump)->Unit(benchmark::kMillisecond);

} // namespace
