#include "RegisterOpenNotice.h"

#include "Helpers.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

namespace {
QStringList pending;
} // namespace

QString RegisterOpenNotice::text(const QStringList &lines)
{
    return QStringLiteral("以下生产记录数据库无法打开，测试结果将不会保存：\n%1\n工作目录：%2")
        .arg(lines.join(QLatin1Char('\n')), QDir::toNativeSeparators(QDir::currentPath()));
}

void RegisterOpenNotice::add(const QString &fileName, const QString &why)
{
    if (pending.isEmpty() && QCoreApplication::instance()) {
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            const QStringList lines = pending;
            pending.clear();
            showWarningNotice(QApplication::activeWindow(), text(lines));
        });
    }
    // The reason's first line: the file name comes first already.
    pending << fileName + QStringLiteral("：") + why.section(QLatin1Char('\n'), -1);
}
