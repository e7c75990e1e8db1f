// Fuzzes the main link's, a board link's and the peer link's receivers and
// decoders with what a module, a bottom board or a peer station could send.
// The first input byte picks the mode:
//   even: the rest is a raw byte stream (sync, lengths and CRCs as they come);
//   odd:  the rest is a list of (id selector, length, payload) records that are
//         framed with a correct CRC, so fuzzed payloads reach every decoder.
// Both the bulk feed the link uses and the one-byte-at-a-time slot must see
// the same frames.
#include "FrameCodec.h"
#include "FrameReceiver.h"
#include "LinkState.h"
#include "MessageLayouts.h"
#include "WorkerThread.h"
#include "WorkerThread_Multi.h"
#include "WorkerThread_net.h"
#include "StationSettings.h"

#include <QtGlobal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const uint16_t kIds[] = {255, 1, 2, 3, 46772, 46773, 46774, 46776, 1911, 47802,
                         65267, 61155, 31001, 134, 136, 25016, 25017, 30000, 174, 9, 24968};

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

struct Counter {
    uint32_t frames = 0;
    uint64_t sum = 0;
};

// The board link's receiver (with its length bound) and decoder, in bulk and
// one byte at a time: both must leave the same row.
void feedBoard(const uint8_t *data, size_t size)
{
    static WorkerThread_Multi bulk(QString(), 0, 3), single(QString(), 0, 4);
    imuStatusTable.update(4, [](ImuStatusTable::Board &b) { b = ImuStatusTable::Board{}; });
    imuStatusTable.update(5, [](ImuStatusTable::Board &b) { b = ImuStatusTable::Board{}; });
    const uint64_t bulkBefore = bulk.statusFramesDecoded();
    const uint64_t singleBefore = single.statusFramesDecoded();
    bulk.openSerialConnected(); // no port: resets the receiver only
    single.openSerialConnected();
    bulk.feedReceiver(data, size);
    for (size_t i = 0; i < size; ++i)
        single.imu_rx(data[i]);
    if (bulk.statusFramesDecoded() - bulkBefore != single.statusFramesDecoded() - singleBefore)
        std::abort();
    const ImuStatusTable::Board a = imuStatusTable.board(4), b = imuStatusTable.board(5);
    if (std::memcmp(&a, &b, sizeof a) != 0)
        std::abort();
}

// The peer link's receiver (1..9999 for any id) and its frame actions, in bulk
// and one byte at a time: both must hear the same frames and temperatures.
void feedPeer(const uint8_t *data, size_t size, bool slaveMode)
{
    struct Peer {
        WorkerThread_net link{QString()};
        uint64_t labels = 0, temps = 0;
        Peer()
        {
            QObject::connect(&link, &WorkerThread_net::signal_log, [this](uint8_t l, const QString &) { labels += l; });
            QObject::connect(&link, &WorkerThread_net::signal_show_current_temp, [this](float t) {
                if (!(t >= -100.0f && t <= 200.0f))
                    std::abort(); // a refused value got through
                ++temps;
            });
        }
    };
    static Peer bulk, single;
    dualComputerMode = slaveMode ? 1 : 0;
    bulk.link.resetReceiver();
    single.link.resetReceiver();
    bulk.labels = single.labels = bulk.temps = single.temps = 0;
    bulk.link.feedReceiver(data, size);
    for (size_t i = 0; i < size; ++i)
        single.link.net_rx(data[i]);
    if (bulk.labels != single.labels || bulk.temps != single.temps)
        std::abort();
}

void feedBoth(WorkerThread &worker, const uint8_t *data, size_t size)
{
    feedBoard(data, size);
    feedPeer(data, size, nineImuSelect.load() & 2);
    // The link's own path (decoding included).
    worker.resetReceiver();
    worker.feedReceiver(data, size);
    // Bulk against per-byte on a plain receiver.
    static FrameReceiver bulk, single;
    bulk.reset();
    single.reset();
    Counter a, b;
    bulk.feed(data, size, [&] {
        ++a.frames;
        a.sum += bulk.id() + bulk.length();
    });
    for (size_t i = 0; i < size; ++i)
        if (single.push(data[i])) {
            ++b.frames;
            b.sum += single.id() + single.length();
        }
    if (a.frames != b.frames || a.sum != b.sum)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool init = [] {
        qInstallMessageHandler(quiet);
        return true;
    }();
    (void)init;
    if (size < 1)
        return 0;
    static WorkerThread worker(QString(), 115200);
    nineImuSelect = data[0] % 40; // out-of-range choices included

    if ((data[0] & 1) == 0) {
        feedBoth(worker, data + 1, size - 1);
        return 0;
    }
    std::vector<uint8_t> stream;
    size_t i = 1;
    while (i + 3 <= size) {
        const uint16_t id = kIds[data[i] % (sizeof kIds / sizeof kIds[0])];
        const size_t wanted = requiredPayloadLength(id);
        // Length: around the layout's size, or whatever the input says.
        size_t len = (size_t(data[i + 1]) | size_t(data[i + 2]) << 8);
        if (wanted && (data[i + 1] & 0x80))
            len = wanted + (data[i + 2] % 3) - 1;
        if (len > 17000) // the largest layout is 16680 bytes
            len = 17000;
        i += 3;
        std::vector<uint8_t> payload(len);
        for (size_t k = 0; k < len; ++k)
            payload[k] = i < size ? data[i++] : uint8_t(k);
        if (len == 0)
            continue;
        const size_t at = stream.size();
        stream.resize(at + len + FrameCodec::kOverhead);
        FrameCodec::writeFrame(stream.data() + at, false, id, payload.data(), uint16_t(len));
    }
    feedBoth(worker, stream.data(), stream.size());
    return 0;
}
