// The station's message boxes, all without a parent: the warning that asks
// Yes (the default) or No (the escape button), and the single-button notices.
#pragma once
#include <QString>

// True when the operator answers Yes.
bool askWarningYesNo(const QString &text);
// A warning with an OK button.
void showWarningOk(const QString &text);
// A notice with an OK button, under its own title.
void showInformationOk(const QString &title, const QString &text);
