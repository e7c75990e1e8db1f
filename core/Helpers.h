// Small helpers shared by the links and the pages.
#pragma once
#include <QString>
#include <cstdint>

class QWidget;

// Milliseconds since 1970-01-01 00:00 UTC (wall clock: recording windows, file names).
uint64_t currentMSecs();
// The same instant in seconds, with millisecond resolution.
double currentSecs();

// Waits ms milliseconds on a monotonic clock while the calling thread's events
// are processed (queued slots, port reads and timer ticks run during the wait).
// The thread sleeps in an event loop instead of spinning; waits nest.
// Returns false, at once, when the thread is quitting (no event loop may run
// any more): callers that repeat something until a time limit stop there.
bool delayMs(int ms);

// An information box titled "通知" without buttons that closes itself after 2000 ms.
void showAutoCloseNotice(const QString &text);
// A warning box titled "提示" over parent that does not wait for the operator:
// the link and the pages go on while it is up; it deletes itself when closed.
void showWarningNotice(QWidget *parent, const QString &text);

// The character for an ASCII digit or letter, else an empty text.
QString codeToText(uint8_t code);
// Text form of a 32-bit identification word: below 30 in decimal, otherwise its
// four bytes, lowest first, through codeToText ("BOOT" for 0x544F4F42).
QString versionWordText(uint32_t word);

uint32_t byteSwap32(uint32_t value);
