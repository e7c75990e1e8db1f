// Screenshot of the station's command page "校准命令页面" during a static Allan
// retest, with boards 1 to 4 linked and board 3 failing:
//   shot_commandpage <out.png>
// Run it under a display (xvfb-run) with a CJK font installed.
#include "multi_calib_cmd.h"

#include <QApplication>
#include <QElapsedTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    if (argc < 2)
        return 2;
    multi_calib_cmd page;
    page.show();
    for (int n = 1; n <= 4; ++n) {
        page.rev_log_from_multi_calib(37, QStringLiteral("%1_20240101_123").arg(n));
        page.rev_log_from_multi_calib(73, QStringLiteral("%1_%2").arg(n).arg(n == 3 ? "fail" : "pass"));
    }
    page.rev_log_from_multi_calib(37, QStringLiteral("turntable1_0_0"));
    page.rev_log_from_multi_calib(37, QStringLiteral("dcpower_1_1"));
    page.rev_log_from_multi_calib(73, QStringLiteral("5_unconnected"));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 500)
        app.processEvents(QEventLoop::AllEvents, 50);
    return page.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
