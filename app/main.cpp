#include "AppSettings.h"
#include "LinkState.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSettings>

int main(int argc, char *argv[])
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    registerLinkMetaTypes();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("泰沃IMU测试上位机"));
    window.setCentralWidget(new QLabel(QStringLiteral("泰沃IMU测试上位机"), &window));
    appSettings()->setValue(QStringLiteral("windowTitle/name"), QStringLiteral("泰沃标定上位机"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
