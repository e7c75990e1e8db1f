/*
 * Holds the status and flag texts and finds them by a linear search through one shared template,
 * which takes the table's length from its type. Both public functions match the whole number and
 * return an empty string when no entry fits.
 */
#include "CalibTexts.h"

const CalibCodeText calibStatusCodes[25] = {
    {56000, " 温度补偿准备"},     {56001, " 温度补偿"},         {56002, " 温度补偿完成"},
    {56003, " 温度补偿停止"},     {56004, " 加表标定"},         {56005, " 加表标定完成"},
    {56007, " 陀螺标定"},         {56008, " 陀螺标定完成"},     {56010, " 陀螺非线性标定"},
    {56011, " 陀螺非线性标定完成"}, {56013, " 加表非线性标定"}, {56014, " 加表非线性标定完成"},
    {58000, " 温度复测准备"},     {58001, " 温度复测"},         {58002, " 温度复测完成"},
    {58003, " 温度复测结束"},     {58004, " 加表复测"},         {58005, " 加表复测完成"},
    {58007, " 陀螺复测"},         {58008, " 陀螺复测完成"},     {58010, " 陀螺非线性复测"},
    {58011, " 陀螺非线性复测完成"}, {58013, " 加表非线性复测"}, {58014, " 加表非线性复测完成"},
    {99999, " 转台转动不稳或抖动"},
};

// Flags are not tested bit by bit: 4870 is 774 + 4096, yet it gives its own text alone.
const CalibCodeText calibFlagTexts[3] = {
    {129, "OK_温箱成功"},
    {774, "OK_转台成功"},
    {4870, "OK_全部成功"},
};

namespace {
template <size_t N>
QString lookUp(const CalibCodeText (&table)[N], uint32_t code)
{
    for (const CalibCodeText &entry : table)
        if (entry.code == code)
            return QString::fromUtf8(entry.text);
    // Callers can append the result unchecked: 56006 has no entry, so the number simply stands
    // alone.
    return QString();
}
} // namespace

QString calibStatusText(uint32_t code)
{
    return lookUp(calibStatusCodes, code);
}

QString calibFlagText(uint32_t flag)
{
    return lookUp(calibFlagTexts, flag);
}
