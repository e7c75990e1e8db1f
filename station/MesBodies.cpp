/*
 * Turns a snapshot of 16 boards with 16 IMUs each into one JSON report. The kind number selects
 * everything that varies: the server path, the flag text an IMU must show, and which extra fields
 * an item gets. body takes the expected flag first, then walks the boards and judges each IMU
 * against it.
 */
#include "MesBodies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace MesReport {

QString path(uint8_t kind)
{
    switch (kind) {
    case FullTemperature: return QStringLiteral("/api/VKAPI/FullTemperature");
    case Turntable: return QStringLiteral("/api/VKAPI/Turntable");
    case AlanRest: return QStringLiteral("/api/VKAPI/AlanRest");
    default: return QString();
    }
}

QString expectedFlag(uint8_t kind)
{
    switch (kind) {
    case FullTemperature: return QStringLiteral("129");
    case Turntable: return QStringLiteral("3999");
    case AlanRest: return QStringLiteral("8095");
    default: return QString();
    }
}

QString cpuidText(const ImuStatusRecord &r)
{
    // The length is passed explicitly because the id is raw bytes, where a zero byte must not end
    // the text. Bytes 0x0A 0xFF become "0aff".
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(r.sn), int(sizeof r.sn)).toHex());
}

QByteArray body(uint8_t kind, const MesWorkOrder &order, const MesChamberTexts &chamber, const MesBoards &boards,
                QStringList *debug)
{
    const QString expected = expectedFlag(kind);
    // Only an unknown kind has no expected flag. Going on would mark every IMU NG and give it the
    // fields of the other two reports.
    if (expected.isEmpty())
        return QByteArray();
    const auto note = [debug](const QString &line) {
        if (debug)
            *debug << line;
    };
    const bool full = kind == FullTemperature;
    QJsonArray details;
    for (int b = 1; b <= 16; ++b) {
        // Boards and IMUs count from 1 in the texts but from 0 in the arrays, so b = 1 reads
        // boards[0].
        const MesBoard &board = boards[size_t(b - 1)];
        if (!board.linked) {
            note(QStringLiteral("底板%1的串口未打开").arg(b));
            continue;
        }
        for (int i = 1; i <= 16; ++i) {
            if (board.shielded[size_t(i - 1)]) {
                note(QStringLiteral("底板%1的IMU%2被屏蔽，不上传IMU的数据").arg(b).arg(i));
                continue;
            }
            const ImuStatusRecord &r = board.imus[size_t(i - 1)];
            const QString cpuid = cpuidText(r);
            const QString actual = QString::number(uint32_t(r.calib_flag));
            note(QStringLiteral("底板%1的IMU%2的实际值为%3").arg(b).arg(i).arg(actual));
            note(QStringLiteral("底板%1的IMU%2的SN为%3").arg(b).arg(i).arg(cpuid));
            // An exact match of decimal texts, not a test of single bits: for the full-temperature
            // report 129 gives OK, while 131, which has all the bits of 129 and one more, gives
            // NG.
            const bool ok = actual == expected;
            QJsonObject item;
            item.insert(QStringLiteral("cpuid"), cpuid);
            item.insert(QStringLiteral("startTime"), order.startTime);
            item.insert(QStringLiteral("endTime"), order.endTime);
            item.insert(QStringLiteral("operatorId"), order.operatorId);
            item.insert(QStringLiteral("Equipment"), order.equipment);
            item.insert(QStringLiteral("result"), ok ? QStringLiteral("OK") : QStringLiteral("NG"));
            if (full) {
                item.insert(QStringLiteral("maxTemperature"), chamber.maxTemperature);
                item.insert(QStringLiteral("mintemperature"), chamber.minTemperature);
                item.insert(QStringLiteral("slope"), chamber.slope);
                item.insert(QStringLiteral("cycleindex"), chamber.cycles);
                item.insert(QStringLiteral("standard"), expected);
                item.insert(QStringLiteral("calibValue"), actual);
                // Stays empty for an IMU that passed; a failed fifth IMU on board 3 gives
                // "底板3的IMU5".
                const QString where = ok ? QString() : QStringLiteral("底板%1的IMU%2").arg(b).arg(i);
                if (!ok)
                    note(where);
                item.insert(QStringLiteral("baseplateIndex"), where);
            } else {
                item.insert(QStringLiteral("expCalibrationFlagBit"), expected);
                item.insert(QStringLiteral("actCalibrationFlagBit"), actual);
            }
            details.append(item);
        }
    }
    // With no board linked or all IMUs shielded, details is an empty array and a body is still
    // made, so an empty return value means an unknown kind and not a lack of data.
    note(QStringLiteral("subArray.size %1").arg(details.size()));
    QJsonObject root;
    root.insert(QStringLiteral("WONO"), order.number);
    root.insert(QStringLiteral("details"), details);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace MesReport
