// The three MES report bodies (full temperature, turntable, Allan rest): one
// item per unshielded IMU of every linked board, in board then IMU order,
// under the work order number, as compact JSON in UTF-8.
#pragma once
#include "ImuStatusRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

struct MesWorkOrder {
    bool entered = false; // the operator confirmed the dialog
    QString number;       // "WONO"
    QString operatorId;
    QString equipment;
    QString startTime; // "yyyy_MMdd HH:mm:ss"
    QString endTime;
};

// The chamber form's four texts that the full-temperature report carries.
struct MesChamberTexts {
    QString maxTemperature;
    QString minTemperature;
    QString slope;
    QString cycles;
};

struct MesBoard {
    bool linked = false;
    std::array<bool, 16> shielded{};
    std::array<ImuStatusRecord, 16> imus{};
};
using MesBoards = std::array<MesBoard, 16>;

namespace MesReport {
enum Kind : uint8_t { FullTemperature = 0, Turntable = 1, AlanRest = 2 };

// "/api/VKAPI/FullTemperature", "/api/VKAPI/Turntable", "/api/VKAPI/AlanRest";
// empty for any other kind.
QString path(uint8_t kind);
// The calibration flag an IMU must show: "129", "3999", "8095".
QString expectedFlag(uint8_t kind);
// The 32 id bytes as 64 lowercase hexadecimal digits.
QString cpuidText(const ImuStatusRecord &r);

// The body of a kind (empty for an unknown kind). `debug` collects the lines
// the report writes as it goes (boards left out, shielded IMUs, actual values).
QByteArray body(uint8_t kind, const MesWorkOrder &order, const MesChamberTexts &chamber, const MesBoards &boards,
                QStringList *debug = nullptr);
} // namespace MesReport
