// A module played on a pseudo-terminal, so that the program's real serial link
// (QSerialPort on the slave side) can be tested end to end.
//
// The module has a fixed line rate and only understands the host while the
// host's line speed (read from the pty) equals it; otherwise the bytes are
// dropped, nothing is answered and a running stream goes out as random bytes of
// the frame's length, as a real module at another rate would look. Frames and
// injections the test asks for explicitly are always sent as they are.
//
// All public methods may be called from any thread while the module runs.
#pragma once
#include "SimHostParser.h"
#include "SimTypes.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <termios.h>

class SimModule
{
public:
    // Called on the module's thread for every good host frame before the
    // built-in handling; returning true skips the built-in handling. It may call
    // any method of the module except stop().
    using CommandHandler = std::function<bool(const HostCommand &, SimModule &)>;

    static constexpr uint16_t kIdentityRequest = 1;
    static constexpr uint16_t kStreamCommand = 3;
    static constexpr uint16_t kIdentityId = 255;
    static constexpr uint16_t kStationAck1 = 51000;
    static constexpr uint16_t kStationAck2 = 52000;
    static constexpr int kBoardImus = 16;

    explicit SimModule(uint32_t baud);
    ~SimModule();
    SimModule(const SimModule &) = delete;
    SimModule &operator=(const SimModule &) = delete;

    // Opens the pty pair and starts the thread; false when the pty cannot be made.
    bool start();
    void stop();
    bool isRunning() const;
    // The slave path ("/dev/pts/N") for the host to open.
    QString portName() const;
    uint32_t baud() const { return m_baud; }
    // The speed the host has set on its side, 0 when not running.
    uint32_t hostBaud() const;

    // --- What the host sent
    QVector<HostCommand> commands() const; // long commands, in arrival order
    int commandCount(uint16_t id) const;
    int hostFrameCount() const; // all good frames, acks included
    // Waits, processing the calling thread's Qt events, until at least minCount
    // long commands with this id have arrived (counted since clearCommands()).
    bool waitForCommand(uint16_t id, int timeoutMs, int minCount = 1);
    void clearCommands();
    uint64_t ignoredBytes() const; // arrived while the speeds differed
    uint64_t badHostFrames() const; // failed the CRC or had an absurd length
    int identityRequests() const;

    // --- Behaviour
    void setIdentity(const SimIdentity &identity);
    SimIdentity identity() const;
    void setAckStationCommands(bool on);
    void setCommandHandler(CommandHandler handler);

    // --- Streams (also started and stopped by command 3 from the host)
    void startStream(SimStream kind);
    void stopStream();
    SimStream stream() const;
    // Frames per second, 1 to 20000; several frames go out per tick at high rates.
    void setStreamRate(double framesPerSecond);
    void setAhrsWithMag(bool on);                  // message 3 instead of 2
    void setInsId(uint16_t id);                    // 134 (default) or 136
    void setBoardIds(const QVector<uint16_t> &ids); // cycled per frame; default {46772}
    // AHRS values: a fixed sample (sent exactly, time included), a generator
    // called with the frame counter, or (after clearAhrs) defaultAhrs() with the
    // module's time.
    void setAhrs(const SimAhrsSample &sample);
    void setAhrsGenerator(std::function<SimAhrsSample(uint64_t frame)> generator);
    void clearAhrs();
    // Fixed INS record; base supplies the bytes between the named fields (312
    // bytes, else insFiller()).
    void setIns(const SimInsSample &sample, const QByteArray &base = QByteArray());
    // Fixed nine-axis block: 33 records of 7 floats, missing values are 0.
    void setNine(uint32_t timeMs, const QVector<float> &values);

    // --- Factory-test streams (command 3 with cm1 5 and 51). The record is sent
    // as set; the 835 record carries the module's time since its last start at
    // offset 25.
    static constexpr uint16_t kFactory835Id = 61155;
    static constexpr uint16_t kFactoryK500Id = 65267;
    static constexpr int kFactory835Size = 150;
    static constexpr int kFactoryK500Size = 143;
    void setFactory835Record(const QByteArray &payload150);
    void setFactoryK500Record(const QByteArray &payload143);
    // Command 9 (software reboot): silent for `silenceMs`, then back with its
    // time counted from zero. Ignoring it, the module streams on unchanged.
    void setRebootSilence(int silenceMs);
    void setIgnoreReboot(bool on);
    int reboots() const; // reboots carried out
    // Command 10 (gyro calibration) leaves x, y, z in parameter entries 8, 9, 10.
    void setGyroCalibResult(float x, float y, float z);
    uint32_t factoryTimeMs() const; // the module's time since its last start

    // --- The bottom board's 16 IMUs
    void setImuRecord(int imu, const QByteArray &record144);
    QByteArray imuRecord(int imu) const;
    void setImuCounter(int imu, uint16_t counter);
    uint16_t imuCounter(int imu) const;
    // Changes the copy of an IMU's record that one streamed board frame carries
    // (frame counter, IMU 0..15, record of 144 bytes); the stored records stay.
    // Runs on the module's thread with its lock held: it must not call the module.
    using BoardRecordHook = std::function<void(uint64_t frame, int imu, QByteArray &record)>;
    void setBoardRecordHook(BoardRecordHook hook);

    // --- Screening stream: message 47802 on command 3 with cm1 91, sixteen
    // module records of 124 bytes from payload byte 14. Word 0 of a record is
    // the module's milliseconds since it was powered or last restarted;
    // command 24903 restarts every module that obeys it.
    static constexpr uint16_t kScreeningId = 47802;
    static constexpr uint16_t kScreeningStep1 = 24902;
    static constexpr uint16_t kScreeningStep2 = 24903;
    static constexpr int kScreeningModules = 16;
    static constexpr int kScreeningRecordSize = 124;
    static constexpr int kScreeningFirstRecord = 14;
    // A module that passes every check; powered 10 minutes before the start.
    static QByteArray defaultScreeningRecord(int module);
    // Word 0 is replaced by the module's time when a frame goes out.
    void setScreeningRecord(int module, const QByteArray &record124);
    QByteArray screeningRecord(int module) const;
    // A module that ignores 24903 keeps counting (it did not restart).
    void setScreeningIgnoresRestart(int module, bool ignores);
    void setScreeningRate(double framesPerSecond); // default 10
    int screeningRestarts() const;                 // 24903 commands taken
    static QByteArray screeningPayload(const QVector<QByteArray> &records, const QVector<uint32_t> &firstWords);

    // --- Parameter table: 127 floats, entry 126 the CRC-32 (seed 1) of entries
    // 0..125. RAM is what reads and writes work on; flash changes only with a
    // store (30009 for the table, 5 for the user parameters).
    static constexpr int kParamEntries = 127;
    static QVector<float> defaultParamTable();                 // with a valid entry 126
    static float paramTableCrc(const QVector<float> &entries); // over entries 0..125
    void setParamTable(const QVector<float> &entries);         // RAM and flash, as given
    QVector<float> paramTable() const;
    QVector<float> paramFlash() const;
    int paramStores() const;       // confirmed stores so far (table and user)
    int paramEntryWrites(int index) const; // writes (30004 or 14) that reached the entry
    // The acknowledgement of writes to `index` is left out `times` times (-1: always).
    void setParamAckDrop(int index, int times);
    // Reports of `index` go out with a value that differs from the table (-1: none).
    void setParamCorruptEntry(int index);
    // Off: stores are neither done nor acknowledged.
    void setParamStoreConfirm(bool on);
    // The retest block sent as messages 174 on command 30002.
    void setRetestBlock(const QVector<uint32_t> &words);
    // Builds a block of `lengthBytes` (a multiple of 4) from `words`, with its
    // length in the low 16 bits of word 0 and its CRC in the last word.
    static QVector<uint32_t> sealRetestBlock(QVector<uint32_t> words, int lengthBytes);
    // The files of the parameter exports (25016 calibration, 25017 retest): per
    // IMU slot the file's bytes, empty for a slot without an IMU. Each file is
    // padded to its slot size and sealed (length at 0, CRC at the end).
    void setExportFiles(bool calib, const QVector<QByteArray> &slotFiles);
    static QByteArray sealExportFile(bool calib, const QByteArray &content);

    // --- Output
    void sendFrame(uint16_t id, const QByteArray &payload);
    void injectRaw(const QByteArray &bytes);
    void injectTornFrame(uint16_t id, const QByteArray &payload, int cutAt);
    void injectCorruptFrame(uint16_t id, const QByteArray &payload); // lowest CRC bit flipped
    void injectZeroLength(uint16_t id);                               // AA 55 id 00 00, nothing else
    uint64_t framesSent(uint16_t id) const; // queued for the host, per id
    uint64_t garbageBytes() const;          // stream bytes sent as noise
    uint64_t droppedFrames() const;         // stream frames skipped, host not reading
    // Waits (processing Qt events) until everything queued has been written to the pty.
    bool waitForFlush(int timeoutMs);
    // Forgets what is queued and what the host has not read yet.
    void discardPending();
    void setKeepSentBytes(bool on);
    QByteArray sentBytes() const; // every byte written to the pty while keeping
    void clearSentBytes();

    // --- Offline builders
    static QByteArray buildFrame(uint16_t id, const QByteArray &payload);     // AA 55 ...
    static QByteArray buildHostFrame(uint16_t id, const QByteArray &payload); // 55 AA ...
    static QByteArray longCommandPayload(float cm1, float cm2 = 0, uint32_t cm3 = 0, uint32_t cm4 = 0,
                                         int32_t cm5 = 0, int32_t cm6 = 0);
    static QByteArray buildHostCommand(uint16_t id, float cm1 = 0, float cm2 = 0, uint32_t cm3 = 0,
                                       uint32_t cm4 = 0, int32_t cm5 = 0, int32_t cm6 = 0);
    static QByteArray identityPayload(const SimIdentity &identity);
    static QByteArray ahrsPayload(const SimAhrsSample &sample, bool withMag);
    static QByteArray ninePayload(uint32_t timeMs, const QVector<float> &values);
    static QByteArray insPayload(const SimInsSample &sample, const QByteArray &base = QByteArray());
    static QByteArray insFiller();
    // records: 16 status records of 144 bytes, counters: 16 values (missing ones are 0).
    static QByteArray boardPayload(uint16_t id, const QVector<QByteArray> &records,
                                   const QVector<uint16_t> &counters);
    static int boardRecordLength(uint16_t id); // L, or 0 for an id that is no board message
    static QByteArray statusRecord(const SimImuStatus &status);
    static uint32_t boardWord(const char *fourChars);

    static SimAhrsSample defaultAhrs(uint64_t frame, uint32_t timeMs);
    static SimInsSample defaultIns(uint64_t frame);
    static QVector<float> defaultNine(uint64_t frame);
    static SimImuStatus defaultImuStatus(int imu);

private:
    using Clock = std::chrono::steady_clock;

    void run();
    void readHost();
    void handleFrame(uint16_t id, const QByteArray &payload);
    void produceStream();
    bool hostListeningLocked();
    void writePending();
    void wake();
    QByteArray streamPayloadLocked(uint16_t &id);
    void queueLocked(const QByteArray &bytes);
    void queueFrameLocked(uint16_t id, const QByteArray &payload);
    void startStreamLocked(SimStream kind);
    bool handleParamLocked(const HostCommand &cmd);
    void handleBuiltInLocked(const HostCommand &cmd);
    void sendTableEntryLocked(uint32_t index);
    void sendExportChunkLocked(bool calib, uint32_t chunk);
    uint32_t uptimeMsLocked() const;
    template <typename Pred>
    bool waitWithEvents(int timeoutMs, Pred pred);

    const uint32_t m_baud;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
    std::atomic<bool> m_quit{false};
    int m_master = -1;
    int m_slave = -1;
    int m_wakeFd = -1;
    // The line as the pty came, and whether a host has since set it up (opened it).
    tcflag_t m_idleCflag = 0;
    uint32_t m_idleSpeed = 0;
    bool m_hostListening = false;
    QString m_portName;
    Clock::time_point m_startTime;
    SimHostParser m_parser; // module thread only

    // Host side
    QVector<HostCommand> m_commands;
    std::map<uint16_t, int> m_commandCounts;
    int m_hostFrames = 0;
    uint64_t m_ignoredBytes = 0;
    uint64_t m_badHostFrames = 0;
    int m_identityRequests = 0;
    CommandHandler m_handler;
    bool m_ackStation = true;
    SimIdentity m_identity;

    // Streaming
    SimStream m_stream = SimStream::None;
    double m_rate = 100;
    Clock::time_point m_streamStart;
    uint64_t m_streamDue = 0;      // frames emitted since the stream (or rate) started
    uint64_t m_streamCounter = 0;  // frame counter handed to the value generators
    bool m_ahrsWithMag = false;
    uint16_t m_insId = 134;
    QVector<uint16_t> m_boardIds{46772};
    bool m_fixedAhrs = false;
    SimAhrsSample m_ahrs;
    std::function<SimAhrsSample(uint64_t)> m_ahrsGenerator;
    bool m_fixedIns = false;
    QByteArray m_insPayload;
    bool m_fixedNine = false;
    QByteArray m_ninePayload;
    QVector<QByteArray> m_imuRecords;
    QVector<uint16_t> m_imuCounters;
    BoardRecordHook m_boardRecordHook;
    uint32_t m_noise = 0x9E3779B9u;

    // Screening
    QVector<QByteArray> m_screeningRecords;
    QVector<Clock::time_point> m_screeningOn;
    QVector<bool> m_screeningIgnoresRestart;
    double m_screeningRate = 10;
    int m_screeningRestarts = 0;
    QByteArray screeningPayloadLocked() const;

    // Parameters
    QVector<float> m_paramRam;
    QVector<float> m_paramFlash;
    int m_paramStores = 0;
    std::map<int, int> m_paramWrites;
    std::map<int, int> m_paramAckDrops;
    int m_paramCorrupt = -1;
    bool m_paramStoreConfirm = true;
    int m_tablePass = -1; // index of the entry last sent in a table read, -1 idle
    Clock::time_point m_tablePassTime;
    QVector<uint32_t> m_retestBlock;
    QVector<QByteArray> m_exportFiles[2]; // [0] retest, [1] calibration
    int m_exportChunk[2] = {-1, -1};

    // Factory tests
    QByteArray m_factory835 = QByteArray(kFactory835Size, '\0');
    QByteArray m_factoryK500 = QByteArray(kFactoryK500Size, '\0');
    Clock::time_point m_bootTime;
    Clock::time_point m_silentUntil;
    int m_rebootSilenceMs = 400;
    bool m_ignoreReboot = false;
    int m_reboots = 0;
    float m_gyroCalib[3] = {0.5f, -1.9f, 0.1f};
    uint32_t factoryTimeMsLocked() const;

    // Output
    QByteArray m_out;
    int m_outPos = 0;
    std::map<uint16_t, uint64_t> m_framesSent;
    uint64_t m_garbageBytes = 0;
    uint64_t m_droppedFrames = 0;
    bool m_keepSent = false;
    QByteArray m_sent;
};
