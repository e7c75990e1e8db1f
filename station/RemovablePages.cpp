/*
 * Derives positions, names, tab widgets and insertion indexes from one ordered name table. A
 * position is the table index plus one, which leaves 0 free for unknown names. The functions hold
 * no state, and insertIndex builds on position and widgetOf.
 */
#include "RemovablePages.h"

namespace {
// Position 2 names a page that does not exist; it only counts in the order.
const char *const kNames[RemovablePages::kCount] = {
    "标定统计", "带转台温箱-手动", "带转台温箱-自动", "转台手动", "转台自动", "温箱手动", "温箱自动", "电源控制", "IMU",
    "底板9",    "底板10",          "底板11",          "底板12",   "底板13",   "底板14",   "底板15",   "底板16",
};
// Position of "底板9". Positions from here up belong to the bottom widget, so this number must move
// with any name inserted earlier in the table.
constexpr int kFirstBottom = 10;
// "汇总" and "底板1" … "底板8" stay before the removable boards.
constexpr int kFixedBottomPages = 9;
} // namespace

int RemovablePages::position(const QString &name)
{
    for (int i = 0; i < kCount; ++i)
        if (name == QString::fromUtf8(kNames[i]))
            return i + 1;
    return 0;
}

QString RemovablePages::name(int position)
{
    return position >= 1 && position <= kCount ? QString::fromUtf8(kNames[position - 1]) : QString();
}

RemovablePages::Widget RemovablePages::widgetOf(int position)
{
    return position >= kFirstBottom ? Widget::Bottom : Widget::Top;
}

QString RemovablePages::settingsKey(int position)
{
    return QStringLiteral("removeTableWidget/removeName%1").arg(position);
}

QStringList RemovablePages::selectorNames()
{
    // This order differs from the table's, so an index in the selector is not a position.
    QStringList names = {QStringLiteral("标定统计"), QStringLiteral("带转台温箱-自动"), QStringLiteral("温箱自动"),
                         QStringLiteral("温箱手动"), QStringLiteral("转台手动"),        QStringLiteral("转台自动"),
                         QStringLiteral("电源控制"), QStringLiteral("IMU")};
    for (int board = 9; board <= 16; ++board)
        names << QStringLiteral("底板%1").arg(board);
    return names;
}

// Titles outside the table, such as the fixed bottom pages, have position 0 and are not counted.
// "底板11" (position 12) among the fixed pages, "底板9" and "底板12" gets 9 + 1 = 10.
int RemovablePages::insertIndex(const QString &name, const QStringList &titles)
{
    const int n = position(name);
    if (n == 0)
        return -1;
    const bool bottom = widgetOf(n) == Widget::Bottom;
    int before = 0;
    for (const QString &t : titles) {
        const int p = position(t);
        if (p != 0 && p < n && (widgetOf(p) == Widget::Bottom) == bottom)
            ++before;
    }
    return bottom ? kFixedBottomPages + before : before;
}
