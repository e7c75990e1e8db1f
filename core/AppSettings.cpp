#include "AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

namespace {
// MES addresses seeded at first start; the station posts to an address of its own.
const char kDefaultTestHost[] = "127.0.0.1";
const char kDefaultOfficialHost[] = "127.0.0.1";
} // namespace

QSettings *openSettingsIn(const QString &programDir)
{
    const QString folder = programDir + QStringLiteral("/Config");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/TarvolinConfig.ini");
    if (!QFile::exists(path)) {
        QFile f(path);
        if (f.open(QIODevice::ReadWrite))
            f.close();
    }
    auto *settings = new QSettings(path, QSettings::IniFormat);
    settings->setIniCodec("UTF-8");
    if (!settings->contains(QStringLiteral("httpAddr/testAddr")))
        settings->setValue(QStringLiteral("httpAddr/testAddr"),
                           QStringLiteral("http://%1:1080/api/VKAPI/FullTemperature").arg(kDefaultTestHost));
    if (!settings->contains(QStringLiteral("httpAddr/officialAddr")))
        settings->setValue(QStringLiteral("httpAddr/officialAddr"),
                           QStringLiteral("http://%1:90/api/VKAPI/FullTemperature").arg(kDefaultOfficialHost));
    settings->sync();
    return settings;
}

QString appSettingsFilePath()
{
    return appSettings()->fileName();
}

QSettings *appSettings()
{
    static QSettings *const settings = openSettingsIn(QCoreApplication::applicationDirPath());
    return settings;
}
