// The station page's removable pages: a fixed position N (1 to 17) per page,
// the settings key "removeTableWidget/removeName" + N (the page's name while
// it is removed, empty or "0" otherwise), the tab widget it lives in and the
// insertion index it gets back. Plain rules; the page applies them to its
// tab widgets (MultiCalib_config.cpp).
#pragma once
#include <QString>
#include <QStringList>

namespace RemovablePages {
constexpr int kCount = 17;
enum class Widget { Top = 1, Bottom = 2 };

// 1 … 17, or 0 for a name outside the table ("配置", "汇总", "底板1" …).
int position(const QString &name);
QString name(int position);
Widget widgetOf(int position);
// "removeTableWidget/removeName" + N.
QString settingsKey(int position);
// The names of the selector, in its order (sixteen: position 2 has no page).
QStringList selectorNames();

// Where a page goes back: on the top widget, the number of removable pages
// of smaller position among titles; on the bottom one, 9 (the summary and
// boards 1 to 8) plus that number. -1 for a name outside the table.
int insertIndex(const QString &name, const QStringList &titles);
} // namespace RemovablePages
