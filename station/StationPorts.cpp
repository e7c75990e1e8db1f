/*
 * Finds ports claimed more than once among the board selectors, the instruments and the main link,
 * and words the messages for the operator. Each comparison works on port names taken from the
 * choices, and a check ends early with false when its own selector names no port. No state is
 * kept, so callers pass the current choices on every call.
 */
#include "StationPorts.h"

#include "PortChoices.h"

using PortChoices::portNameOf;

bool boardPortConflicts(int board, const QStringList &boardChoices, const QString &mainPortName)
{
    // QStringList::value returns an empty string for an index outside the list, where at() would
    // assert.
    const QString port = portNameOf(boardChoices.value(board));
    if (port.isEmpty())
        return false;
    if (port == mainPortName)
        return true;
    for (int j = 0; j < boardChoices.size(); ++j)
        if (j != board && portNameOf(boardChoices.at(j)) == port)
            return true;
    return false;
}

bool boardTakesInstrumentPort(int board, const QStringList &boardChoices, const QStringList &instrumentChoices)
{
    const QString port = portNameOf(boardChoices.value(board));
    if (port.isEmpty())
        return false;
    for (const QString &instrument : instrumentChoices)
        if (portNameOf(instrument) == port)
            return true;
    return false;
}

// The scan runs upward and a clash shows from both sides, so selectors 2 and 5 on one port give 2.
int firstBoardPortConflict(const QStringList &boardChoices, const QString &mainPortName)
{
    for (int i = 0; i < boardChoices.size(); ++i)
        if (boardPortConflicts(i, boardChoices, mainPortName))
            return i;
    return -1;
}

QString boardConflictText(int board)
{
    return QStringLiteral("串口") + QString::number(board + 1) + QStringLiteral("的串口号冲突");
}

QString instrumentConflictText(StationInstrument which)
{
    // Indexed by the enum's value, so the order must follow StationInstrument and a new instrument
    // needs its text here.
    static const char *const texts[] = {"转台的串口号冲突", "网络的串口号冲突", "温箱的串口号冲突",
                                        "电源的串口号冲突"};
    return QString::fromUtf8(texts[int(which)]);
}

bool instrumentPortConflicts(StationInstrument which, const QStringList &instrumentChoices,
                             const QStringList &boardChoices, const QString &mainPortName)
{
    const QString port = portNameOf(instrumentChoices.value(int(which)));
    if (port.isEmpty())
        return false;
    if (port == mainPortName)
        return true;
    for (int k = 0; k < instrumentChoices.size(); ++k)
        if (k != int(which) && portNameOf(instrumentChoices.at(k)) == port)
            return true;
    for (const QString &board : boardChoices)
        if (portNameOf(board) == port)
            return true;
    return false;
}

QString autoBaudRefusalText(const QStringList &links)
{
    return QStringLiteral("主串口波特率为AUTO，以下串口没有打开：") + links.join(QStringLiteral("、")) +
           QStringLiteral("。请选择固定波特率后重新连接。");
}
