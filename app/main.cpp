#include "AppSettings.h"
#include "CrashHandler.h"
#include "LinkState.h"
#include "MainWindow.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char *argv[])
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    registerLinkMetaTypes();
    installCrashHandler(QStringLiteral("crashes"));

    MainWindow window;
    window.setWindowTitle(QStringLiteral("泰沃IMU测试上位机"));
    appSettings()->setValue(QStringLiteral("windowTitle/name"), QStringLiteral("泰沃标定上位机"));
    appSettings()->sync();
    window.show();
    return app.exec();
}
