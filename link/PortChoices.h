// The serial ports a port selector offers: every enumerated port as
// "<name> # <friendly name up to its first '('>", then the ports the
// enumeration cannot see (pseudo-terminals, virtual links) kept under
// "serial_port/extra_ports", as "<path> # 虚拟串口". The main window's selector
// and the station's selectors list the same items in the same order.
#pragma once
#include <QStringList>

namespace PortChoices {
// The stored extra port paths, trimmed, without empties and repeats.
QStringList extraPortPaths();
// The choice texts, in listing order.
QStringList choiceTexts();
// The port name in a choice text: the text up to its first blank.
QString portNameOf(const QString &choiceText);
} // namespace PortChoices
