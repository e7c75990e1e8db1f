// Port checks of the station's links. The checks compare the choices' port
// names (PortChoices::portNameOf).
#pragma once
#include <QString>
#include <QStringList>

// True when board selector `board` (0 to 14) chose the main link's port or a
// port another board selector chose. Empty choices take no part.
bool boardPortConflicts(int board, const QStringList &boardChoices, const QString &mainPortName);
// The first board selector whose port conflicts as above, -1 when none.
int firstBoardPortConflict(const QStringList &boardChoices, const QString &mainPortName);
// True when board selector `board` chose a port one of the instruments chose
// (instrumentChoices as for instrumentPortConflicts): a board toggle checks
// the instruments as the instrument toggles check the boards.
bool boardTakesInstrumentPort(int board, const QStringList &boardChoices, const QStringList &instrumentChoices);
// "串口<board + 1>的串口号冲突".
QString boardConflictText(int board);

// The station's instruments in the order of their conflict texts.
enum class StationInstrument { TurnTable = 0, Net = 1, Hothouse = 2, DcPower = 3 };
// "转台的串口号冲突", "网络的串口号冲突", "温箱的串口号冲突", "电源的串口号冲突".
QString instrumentConflictText(StationInstrument which);
// True when the instrument's port is the main link's port, another
// instrument's chosen port, or a chosen board port. instrumentChoices holds the
// four instruments' choices in enum order.
bool instrumentPortConflicts(StationInstrument which, const QStringList &instrumentChoices,
                             const QStringList &boardChoices, const QString &mainPortName);

// The box for links that take the main window's rate while that is "AUTO"
// (no rate): they are not opened. links names them ("底板6", "温箱").
QString autoBaudRefusalText(const QStringList &links);
