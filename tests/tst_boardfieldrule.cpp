// Which status-image positions each status message writes, for the board
// links and for the replay into board 1's row, and that a short frame writes
// nothing.
#include "BoardFieldRule.h"
#include "MessageLayouts.h"

#include <QtTest>

#include <cstring>
#include <vector>

namespace {

struct Span {
    int from, to; // [from, to)
};
using Spans = QVector<Span>;

bool inSpans(const Spans &spans, int p)
{
    for (const Span &s : spans)
        if (p >= s.from && p < s.to)
            return true;
    return false;
}

// Every status message: time_ms .. temperature, calib_flag, 6pos_count ..
// lp_filter, imu_range .. accel_fuse_n, versions and cpuid.
const Spans kEvery = {{0, 32}, {36, 40}, {44, 53}, {56, 60}, {96, 136}};

// Payload of a status message whose record k holds image byte p as (k * 7 + p) % 200 + 1.
std::vector<uint8_t> statusPayload(uint16_t id, size_t length)
{
    BoardMessageLayout layout;
    boardMessageLayout(id, layout);
    std::vector<uint8_t> payload(length, 0);
    // The first 32 image bytes lie at the front of a record and the rest is aligned to its end, so
    // the extra bytes of a longer record sit between them. With a record of 200 bytes tailAt would
    // be 56, and image byte 36 would lie at 92.
    const size_t tailAt = layout.recordLength - 144;
    for (int k = 0; k < 16; ++k)
        for (int p = 0; p < 144; ++p) {
            const size_t at = 8 + size_t(layout.recordLength) * size_t(k) + (p < 32 ? size_t(p) : tailAt + size_t(p));
            // The values run from 1 to 200, so a copied byte can be mistaken neither for the
            // payload's zero filling nor for the 0xEE (238) of an untouched row. IMU 2, position
            // 36 gives (7 + 36) % 200 + 1 = 44.
            if (at < length)
                payload[at] = uint8_t((k * 7 + p) % 200 + 1);
        }
    return payload;
}

} // namespace

// QFETCH and addColumn carry values through Qt's meta-type system, which has to know this type.
// The macro must stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(Spans)

class TestBoardFieldRule : public QObject
{
    Q_OBJECT
private slots:
    void positions_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<int>("id");
        QTest::addColumn<Spans>("added"); // beyond what every status message writes
        const int link = int(BoardFieldRule::Variant::BoardLink), replay = int(BoardFieldRule::Variant::Replay);
        const Spans boardLinkFull = {{32, 36}, {40, 44}, {60, 70}, {74, 80}};
        const Spans replayFull = {{32, 36}, {40, 44}, {64, 70}};
        QTest::newRow("board link 46772") << link << 46772 << Spans{};
        QTest::newRow("board link 46773") << link << 46773 << Spans{};
        QTest::newRow("board link 46774") << link << 46774 << boardLinkFull;
        QTest::newRow("board link 46776") << link << 46776 << boardLinkFull;
        QTest::newRow("replay 46772") << replay << 46772 << Spans{};
        QTest::newRow("replay 46773") << replay << 46773 << Spans{};
        QTest::newRow("replay 46774: not 60..63 nor 74..79") << replay << 46774 << replayFull;
        QTest::newRow("replay 46776: not 60..63 nor 74..79") << replay << 46776 << replayFull;
    }
    void positions()
    {
        QFETCH(int, variant);
        QFETCH(int, id);
        QFETCH(Spans, added);
        const auto v = BoardFieldRule::Variant(variant);
        const size_t length = requiredPayloadLength(uint16_t(id));
        const std::vector<uint8_t> payload = statusPayload(uint16_t(id), length);
        ImuStatusTable::Board row;
        // A position the rule skips keeps its 0xEE, so a byte written by mistake shows up as well
        // as one left out.
        std::memset(&row, 0xEE, sizeof row);
        QCOMPARE(BoardFieldRule::apply(uint16_t(id), payload.data(), payload.size(), row, v),
                 BoardFieldRule::Result::StatusRow);
        for (int p = 0; p < 144; ++p) {
            const bool want = inSpans(kEvery, p) || inSpans(added, p);
            // writes() has to agree with what apply() really copies, position by position.
            QCOMPARE(BoardFieldRule::writes(uint16_t(id), p, v), want);
            for (int k = 0; k < 16; ++k) {
                const uint8_t got = reinterpret_cast<const uint8_t *>(&row.imu[k])[p];
                const uint8_t expected = want ? uint8_t((k * 7 + p) % 200 + 1) : uint8_t(0xEE);
                if (got != expected)
                    QFAIL(qPrintable(QStringLiteral("id %1 IMU %2 position %3: %4, expected %5")
                                         .arg(id).arg(k + 1).arg(p).arg(got).arg(expected)));
            }
        }
    }

    // A frame short of its message's full size is not decoded, 1911 included.
    void shortFrames_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<int>("id");
        // The 0 and 1 are cast to Variant in the test, and the label takes 1 for the replay, so
        // both depend on the order of that enum.
        for (int v : {0, 1})
            for (int id : {46772, 46773, 46774, 46776, 1911})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(v ? "replay" : "board link").arg(id)))
                    << v << id;
    }
    void shortFrames()
    {
        QFETCH(int, variant);
        QFETCH(int, id);
        const size_t need = requiredPayloadLength(uint16_t(id));
        std::vector<uint8_t> payload(need, 0x33);
        ImuStatusTable::Board row;
        std::memset(&row, 0xEE, sizeof row);
        const auto v = BoardFieldRule::Variant(variant);
        // The buffer holds the full message and only the length passed is one less, so the refusal
        // has to come from the length check.
        QCOMPARE(BoardFieldRule::apply(uint16_t(id), payload.data(), need - 1, row, v),
                 BoardFieldRule::Result::Ignored);
        QCOMPARE(reinterpret_cast<const uint8_t *>(&row.imu[0])[0], uint8_t(0xEE));
        // The same bytes are accepted at full length. They are 0x33 throughout, so one look at
        // position 0 serves the status messages, whose records follow an 8-byte head, as well as
        // 1911.
        QCOMPARE(BoardFieldRule::apply(uint16_t(id), payload.data(), need, row, v),
                 id == 1911 ? BoardFieldRule::Result::FirstImu : BoardFieldRule::Result::StatusRow);
        QCOMPARE(reinterpret_cast<const uint8_t *>(&row.imu[0])[0], uint8_t(0x33));
    }
};

QTEST_GUILESS_MAIN(TestBoardFieldRule)
#include "tst_boardfieldrule.moc"
