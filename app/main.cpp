/*
 * Either stores an administrator password read from standard input and exits, or shows the main
 * window and runs the event loop; the command line decides which. The password path returns its
 * exit code without creating any GUI. The other path does its process-wide setup before the window
 * is built.
 */
#include "AdminPassword.h"
#include "AppSettings.h"
#include "CrashHandler.h"
#include "DebugLineFeed.h"
#include "LinkState.h"
#include "MainWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSettings>

#include <cstdio>
#include <cstring>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {
// Reads one line from standard input without echoing it on a terminal.
std::string readSecretLine()
{
    // Piped input is no terminal, so no settings are changed or restored for it.
    termios before{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &before) == 0;
    if (terminal) {
        termios quiet = before;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    // c is an int so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';)
        line.push_back(char(c));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
        std::fputc('\n', stderr);
    }
    // Input ending in CR LF leaves a CR here, which would make six digits seven characters.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// --set-admin-password: the new administrator password (six digits) from
// standard input, stored as a salted hash in the settings file.
int setAdminPassword(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::fputs("New administrator password (six digits): ", stderr);
    std::string typed = readSecretLine();
    const QString password = QString::fromStdString(typed);
    std::fill(typed.begin(), typed.end(), '\0');
    if (!AdminPassword::isValidForm(password)) {
        std::fputs("Not set: the password must be six decimal digits.\n", stderr);
        return 1;
    }
    if (!AdminPassword::store(password)) {
        std::fprintf(stderr, "Not set: the settings file %s cannot be written.\n",
                     qPrintable(appSettingsFilePath()));
        return 1;
    }
    std::fputs("Administrator password set.\n", stderr);
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    // Checked before QApplication exists: the command makes its own QCoreApplication, and a
    // process may hold only one application object at a time.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--set-admin-password") == 0)
            return setAdminPassword(argc, argv);

    // Qt needs this attribute before the application object is constructed.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    DebugLineFeed::install();
    registerLinkMetaTypes();
    installCrashHandler(QStringLiteral("crashes"));

    // Declared after app, so it is destroyed first, as widgets must be.
    MainWindow window;
    window.setWindowTitle(QStringLiteral("泰沃IMU测试上位机"));
    appSettings()->setValue(QStringLiteral("windowTitle/name"), QStringLiteral("泰沃标定上位机"));
    appSettings()->sync();
    window.show();
    return app.exec();
}
