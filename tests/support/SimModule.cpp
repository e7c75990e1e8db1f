/*
 * Plays a sensor module at the far end of a pseudo-terminal, so that a host program can talk to it
 * as to a serial port. One worker thread loops over reading host bytes, handling commands,
 * producing stream frames that are due and writing the output queue. Public methods run in the
 * caller's thread and meet the worker in state guarded by m_mutex; methods ending in Locked expect
 * the caller to hold it. Output from answers, streams and injected bytes goes through one queue,
 * m_out, with m_outPos marking how much has been written. Descriptors change only while the worker
 * is not running, and m_changed tells waiting callers that a command was handled or the queue ran
 * empty.
 */
#include "SimModule.h"

#include "Crc.h"
#include "SimBytes.h"
#include "SimPty.h"
#include "SimPtySpeed.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Upper limit for one wait in poll and in waitWithEvents. At the highest stream rate of 20000
// frames per second, one tick is worth about 40 frames.
constexpr int kTickMs = 2;
// Stream frames are skipped beyond this backlog so that a host that stops
// reading cannot make the module eat memory.
constexpr int kMaxPending = 512 * 1024;
// A board payload starts with 8 bytes left at zero. Each record is then split into a 32-byte head
// and a 112-byte tail, with further 28-byte samples placed between them.
constexpr int kBoardHeader = 8;
constexpr int kBoardTail = 112;
constexpr int kRecordHead = 32;
constexpr int kSampleBytes = 28;

// Lays out a frame as two sync bytes, id, payload length, payload and CRC, which adds 10 bytes: a
// 24-byte payload gives 34 bytes with the CRC at offset 30. The length field has 16 bits, so a
// payload must stay below 65536 bytes.
QByteArray frameWithSync(uint8_t s0, uint8_t s1, uint16_t id, const QByteArray &payload)
{
    QByteArray f(payload.size() + 10, 0);
    f[0] = char(s0);
    f[1] = char(s1);
    put16(f, 2, id);
    put16(f, 4, uint16_t(payload.size()));
    std::memcpy(f.data() + 6, payload.constData(), size_t(payload.size()));
    // The CRC starts from 1 and covers everything before it, sync bytes and length included, so
    // those fields have to be filled in first.
    const uint32_t crc =
        crc32Update(1, reinterpret_cast<const uint8_t *>(f.constData()), uint32_t(6 + payload.size()));
    put32(f, 6 + payload.size(), crc);
    return f;
}

} // namespace

SimModule::SimModule(uint32_t baud)
    : m_baud(baud)
{
    for (int i = 0; i < kBoardImus; ++i) {
        m_imuRecords.append(statusRecord(defaultImuStatus(i)));
        m_imuCounters.append(0);
    }
    // RAM and flash copies start out equal. Host writes change only the RAM copy, and a confirmed
    // store command copies it to flash.
    m_paramRam = m_paramFlash = defaultParamTable();
    // Screening modules begin as if switched on ten minutes ago, each a second earlier than the
    // one before: module 0 reports about 600000 ms, module 3 about 603000 ms. A restart is then
    // visible as a drop to near zero.
    const Clock::time_point powered = Clock::now() - std::chrono::minutes(10);
    for (int m = 0; m < kScreeningModules; ++m) {
        m_screeningRecords.append(defaultScreeningRecord(m));
        m_screeningOn.append(powered - std::chrono::seconds(m));
        m_screeningIgnoresRestart.append(false);
    }
}

SimModule::~SimModule()
{
    // The worker has to be joined before the members go away, because destroying a joinable
    // std::thread ends the program.
    stop();
}

bool SimModule::start()
{
    // A second call while running succeeds and changes nothing, so the port name stays valid.
    if (isRunning())
        return true;
    int master = -1;
    int slave = -1;
    QString name;
    if (!openRawPty(&master, &slave, &name))
        return false;
    // Writing to this descriptor ends the worker's poll early. Non-blocking mode keeps a read
    // without a pending wake-up from hanging the thread.
    const int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
        ::close(master);
        ::close(slave);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_master = master;
        m_slave = slave;
        m_wakeFd = wakeFd;
        m_portName = name;
        m_startTime = Clock::now();
        m_bootTime = m_startTime;
        // Output left from an earlier run, or queued while stopped, is dropped here. Recorded
        // commands, counters and the chosen stream are kept across a restart.
        m_out.clear();
        m_outPos = 0;
        m_parser.reset();
        // Snapshot of the line settings before any host has opened the port. hostListeningLocked
        // later compares against it.
        termios line {};
        tcgetattr(slave, &line);
        m_idleCflag = line.c_cflag;
        m_idleSpeed = ptyLineSpeed(master);
        m_hostListening = false;
    }
    // Has to be cleared before the thread is created, or a start after a stop would leave the loop
    // in run at once.
    m_quit = false;
    m_thread = std::thread(&SimModule::run, this);
    return true;
}

// Does nothing when no worker exists, so repeated calls are harmless. It must not be called from a
// command handler: the handler runs on the worker, which would then try to join itself.
void SimModule::stop()
{
    if (!m_thread.joinable())
        return;
    m_quit = true;
    wake();
    m_thread.join();
    // Locked only after the join, since the worker needs the same mutex to finish its last pass.
    // Closing the descriptors before the join would pull them away from a running poll or read.
    std::lock_guard<std::mutex> lock(m_mutex);
    ::close(m_master);
    ::close(m_slave);
    ::close(m_wakeFd);
    m_master = m_slave = m_wakeFd = -1;
    m_stream = SimStream::None;
}

bool SimModule::isRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_master >= 0;
}

QString SimModule::portName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_portName;
}

uint32_t SimModule::hostBaud() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reads the speed currently set on the line, not the module's own m_baud; 0 stands for a
    // stopped module.
    return m_master >= 0 ? ptyLineSpeed(m_master) : 0;
}

// ---------------------------------------------------------------- module thread

void SimModule::run()
{
    while (!m_quit) {
        bool pending;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            pending = m_outPos < m_out.size();
        }
        // m_master and m_wakeFd are read without the lock because they do not change while this
        // thread runs. POLLOUT is asked for only with output pending: an idle line is writable
        // nearly all the time, and poll would then return at once and spin.
        pollfd fds[2] = {{m_master, short(POLLIN | (pending ? POLLOUT : 0)), 0}, {m_wakeFd, POLLIN, 0}};
        poll(fds, 2, kTickMs);
        if (fds[1].revents & POLLIN) {
            // Reading the eventfd takes its count back to zero. Left unread, it would make each
            // following poll return immediately.
            uint64_t v;
            [[maybe_unused]] ssize_t r = ::read(m_wakeFd, &v, sizeof v);
        }
        if (fds[0].revents & POLLIN)
            readHost();
        // Runs on each pass, not just after input, since a timeout of poll is what paces the
        // stream. Producing before writing lets new frames leave in the same pass.
        produceStream();
        writePending();
    }
}

void SimModule::readHost()
{
    // Drains the input until read has nothing to give. This needs a non-blocking master, or the
    // last read would hold up the stream.
    uint8_t buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            return;
        // The speed counts at the moment the bytes are taken in, like a UART
        // sampling them.
        if (ptyLineSpeed(m_master) != m_baud) {
            // Drops a half-received frame, so that its start is not joined to bytes that arrive
            // after the speed is right again. The parser is touched by this thread alone while it
            // runs, hence no lock.
            m_parser.reset();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ignoredBytes += uint64_t(n);
            continue;
        }
        const QVector<SimHostParser::Frame> frames = m_parser.feed(buf, int(n));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Copies the parser's count under the lock, so badHostFrames can answer from another
            // thread without touching the parser.
            m_badHostFrames = m_parser.badFrames();
        }
        for (const SimHostParser::Frame &f : frames)
            handleFrame(f.id, f.payload);
    }
}

// Offers a frame first to the test's handler, then to the parameter commands, then to the built-in
// ones; the first to accept it ends the search. A handler that returns true therefore suppresses
// the normal reaction. Frames of any other size than 24 bytes count in m_hostFrames but do not
// appear in commands().
void SimModule::handleFrame(uint16_t id, const QByteArray &payload)
{
    HostCommand cmd;
    cmd.id = id;
    cmd.payload = payload;
    // A long command is six 4-byte fields: two floats, two unsigned and two signed integers.
    // longCommandPayload writes the same offsets, so both have to change together.
    if (payload.size() == 24) {
        cmd.isLong = true;
        cmd.cm1 = getF(payload, 0);
        cmd.cm2 = getF(payload, 4);
        cmd.cm3 = get32(payload, 8);
        cmd.cm4 = get32(payload, 12);
        cmd.cm5 = int32_t(get32(payload, 16));
        cmd.cm6 = int32_t(get32(payload, 20));
    }
    CommandHandler handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        cmd.timeMs = uptimeMsLocked();
        ++m_hostFrames;
        // A copy is called, so setCommandHandler may replace the member meanwhile. The old handler
        // can still finish one call after being replaced.
        handler = m_handler;
    }
    // Without the lock, so that the handler can use the public methods.
    if (!(handler && handler(cmd, *this))) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!handleParamLocked(cmd))
            handleBuiltInLocked(cmd);
    }
    // Counted once its effect is in place: whoever waits for a command also
    // sees what it did (a stopped stream, a queued answer).
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (cmd.isLong) {
            m_commands.append(cmd);
            ++m_commandCounts[id];
        }
    }
    m_changed.notify_all();
}

void SimModule::handleBuiltInLocked(const HostCommand &cmd)
{
    const uint16_t id = cmd.id;
    switch (id) {
    case kIdentityRequest:
        // Answered whatever the payload length, unlike the commands below that need cm1.
        ++m_identityRequests;
        queueFrameLocked(kIdentityId, identityPayload(m_identity));
        break;
    case kStreamCommand:
        if (!cmd.isLong)
            break;
        // The selector arrives as a float and is rounded, so 2.9999 still selects 3. A short frame
        // carries no selector and is skipped above.
        switch (int(std::lround(cmd.cm1))) {
        case 0: m_stream = SimStream::None; break;
        // Repeating one of these selectors restarts the schedule, and the next frame goes out at
        // once.
        case 1: startStreamLocked(SimStream::Ahrs); break;
        case 2: startStreamLocked(SimStream::Nine); break;
        case 3: startStreamLocked(SimStream::Board); break;
        case 6: startStreamLocked(SimStream::Ins); break;
        case 91: startStreamLocked(SimStream::Screening); break;
        case 5:
            if (m_stream != SimStream::Factory835) // repeated every tick: keep the schedule
                startStreamLocked(SimStream::Factory835);
            break;
        case 51:
            if (m_stream != SimStream::FactoryK500)
                startStreamLocked(SimStream::FactoryK500);
            break;
        // An unknown selector leaves the current stream running.
        default: break;
        }
        break;
    case kScreeningStep2:
        // Counts the command even if modules are set to ignore it. Those keep their old switch-on
        // time, so their reported time just goes on growing.
        ++m_screeningRestarts;
        for (int m = 0; m < kScreeningModules; ++m)
            if (!m_screeningIgnoresRestart[m])
                m_screeningOn[m] = Clock::now();
        break;
    case 9: // software reboot
        if (!cmd.isLong || m_ignoreReboot)
            break;
        ++m_reboots;
        // Stream frames are held back until this moment, and the factory clock restarts from it.
        // With a silence of 500 ms, factoryTimeMs stays at 0 for that long and then counts up. The
        // selected stream is kept and resumes by itself.
        m_silentUntil = Clock::now() + std::chrono::milliseconds(m_rebootSilenceMs);
        m_bootTime = m_silentUntil;
        break;
    case 10: // gyro calibration
        if (!cmd.isLong)
            break;
        // The result lands in entries 8 to 10 of the RAM table, where a table read finds it. No
        // frame is sent here, and flash keeps its values until a store command.
        for (int k = 0; k < 3; ++k)
            m_paramRam[8 + k] = m_gyroCalib[k];
        break;
    case kStationAck1:
    case kStationAck2:
        if (!m_ackStation)
            break;
        // The command id becomes the calibration status in the stored records, so later board
        // frames show it too. One 46774 frame is then queued at once, outside the stream schedule.
        for (QByteArray &rec : m_imuRecords)
            put32(rec, SimImuStatus::kCalibStatusOffset, id);
        queueFrameLocked(46774, boardPayload(46774, m_imuRecords, m_imuCounters));
        break;
    default:
        break;
    }
}

// Compares the number of frames that should have gone out since m_streamStart with m_streamDue,
// the number already dealt with, and makes up the difference. At 100 frames per second, 35 ms
// after the start, 3.5 is cut to 3 and the first frame adds one: 4 are due.
void SimModule::produceStream()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stream == SimStream::None)
        return;
    const double rate = m_stream == SimStream::Screening ? m_screeningRate : m_rate;
    if (Clock::now() < m_silentUntil) {
        // Rebooting: nothing goes out, and nothing is owed afterwards.
        m_streamStart = Clock::now();
        // Start and count move together on each tick of the silence, so the first frame after it
        // is due at once and no backlog has built up.
        m_streamDue = 0;
        return;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - m_streamStart).count();
    const uint64_t due = uint64_t(elapsed * rate) + 1; // the first frame at once
    // After a stall (loaded machine) catch up by at most 50 ms worth of frames
    // instead of bursting the whole gap.
    const uint64_t maxBurst = std::max<uint64_t>(1, uint64_t(rate * 0.05));
    // At 100 frames per second the limit is 5: with 4 done and 104 due, the count jumps to 99 and
    // five frames go out. The 95 skipped ones do not advance m_streamCounter. The lower limit of 1
    // matters at low rates: at 10 per second 0.5 is cut to 0, and without it nothing would ever be
    // sent.
    if (due > m_streamDue + maxBurst)
        m_streamDue = due - maxBurst;
    const bool matched = ptyLineSpeed(m_master) == m_baud;
    const bool listening = hostListeningLocked();
    while (m_streamDue < due) {
        ++m_streamDue;
        if (!listening) {
            // Building the payload still advances m_streamCounter and runs the board hook, so a
            // host that opens late joins a stream in progress. The frame does not count in
            // framesSent.
            uint16_t id = 0;
            streamPayloadLocked(id); // sent, but into a port nobody has open
            continue;
        }
        // Only unwritten bytes count towards the limit. The counter advances although no payload
        // is built, so the host sees a gap in the generated data as with real loss.
        if (m_out.size() - m_outPos > kMaxPending) {
            ++m_streamCounter;
            ++m_droppedFrames;
            continue;
        }
        uint16_t id = 0;
        const QByteArray payload = streamPayloadLocked(id);
        if (matched) {
            queueFrameLocked(id, payload);
            continue;
        }
        // With different speeds on the two ends, the host gets as many bytes as the frame would
        // have had, but scrambled. They count in garbageBytes, not in framesSent.
        QByteArray noise(payload.size() + 10, 0);
        for (char &c : noise) {
            // One xorshift step per byte. The state must not be zero, because zero maps to itself
            // and the noise would be all zeros.
            m_noise ^= m_noise << 13;
            m_noise ^= m_noise >> 17;
            m_noise ^= m_noise << 5;
            c = char(m_noise >> 24);
        }
        m_garbageBytes += uint64_t(noise.size());
        queueLocked(noise);
    }
}

// A board streaming before the host opens its port loses those bytes, as a
// closed port drops what arrives. The pty would keep them instead (its slave
// stays open here) and hand them to the host's first read as noise. The host's
// open shows as a line set up differently from how the pty came.
bool SimModule::hostListeningLocked()
{
    // Once seen, the host counts as listening until the next start, even if it closes the port in
    // between.
    if (m_hostListening)
        return true;
    termios line {};
    if (tcgetattr(m_slave, &line) != 0)
        return false;
    // Either a changed flag word or a changed speed is enough, because a host may open the port
    // with settings that differ in just one of them.
    m_hostListening = line.c_cflag != m_idleCflag || ptyLineSpeed(m_master) != m_idleSpeed;
    return m_hostListening;
}

// Sets the id and returns the payload of the next frame of the current stream. Each call uses up
// one value of m_streamCounter, so it must be called once per frame.
QByteArray SimModule::streamPayloadLocked(uint16_t &id)
{
    const uint64_t n = m_streamCounter++;
    switch (m_stream) {
    case SimStream::Ahrs: {
        id = m_ahrsWithMag ? 3 : 2;
        // A fixed sample wins over a generator, and a generator over the default curve. The
        // generator runs with the mutex held and must not call the module's public methods, or it
        // would deadlock.
        const SimAhrsSample s = m_fixedAhrs       ? m_ahrs
                             : m_ahrsGenerator ? m_ahrsGenerator(n)
                                               : defaultAhrs(n, uptimeMsLocked());
        return ahrsPayload(s, m_ahrsWithMag);
    }
    case SimStream::Nine:
        id = 1;
        // A payload set by setNine goes out unchanged, time included. The default one gets the
        // current uptime in each frame.
        return m_fixedNine ? m_ninePayload : ninePayload(uptimeMsLocked(), defaultNine(n));
    case SimStream::Ins:
        id = m_insId;
        return m_fixedIns ? m_insPayload : insPayload(defaultIns(n));
    case SimStream::Board: {
        // The ids take turns: with two of them, even frames carry the first and odd frames the
        // second. The list must not be empty, which setBoardIds sees to.
        id = m_boardIds.at(int(n % uint64_t(m_boardIds.size())));
        if (!m_boardRecordHook)
            return boardPayload(id, m_imuRecords, m_imuCounters);
        // The hook edits a copy, so its changes last for one frame and the stored records stay as
        // set. It is called once per record with the mutex held, so the public methods are off
        // limits to it.
        QVector<QByteArray> records = m_imuRecords;
        for (int i = 0; i < records.size(); ++i)
            m_boardRecordHook(n, i, records[i]);
        return boardPayload(id, records, m_imuCounters);
    }
    case SimStream::Screening:
        id = kScreeningId;
        return screeningPayloadLocked();
    case SimStream::Factory835: {
        id = kFactory835Id;
        QByteArray p = m_factory835;
        // The record is repeated as set, except that the four bytes from offset 25 are replaced by
        // the running factory clock.
        put32(p, 25, factoryTimeMsLocked());
        return p;
    }
    case SimStream::FactoryK500:
        id = kFactoryK500Id;
        return m_factoryK500;
    case SimStream::None:
        break;
    }
    return QByteArray();
}

// Writes until the pty takes no more; the rest stays queued for a later pass. Moving m_outPos
// instead of cutting the front after each write avoids shifting the buffer every time.
void SimModule::writePending()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    while (m_outPos < m_out.size()) {
        const ssize_t n = ::write(m_master, m_out.constData() + m_outPos, size_t(m_out.size() - m_outPos));
        if (n <= 0)
            break;
        // Only bytes the pty accepted are kept, so sentBytes shows the true order on the line,
        // noise and injected bytes included.
        if (m_keepSent)
            m_sent.append(m_out.constData() + m_outPos, int(n));
        m_outPos += int(n);
    }
    if (m_outPos == m_out.size()) {
        m_out.clear();
        m_outPos = 0;
        // Wakes waitForFlush, whose condition has just come true.
        m_changed.notify_all();
    } else if (m_outPos > kMaxPending) {
        // The written part is removed only once it exceeds 512 KiB, so a queue that never runs
        // empty does not grow for ever and is still seldom shifted.
        m_out.remove(0, m_outPos);
        m_outPos = 0;
    }
}

// Takes the mutex itself, so callers must have released it; that is why they queue inside an inner
// scope. After stop the descriptor is -1 and nothing happens.
void SimModule::wake()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t r = ::write(m_wakeFd, &one, sizeof one);
    }
}

void SimModule::queueLocked(const QByteArray &bytes)
{
    m_out.append(bytes);
}

// The count goes up on queueing, not on writing, so framesSent may include frames that are still
// waiting or were discarded.
void SimModule::queueFrameLocked(uint16_t id, const QByteArray &payload)
{
    m_out.append(buildFrame(id, payload));
    ++m_framesSent[id];
}

void SimModule::startStreamLocked(SimStream kind)
{
    m_stream = kind;
    m_streamStart = Clock::now();
    // Only the schedule starts afresh. m_streamCounter runs on, so generated data continue where
    // the last stream left off.
    m_streamDue = 0;
}

namespace {
// A record as a module sends it: cut or padded with zeros to its size.
QByteArray sizedRecord(const QByteArray &record, int size)
{
    QByteArray r = record.left(size);
    r.append(QByteArray(size - r.size(), '\0'));
    return r;
}
} // namespace

uint32_t SimModule::factoryTimeMsLocked() const
{
    const auto now = Clock::now();
    // During the reboot silence the boot time lies ahead. Without this check the negative
    // difference would turn into a huge unsigned number.
    if (now < m_bootTime)
        return 0;
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now - m_bootTime).count());
}

void SimModule::setFactory835Record(const QByteArray &payload)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_factory835 = sizedRecord(payload, kFactory835Size);
}

void SimModule::setFactoryK500Record(const QByteArray &payload)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_factoryK500 = sizedRecord(payload, kFactoryK500Size);
}

void SimModule::setRebootSilence(int silenceMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Negative values count as no silence. The setting is read when a reboot command arrives, so a
    // silence already running keeps its length.
    m_rebootSilenceMs = std::max(0, silenceMs);
}

void SimModule::setIgnoreReboot(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // While on, the reboot command is still recorded for the test but causes neither a silence nor
    // a count in reboots().
    m_ignoreReboot = on;
}

int SimModule::reboots() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reboots;
}

void SimModule::setGyroCalibResult(float x, float y, float z)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Held back until the gyro calibration command copies these values into the parameter table.
    m_gyroCalib[0] = x;
    m_gyroCalib[1] = y;
    m_gyroCalib[2] = z;
}

uint32_t SimModule::factoryTimeMs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return factoryTimeMsLocked();
}

uint32_t SimModule::uptimeMsLocked() const
{
    // Counts from start() and is not touched by a reboot command, unlike the factory time.
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_startTime).count());
}

// Waits until the predicate holds or the time is up, letting the caller's Qt events run in
// between. The predicate is evaluated with the mutex held, so it reads members directly and must
// not call public methods. It is tested before the deadline, so a timeout of 0 still gives one
// honest check.
template <typename Pred>
bool SimModule::waitWithEvents(int timeoutMs, Pred pred)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (pred())
                return true;
            if (Clock::now() >= deadline)
                return false;
            // Sleeps for one tick at most even without a notification, since the host's events in
            // this thread may be what makes the condition come true. The lock ends with this
            // scope, so slots run by those events can use the public methods.
            m_changed.wait_for(lock, std::chrono::milliseconds(kTickMs));
            if (pred())
                return true;
        }
        // The host under test usually lives in this thread and reads only when
        // its events run.
        QCoreApplication::processEvents();
    }
}

// ---------------------------------------------------------------- host side record

QVector<HostCommand> SimModule::commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

int SimModule::commandCount(uint16_t id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_commandCounts.find(id);
    return it == m_commandCounts.end() ? 0 : it->second;
}

int SimModule::hostFrameCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Includes short frames, which commands() and commandCount() leave out.
    return m_hostFrames;
}

// Counts commands since the last clearCommands, so an earlier one satisfies the wait at once.
// Clear first to wait for a new one, or raise minCount.
bool SimModule::waitForCommand(uint16_t id, int timeoutMs, int minCount)
{
    return waitWithEvents(timeoutMs, [&] {
        const auto it = m_commandCounts.find(id);
        return it != m_commandCounts.end() && it->second >= minCount;
    });
}

void SimModule::clearCommands()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // List and counts are cleared together so that commands() and waitForCommand agree. The total
    // in hostFrameCount is left alone.
    m_commands.clear();
    m_commandCounts.clear();
}

uint64_t SimModule::ignoredBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ignoredBytes;
}

uint64_t SimModule::badHostFrames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_badHostFrames;
}

int SimModule::identityRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_identityRequests;
}

// ---------------------------------------------------------------- behaviour

void SimModule::setIdentity(const SimIdentity &identity)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_identity = identity;
}

SimIdentity SimModule::identity() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_identity;
}

void SimModule::setAckStationCommands(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ackStation = on;
}

void SimModule::setCommandHandler(CommandHandler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty handler brings back the built-in reactions for all commands.
    m_handler = std::move(handler);
}

void SimModule::startStream(SimStream kind)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        startStreamLocked(kind);
    }
    wake();
}

void SimModule::stopStream()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Frames already queued are still written; discardPending drops them.
    m_stream = SimStream::None;
}

SimStream SimModule::stream() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stream;
}

void SimModule::setStreamRate(double framesPerSecond)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The limits keep the schedule's arithmetic sensible: no zero or negative rate reaches
    // produceStream. The screening stream has a rate of its own.
    m_rate = std::clamp(framesPerSecond, 1.0, 20000.0);
    // Restart the schedule so that the new rate holds from now on.
    m_streamStart = Clock::now();
    // Must be reset along with the start time. With 1000 frames on the old count and 1 due on the
    // new schedule, the stream would stand still until it had caught up.
    m_streamDue = 0;
}

void SimModule::setAhrsWithMag(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ahrsWithMag = on;
}

void SimModule::setInsId(uint16_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_insId = id;
}

// Keeps the ids that have a known record length, in the given order and with duplicates: listing
// an id twice among three makes it two thirds of the frames. If none is left, 46772 is used, so
// the list does not become empty.
void SimModule::setBoardIds(const QVector<uint16_t> &ids)
{
    QVector<uint16_t> valid;
    for (uint16_t id : ids)
        if (boardRecordLength(id) > 0)
            valid.append(id);
    if (valid.isEmpty())
        valid.append(46772);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_boardIds = valid;
}

void SimModule::setAhrs(const SimAhrsSample &sample)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Each frame then carries this sample, time included, until a generator is set or clearAhrs is
    // called.
    m_ahrs = sample;
    m_fixedAhrs = true;
}

void SimModule::setAhrsGenerator(std::function<SimAhrsSample(uint64_t)> generator)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ahrsGenerator = std::move(generator);
    // Has to be cleared here, because a fixed sample would otherwise hide the new generator. The
    // generator receives the running frame number.
    m_fixedAhrs = false;
}

void SimModule::clearAhrs()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fixedAhrs = false;
    m_ahrsGenerator = nullptr;
}

void SimModule::setIns(const SimInsSample &sample, const QByteArray &base)
{
    // Built before the lock is taken, to hold up the worker as little as possible. Ins frames then
    // repeat these bytes until the next call.
    const QByteArray payload = insPayload(sample, base);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_insPayload = payload;
    m_fixedIns = true;
}

void SimModule::setNine(uint32_t timeMs, const QVector<float> &values)
{
    const QByteArray payload = ninePayload(timeMs, values);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ninePayload = payload;
    m_fixedNine = true;
}

void SimModule::setImuRecord(int imu, const QByteArray &record144)
{
    if (imu < 0 || imu >= kBoardImus)
        return;
    // Brings the record to its full size, cutting or padding with zeros, since boardPayload and
    // the station answer write and read at fixed offsets.
    QByteArray rec = record144.left(SimImuStatus::kSize);
    rec.append(QByteArray(SimImuStatus::kSize - rec.size(), 0));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_imuRecords[imu] = rec;
}

QByteArray SimModule::imuRecord(int imu) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An index outside the list gives an empty array instead of an assertion.
    return m_imuRecords.value(imu);
}

void SimModule::setImuCounter(int imu, uint16_t counter)
{
    if (imu < 0 || imu >= kBoardImus)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The simulator does not step this counter by itself: frames repeat the value until it is set
    // again.
    m_imuCounters[imu] = counter;
}

uint16_t SimModule::imuCounter(int imu) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_imuCounters.value(imu);
}

void SimModule::setBoardRecordHook(BoardRecordHook hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_boardRecordHook = std::move(hook);
}

// ---------------------------------------------------------------- output

void SimModule::sendFrame(uint16_t id, const QByteArray &payload)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        queueFrameLocked(id, payload);
    }
    wake();
}

void SimModule::injectRaw(const QByteArray &bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        queueLocked(bytes);
    }
    wake();
}

// Sends just the first cutAt bytes of a valid frame: 6 leaves the bare header. A negative value
// sends nothing, and one beyond the end sends the whole frame.
void SimModule::injectTornFrame(uint16_t id, const QByteArray &payload, int cutAt)
{
    injectRaw(buildFrame(id, payload).left(std::max(0, cutAt)));
}

void SimModule::injectCorruptFrame(uint16_t id, const QByteArray &payload)
{
    QByteArray f = buildFrame(id, payload);
    // Flips one bit in the first CRC byte, so the check fails while id, length and payload stay
    // intact. Going through injectRaw, the frame does not count in framesSent.
    f[6 + payload.size()] = char(f.at(6 + payload.size()) ^ 0x01);
    injectRaw(f);
}

void SimModule::injectZeroLength(uint16_t id)
{
    // Just the six header bytes with a length of zero and no CRC. An empty payload passed to
    // buildFrame would give 10 bytes instead.
    QByteArray f(6, 0);
    f[0] = char(0xAA);
    f[1] = char(0x55);
    put16(f, 2, id);
    injectRaw(f);
}

uint64_t SimModule::framesSent(uint16_t id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_framesSent.find(id);
    return it == m_framesSent.end() ? 0 : it->second;
}

uint64_t SimModule::garbageBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_garbageBytes;
}

uint64_t SimModule::droppedFrames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_droppedFrames;
}

bool SimModule::waitForFlush(int timeoutMs)
{
    // Flushed means handed to the pty; the host may not have read it yet. With a stream running,
    // the queue can fill again right after this returns.
    return waitWithEvents(timeoutMs, [&] { return m_outPos >= m_out.size(); });
}

void SimModule::discardPending()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_out.clear();
    m_outPos = 0;
    // Bytes already written wait as input on the slave side, so they are dropped there. Otherwise
    // the host would still read them after the queue was emptied.
    if (m_slave >= 0)
        tcflush(m_slave, TCIFLUSH);
}

void SimModule::setKeepSentBytes(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keepSent = on;
}

QByteArray SimModule::sentBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sent;
}

void SimModule::clearSentBytes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sent.clear();
}

// ---------------------------------------------------------------- offline builders

QByteArray SimModule::buildFrame(uint16_t id, const QByteArray &payload)
{
    // The order of the sync bytes tells the direction: AA 55 comes from the module, 55 AA from the
    // host.
    return frameWithSync(0xAA, 0x55, id, payload);
}

QByteArray SimModule::buildHostFrame(uint16_t id, const QByteArray &payload)
{
    return frameWithSync(0x55, 0xAA, id, payload);
}

QByteArray SimModule::longCommandPayload(float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6)
{
    QByteArray p(24, 0);
    putF(p, 0, cm1);
    putF(p, 4, cm2);
    put32(p, 8, cm3);
    put32(p, 12, cm4);
    put32(p, 16, uint32_t(cm5));
    put32(p, 20, uint32_t(cm6));
    return p;
}

QByteArray SimModule::buildHostCommand(uint16_t id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5,
                                       int32_t cm6)
{
    return buildHostFrame(id, longCommandPayload(cm1, cm2, cm3, cm4, cm5, cm6));
}

// Fields are written by offset because they are not aligned: the words after the 2-byte model
// start at 10. Bytes 26 to 29 and 31 stay zero.
QByteArray SimModule::identityPayload(const SimIdentity &id)
{
    QByteArray p(34, 0);
    put32(p, 0, id.softwareVersion);
    put32(p, 4, id.hardwareVersion);
    put16(p, 8, id.model);
    put32(p, 10, id.sn0);
    put32(p, 14, id.sn1);
    put32(p, 18, id.sn2);
    put32(p, 22, id.boardWord);
    p[30] = char(id.masterSlave);
    p[32] = char(id.configFault);
    p[33] = char(id.calibFault);
    return p;
}

QByteArray SimModule::ahrsPayload(const SimAhrsSample &s, bool withMag)
{
    QByteArray p(withMag ? 56 : 44, 0);
    put32(p, 0, s.timeMs);
    const float values[] = {s.pitch,   s.roll,    s.yaw,     s.acc[0], s.acc[1], s.acc[2], s.gyro[0],
                            s.gyro[1], s.gyro[2], s.temp,    s.mag[0], s.mag[1], s.mag[2]};
    // The magnetometer values come last, so leaving them out only shortens the payload: 4 + 13 * 4
    // is 56 bytes, 4 + 10 * 4 is 44.
    const int count = withMag ? 13 : 10;
    for (int i = 0; i < count; ++i)
        putF(p, 4 + 4 * i, values[i]);
    return p;
}

QByteArray SimModule::ninePayload(uint32_t timeMs, const QVector<float> &values)
{
    QByteArray p(928, 0);
    put32(p, 0, timeMs);
    // Room for 33 samples of 7 floats after the time: 4 + 231 * 4 is 928 bytes. Extra values are
    // ignored and missing ones stay zero.
    const int count = std::min<int>(values.size(), 33 * 7);
    for (int i = 0; i < count; ++i)
        putF(p, 4 + 4 * i, values.at(i));
    return p;
}

// Fills the payload with a pattern in which neighbouring bytes differ: 11, 48, 85 and so on. Bytes
// not covered by a named field can then be told apart from zeros.
QByteArray SimModule::insFiller()
{
    QByteArray p(312, 0);
    for (int i = 0; i < p.size(); ++i)
        p[i] = char((i * 37 + 11) & 0xFF);
    return p;
}

QByteArray SimModule::insPayload(const SimInsSample &s, const QByteArray &base)
{
    // A base of any other size than 312 bytes is replaced by the filler. The fields below cover
    // bytes 36 to 112 without gaps; everything else comes from the base.
    QByteArray p = base.size() == 312 ? base : insFiller();
    put32(p, 36, s.ppsTimeUs);
    put32(p, 40, s.revcTimeUs);
    put32(p, 44, s.itow);
    p[48] = char(s.fixType);
    p[49] = char(s.numSv);
    put32(p, 50, uint32_t(s.lat));
    put32(p, 54, uint32_t(s.lon));
    put32(p, 58, uint32_t(s.alt));
    putF(p, 62, s.vn);
    putF(p, 66, s.ve);
    putF(p, 70, s.vd);
    putF(p, 74, s.gSpeed);
    putF(p, 78, s.headMot);
    putF(p, 82, s.hAcc);
    putF(p, 86, s.sAcc);
    put16(p, 90, s.diffAge);
    put32(p, 92, s.drtkItow);
    p[96] = char(s.drtkFixType);
    putF(p, 97, s.drtkHeading);
    putF(p, 101, s.drtkHeadingStd);
    putF(p, 105, s.drtkPitch);
    putF(p, 109, s.drtkPitchStd);
    return p;
}

// Each length is 144 plus a whole number of 28-byte samples: 32 of them for 46772, 8 for 46773, 4
// for the other two. A length of 0 marks an unknown id, which setBoardIds and boardPayload rely
// on; a new id has to be added here first.
int SimModule::boardRecordLength(uint16_t id)
{
    switch (id) {
    case 46772: return 1040;
    case 46773: return 368;
    case 46774:
    case 46776: return 256;
    default: return 0;
    }
}

// Builds the header, one record per IMU and then a 16-bit counter per IMU. Missing records are
// sent as zeros and missing counters as 0, while an unknown id gives an empty payload.
QByteArray SimModule::boardPayload(uint16_t id, const QVector<QByteArray> &records, const QVector<uint16_t> &counters)
{
    const int len = boardRecordLength(id);
    if (len == 0)
        return QByteArray();
    const int counterAt = kBoardHeader + kBoardImus * len;
    QByteArray p(counterAt + 2 * kBoardImus, 0);
    for (int i = 0; i < kBoardImus; ++i) {
        QByteArray rec = records.value(i).left(SimImuStatus::kSize);
        rec.append(QByteArray(SimImuStatus::kSize - rec.size(), 0));
        const int at = kBoardHeader + i * len;
        std::memcpy(p.data() + at, rec.constData(), kRecordHead);
        // The tail sits at the end of the enlarged record. For a length of 256 the head fills
        // bytes 0 to 31, four further samples 32 to 143, and the tail 144 to 255.
        std::memcpy(p.data() + at + len - kBoardTail, rec.constData() + kRecordHead, kBoardTail);
        // Further samples between head and tail: the first one with a small drift.
        const int samples = (len - SimImuStatus::kSize) / kSampleBytes;
        for (int k = 1; k <= samples; ++k)
            for (int j = 0; j < 7; ++j) {
                // Each further sample is the record's own sample plus a step that differs per
                // sample and value: for k = 2 and j = 3, 0.001 * 8 adds 0.008. A sample read in
                // the wrong order therefore shows.
                const float first = getF(rec, SimImuStatus::kSampleOffset + 4 * j);
                putF(p, at + kRecordHead + (k - 1) * kSampleBytes + 4 * j, first + 0.001f * float(k * (j + 1)));
            }
        put16(p, counterAt + 2 * i, counters.value(i));
    }
    return p;
}

QByteArray SimModule::statusRecord(const SimImuStatus &s)
{
    QByteArray r(SimImuStatus::kSize, 0);
    put32(r, SimImuStatus::kTimeOffset, uint32_t(s.timeMs));
    const float values[] = {s.acc[0], s.acc[1], s.acc[2], s.gyro[0], s.gyro[1], s.gyro[2], s.temp};
    for (int i = 0; i < 7; ++i)
        putF(r, SimImuStatus::kSampleOffset + 4 * i, values[i]);
    put32(r, SimImuStatus::kCalibStatusOffset, uint32_t(s.calibStatus));
    put32(r, SimImuStatus::kCalibFlagOffset, uint32_t(s.calibFlag));
    put32(r, SimImuStatus::kCalibFlagHOffset, uint32_t(s.calibFlagH));
    put32(r, SimImuStatus::kSoftwareVerOffset, uint32_t(s.softwareVer));
    put32(r, SimImuStatus::kHardwareVerOffset, uint32_t(s.hardwareVer));
    // A long serial number is cut to its field, and a short one is followed by the zeros the
    // record was filled with.
    const QByteArray sn = s.sn.left(SimImuStatus::kSnSize);
    std::memcpy(r.data() + SimImuStatus::kSnOffset, sn.constData(), size_t(sn.size()));
    return r;
}

// Packs up to four characters with the first in the lowest byte: "B001" becomes 0x31303042. It
// stops at the terminating zero, so shorter strings leave the upper bytes zero.
uint32_t SimModule::boardWord(const char *fourChars)
{
    uint32_t w = 0;
    for (int i = 0; i < 4 && fourChars[i]; ++i)
        w |= uint32_t(uint8_t(fourChars[i])) << (8 * i);
    return w;
}

// Apart from the time, the sample depends on the frame number alone, so a test can compute the
// expected values for itself.
SimAhrsSample SimModule::defaultAhrs(uint64_t frame, uint32_t timeMs)
{
    const double t = double(frame);
    SimAhrsSample s;
    s.timeMs = timeMs;
    s.pitch = float(2.0 * std::sin(t * 0.010));
    s.roll = float(3.0 * std::cos(t * 0.013));
    // A sawtooth: it starts at -180, passes 0 at frame 1800 and jumps back after 3600 frames,
    // which exercises the wrap of an angle.
    s.yaw = float(std::fmod(t * 0.1, 360.0) - 180.0);
    s.acc[0] = float(0.01 * std::sin(t * 0.1));
    s.acc[1] = float(-0.02 * std::cos(t * 0.1));
    s.acc[2] = float(1.0 + 0.001 * std::sin(t * 0.07));
    s.gyro[0] = float(0.5 * std::sin(t * 0.02));
    s.gyro[1] = float(-0.3 * std::cos(t * 0.02));
    s.gyro[2] = float(0.1 * std::sin(t * 0.03));
    s.temp = float(25.0 + 0.001 * double(frame % 1000));
    s.mag[0] = float(0.20 + 0.01 * std::sin(t * 0.01));
    s.mag[1] = float(-0.10 + 0.01 * std::cos(t * 0.01));
    s.mag[2] = 0.45f;
    return s;
}

SimInsSample SimModule::defaultIns(uint64_t frame)
{
    SimInsSample s;
    // One frame stands for 10 ms in both clocks: at frame 100 this is 1000000 us and itow has
    // advanced by 1000 ms. The 32-bit microsecond value wraps after some 429000 frames.
    s.ppsTimeUs = uint32_t(frame * 10000u);
    s.revcTimeUs = s.ppsTimeUs + 120;
    s.itow = uint32_t(345600000u + frame * 10u);
    s.fixType = 3;
    s.numSv = 18;
    s.lat = int32_t(399042000 + int64_t(frame % 1000));
    s.lon = 1164074000;
    s.alt = 50000;
    s.vn = 0.10f;
    s.ve = -0.05f;
    s.vd = 0.01f;
    s.gSpeed = 0.11f;
    s.headMot = float(std::fmod(double(frame) * 0.5, 360.0));
    s.hAcc = 0.8f;
    s.sAcc = 0.05f;
    s.diffAge = 1;
    s.drtkItow = s.itow;
    s.drtkFixType = 4;
    s.drtkHeading = float(90.0 + 0.01 * double(frame % 100));
    s.drtkHeadingStd = 0.2f;
    s.drtkPitch = 1.0f;
    s.drtkPitchStd = 0.3f;
    return s;
}

QVector<float> SimModule::defaultNine(uint64_t frame)
{
    QVector<float> v;
    v.reserve(33 * 7);
    for (int k = 0; k < 33; ++k) {
        // The sample number runs on across frames: frame 1 ends at 65 and frame 2 starts at 66, so
        // the curves have no jump at a frame boundary.
        const double t = double(frame * 33 + uint64_t(k));
        v << float(0.01 * std::sin(t * 0.01)) << float(-0.01 * std::cos(t * 0.01)) << float(1.0)
          << float(0.2 * std::sin(t * 0.003)) << float(0.1 * std::cos(t * 0.003)) << float(-0.05) << 30.0f;
    }
    return v;
}

// Gives each IMU its own values, so that swapped records are noticed: IMU 3 has time 1003,
// temperature 25.3, version 103 and serial number SIMIMU03.
SimImuStatus SimModule::defaultImuStatus(int imu)
{
    SimImuStatus s;
    s.timeMs = 1000 + imu;
    s.acc[2] = 1.0f;
    s.temp = 25.0f + 0.1f * float(imu);
    s.softwareVer = 100 + imu;
    s.hardwareVer = 2;
    s.sn = QByteArray("SIMIMU") + QByteArray::number(imu).rightJustified(2, '0');
    return s;
}

// ---------------------------------------------------------------- parameters

namespace {

// Size of one export slot file in bytes, and the zero-based number of its last 128-byte chunk.
struct ExportGeometry {
    int slotSize;
    int lastChunk;
};
ExportGeometry exportGeometry(bool calib)
{
    // The chunk number follows from the size: 157 * 128 is 20096 and leaves 88 bytes for the last
    // chunk, 46 * 128 is 5888 and leaves 16. A changed size needs a matching chunk number.
    return calib ? ExportGeometry{20184, 157} : ExportGeometry{5904, 46};
}

} // namespace

QVector<float> SimModule::defaultParamTable()
{
    QVector<float> t(kParamEntries, 0.0f);
    t[0] = 20240101;  // software version
    t[1] = 3;         // hardware version
    t[2] = 7;         // parameter version
    t[3] = 115200;    // baud
    t[5] = 10;        // automatic gyro-bias removal on
    t[8] = 0.00123f;  // gyro biases
    t[9] = -0.000456f;
    t[10] = 1.5e-5f;
    t[16] = 0.1f;
    t[17] = -0.2f;
    t[18] = 0.3f;
    t[21] = 100;      // ODR
    t[25] = 1;        // AHRS stream at start
    t[31] = 0x23;     // filters
    t[34] = 5;
    t[40] = 3.14159274f;
    t[100] = 100;     // an entry whose value collides with the check's ack value
    // Must come last, because it covers entries 0 to 125. A test that changes an entry afterwards
    // has to compute it again.
    t[126] = paramTableCrc(t);
    return t;
}

// Computes the CRC over the first 126 entries as raw bytes, a shorter table counting as filled up
// with zeros. The returned float merely carries the CRC's bits: it can be a NaN, so compare it
// bytewise and do no arithmetic with it.
float SimModule::paramTableCrc(const QVector<float> &entries)
{
    uint8_t bytes[126 * 4] = {};
    for (int i = 0; i < 126 && i < entries.size(); ++i)
        std::memcpy(bytes + 4 * i, &entries[i], 4);
    const uint32_t crc = crc32Update(1, bytes, sizeof bytes);
    float f;
    std::memcpy(&f, &crc, 4);
    return f;
}

void SimModule::setParamTable(const QVector<float> &entries)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paramRam = entries;
    // Command handling indexes the table up to kParamEntries, so its size is fixed here. Entry 126
    // is taken as given and not recomputed.
    m_paramRam.resize(kParamEntries);
    m_paramFlash = m_paramRam;
}

QVector<float> SimModule::paramTable() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_paramRam;
}

QVector<float> SimModule::paramFlash() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_paramFlash;
}

int SimModule::paramStores() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_paramStores;
}

int SimModule::paramEntryWrites(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_paramWrites.find(index);
    return it == m_paramWrites.end() ? 0 : it->second;
}

void SimModule::setParamAckDrop(int index, int times)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A positive number withholds that many acknowledgements for the entry, a negative one
    // withholds them without end, and 0 restores them. The write itself still takes place.
    m_paramAckDrops[index] = times;
}

void SimModule::setParamCorruptEntry(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The entry is altered only as it is sent. The stored table stays right, so the host's table
    // check still succeeds while its copy is wrong.
    m_paramCorrupt = index;
}

void SimModule::setParamStoreConfirm(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // While off, a store request changes nothing in flash and gets no answer.
    m_paramStoreConfirm = on;
}

void SimModule::setRetestBlock(const QVector<uint32_t> &words)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_retestBlock = words;
}

// Puts the length into the low half of the first word and a CRC into the last. For 512 bytes there
// are 128 words, and the CRC covers the first 127. The length goes in first because the CRC
// includes it.
QVector<uint32_t> SimModule::sealRetestBlock(QVector<uint32_t> words, int lengthBytes)
{
    const int n = lengthBytes / 4;
    words.resize(n);
    if (n == 0)
        return words;
    words[0] = (words[0] & 0xFFFF0000u) | uint32_t(lengthBytes & 0xFFFF);
    words[n - 1] = crc32Update(1, reinterpret_cast<const uint8_t *>(words.constData()), uint32_t(4 * (n - 1)));
    return words;
}

QByteArray SimModule::sealExportFile(bool calib, const QByteArray &content)
{
    const int size = exportGeometry(calib).slotSize;
    // Leaves room for the CRC in the last four bytes, then pads to the slot size. The size
    // overwrites the first two bytes of the content before the CRC is taken over it.
    QByteArray f = content.left(size - 4);
    f.append(QByteArray(size - f.size(), '\0'));
    put16(f, 0, uint16_t(size));
    const uint32_t crc = crc32Update(1, reinterpret_cast<const uint8_t *>(f.constData()), uint32_t(size - 4));
    put32(f, size - 4, crc);
    return f;
}

void SimModule::setExportFiles(bool calib, const QVector<QByteArray> &slotFiles)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QVector<QByteArray> &files = m_exportFiles[calib ? 1 : 0];
    files = slotFiles;
    // Fixes the list at 16 slots. Slots not given stay empty and are reported as absent; a file
    // that is present must have the full slot size, as sealExportFile makes it.
    files.resize(16);
}

// Answers with the value at offset 0 and the index at offset 8. An index beyond the table is
// answered too, with the value 0.
void SimModule::sendTableEntryLocked(uint32_t index)
{
    QByteArray p(12, '\0');
    float v = index < uint32_t(m_paramRam.size()) ? m_paramRam[int(index)] : 0.0f;
    if (int(index) == m_paramCorrupt)
        v = v * 2.0f + 1.0f;
    putF(p, 0, v);
    put32(p, 8, index);
    queueFrameLocked(30000, p);
}

// Sends the same chunk number of all 16 slots in one frame. Each slot takes 134 bytes: 128 of
// data, the chunk number and a word count. 16 * 134 is 2144, and the byte after that holds the
// number of filled slots.
void SimModule::sendExportChunkLocked(bool calib, uint32_t chunk)
{
    const QVector<QByteArray> &files = m_exportFiles[calib ? 1 : 0];
    const ExportGeometry g = exportGeometry(calib);
    QByteArray p(2145, '\0');
    int detected = 0;
    for (int slot = 0; slot < 16; ++slot) {
        const QByteArray file = slot < files.size() ? files.at(slot) : QByteArray();
        const int at = 134 * slot;
        put32(p, at + 128, chunk);
        if (file.isEmpty()) {
            put16(p, at + 132, 0);
            continue;
        }
        ++detected;
        const int from = int(chunk) * 128;
        // The last chunk is shorter: for calibration files chunk 157 starts at 20096, so 88 bytes
        // are copied and the word count is 22. The rest of its space stays zero.
        const int bytes = std::max(0, std::min(128, g.slotSize - from));
        std::memcpy(p.data() + at, file.constData() + from, size_t(bytes));
        put16(p, at + 132, uint16_t(bytes / 4));
    }
    p[2144] = char(detected);
    queueFrameLocked(calib ? 25016 : 25017, p);
}

// Returns true when the command belongs to the parameter or export protocol, even if it is left
// unanswered; false passes it on to the built-in commands.
bool SimModule::handleParamLocked(const HostCommand &cmd)
{
    auto ack = [this](uint16_t value) {
        QByteArray p(4, '\0');
        put16(p, 0, 30004);
        put16(p, 2, value);
        queueFrameLocked(30013, p);
    };
    auto writeEntry = [&](uint32_t index, float value) {
        if (index >= uint32_t(kParamEntries))
            return;
        // Writing and counting come before the dropped acknowledgement, so the host sees just a
        // lost reply. A write repeated for that reason counts twice in paramEntryWrites.
        m_paramRam[int(index)] = value;
        ++m_paramWrites[int(index)];
        auto drop = m_paramAckDrops.find(int(index));
        if (drop != m_paramAckDrops.end() && drop->second != 0) {
            if (drop->second > 0)
                --drop->second;
            return;
        }
        ack(uint16_t(index));
    };
    auto store = [&](uint16_t ackValue) {
        if (!m_paramStoreConfirm)
            return;
        m_paramFlash = m_paramRam;
        ++m_paramStores;
        ack(ackValue);
    };

    if (!cmd.isLong) {
        // The host's acknowledgement of a table entry paces a table read.
        if (cmd.id == 30013 && cmd.payload.size() == 4 && m_tablePass >= 0) {
            // The second 16-bit value, low byte first, names the entry being acknowledged. Only
            // the entry sent last moves the read on, so a late or doubled acknowledgement cannot
            // skip one. After the last entry -1 marks that no read is under way.
            const uint16_t value = uint16_t(uint8_t(cmd.payload[2]) | uint8_t(cmd.payload[3]) << 8);
            if (value == m_tablePass) {
                m_tablePassTime = Clock::now();
                if (m_tablePass + 1 < kParamEntries)
                    sendTableEntryLocked(uint32_t(++m_tablePass));
                else
                    m_tablePass = -1;
            }
        }
        return cmd.id == 30013;
    }
    switch (cmd.id) {
    case 5:
        // Two commands store the table and differ only in the acknowledged value: 1 here, 300 for
        // command 30009.
        store(1);
        return true;
    case 6:
        sendTableEntryLocked(cmd.cm3);
        return true;
    case 14:
    case 30004:
        writeEntry(cmd.cm3, cmd.cm1);
        return true;
    case 30000:
        // Repeated requests while a read is under way (the page sends three)
        // do not restart it; a stalled one restarts after a second.
        if (m_tablePass >= 0 && Clock::now() - m_tablePassTime < std::chrono::seconds(1))
            return true;
        m_tablePass = 0;
        m_tablePassTime = Clock::now();
        sendTableEntryLocked(0);
        return true;
    case 30002: {
        // Sends the block in pieces of 64 words, each with its start and word count: 150 words go
        // out as 64, 64 and 22, starting at 0, 64 and 128. No acknowledgement is awaited, and an
        // empty block sends nothing.
        const int n = m_retestBlock.size();
        for (int start = 0; start < n; start += 64) {
            const int count = std::min(64, n - start);
            QByteArray p(262, '\0');
            for (int k = 0; k < count; ++k)
                put32(p, 4 * k, m_retestBlock[start + k]);
            put32(p, 256, uint32_t(start));
            put16(p, 260, uint16_t(count));
            queueFrameLocked(174, p);
        }
        return true;
    }
    case 30009:
        store(300);
        return true;
    case 30011:
    {
        // Bitwise: the CRC word need not be a number as a float.
        const float crc = paramTableCrc(m_paramRam);
        if (std::memcmp(&crc, &m_paramRam[126], 4) == 0)
            ack(100);
    }
        return true;
    case 25016:
    case 25017: {
        const bool calib = cmd.id == 25016;
        // Chunk last sent for this kind of export, or -1 when none is under way. The two kinds
        // advance independently.
        int &next = m_exportChunk[calib ? 1 : 0];
        const int last = exportGeometry(calib).lastChunk;
        // A zero in cm1 starts the export again from chunk 0 at any time. Otherwise cm2 must name
        // the chunk sent last: once chunk 0 is acknowledged, a second acknowledgement of 0 is
        // ignored because 1 is now expected.
        if (cmd.cm1 == 0.0f) { // the request
            next = 0;
            sendExportChunkLocked(calib, 0);
        } else if (next >= 0 && int(cmd.cm2) == next) { // the host's acknowledgement of a chunk
            if (next < last)
                sendExportChunkLocked(calib, uint32_t(++next));
            else
                next = -1;
        }
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------- screening

QByteArray SimModule::defaultScreeningRecord(int module)
{
    // The first four bytes are left zero, since screeningPayloadLocked fills them with the time
    // since switch-on. Several fields depend on the module number, so that swapped records show.
    QByteArray r(kScreeningRecordSize, 0);
    put32(r, 4, 20240101);          // software_ver
    put32(r, 8, 3);                 // hardware_ver
    put32(r, 12, boardWord("B001")); // board_ver
    put32(r, 16, 2026);             // serial number words
    put32(r, 20, 1231);
    put32(r, 24, uint32_t(100 + module));
    r[28] = 3;                      // gyro_num
    r[29] = 3;                      // accel_num
    r[30] = 2;                      // lp_type
    r[31] = 1;                      // stream_mode
    put16(r, 32, 1500);             // time_stable_us
    put16(r, 34, uint16_t(250 + module));
    r[37] = char(129);              // calib_flag
    r[41] = 0;                      // slave_status
    putF(r, 42, 1.0f + 0.001f * float(module)); // acc_norm
    for (int i = 0; i < 3; ++i) {
        // Differs by module and axis: module 2, axis 1 gives -0.001 * 3 * 2, which is -0.006.
        putF(r, 46 + 4 * i, -0.001f * float(module + 1) * float(i + 1)); // gyro_bias
        putF(r, 58 + 4 * i, 0.001f * float(module + 1));                // first bias triple
        putF(r, 70 + 4 * i, 0.0002f * float(module + 1));               // second bias triple
        putF(r, 87 + 4 * i, 0.01f * float(i + 1));                      // p_gyro_bias
    }
    r[82] = 1;
    put32(r, 83, 168000000);        // sys_clk
    for (int i = 0; i < 4; ++i)
        r[99 + i] = 1;
    return r;
}

void SimModule::setScreeningRecord(int module, const QByteArray &record124)
{
    if (module < 0 || module >= kScreeningModules)
        return;
    // Cut or padded to the record size. Its first four bytes do not reach the stream, as the
    // running time replaces them.
    const QByteArray rec = sizedRecord(record124, kScreeningRecordSize);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_screeningRecords[module] = rec;
}

QByteArray SimModule::screeningRecord(int module) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return module >= 0 && module < kScreeningModules ? m_screeningRecords[module] : QByteArray();
}

void SimModule::setScreeningIgnoresRestart(int module, bool ignores)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (module >= 0 && module < kScreeningModules)
        m_screeningIgnoresRestart[module] = ignores;
}

void SimModule::setScreeningRate(double framesPerSecond)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Separate from the general stream rate and with a much lower ceiling. The schedule is
    // restarted below for whichever stream is running.
    m_screeningRate = std::clamp(framesPerSecond, 1.0, 200.0);
    m_streamStart = Clock::now();
    m_streamDue = 0;
}

int SimModule::screeningRestarts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_screeningRestarts;
}

// Places the records at fixed positions after the header. Records beyond the module count are
// ignored and missing ones stay zero; where firstWords is too short, a record keeps its own first
// word.
QByteArray SimModule::screeningPayload(const QVector<QByteArray> &records, const QVector<uint32_t> &firstWords)
{
    QByteArray p(kScreeningFirstRecord + kScreeningModules * kScreeningRecordSize, 0);
    for (int m = 0; m < kScreeningModules && m < records.size(); ++m) {
        QByteArray rec = sizedRecord(records[m], kScreeningRecordSize);
        if (m < firstWords.size())
            put32(rec, 0, firstWords[m]);
        std::memcpy(p.data() + kScreeningFirstRecord + m * kScreeningRecordSize, rec.constData(),
                    size_t(kScreeningRecordSize));
    }
    return p;
}

QByteArray SimModule::screeningPayloadLocked() const
{
    QVector<uint32_t> words;
    const Clock::time_point now = Clock::now();
    // Milliseconds since each module was switched on. A restart command moves that moment to now,
    // so the value falls back to near zero unless the module ignores restarts.
    for (int m = 0; m < kScreeningModules; ++m)
        words.append(uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now - m_screeningOn[m]).count()));
    return screeningPayload(m_screeningRecords, words);
}
