// Station page: the labels of the workers, the command page and board 1's
// main link. Every label goes on to the command page; the page itself acts on
// the labels below.
#include "MultiCalib.h"
#include "ui_MultiCalib.h"

#include "CommandIds.h"
#include "Helpers.h"
#include "LogLabel.h"
#include "NoticeBatch.h"
#include "WorkerThread.h"
#include "WorkerThread_Multi.h"

#include <QDebug>

namespace {
constexpr uint8_t kIdentityLabel = 37;
} // namespace

void MultiCalib::rev_log_from_worker(uint8_t label, QString str)
{
    emit signal_log_from_multi_calib(label, str);
    switch (label) {
    case kIdentityLabel: {
        // "<who>_<version>_<serial number>"; who is "net" (the peer link's
        // heartbeat) or a board number.
        const QStringList parts = str.split(QLatin1Char('_'));
        if (parts.size() < 3)
            return;
        const QString &who = parts.at(0);
        if (who == QLatin1String("net")) {
            peerLinkHeard = true;
            return;
        }
        bool ok = false;
        const int n = who.toInt(&ok, 10);
        if (!ok || n < 1 || n > 16)
            return;
        boardVersionTexts[size_t(n - 1)] = parts.at(1);
        boardSerialNumbers[size_t(n - 1)] = parts.at(2);
        qDebug() << "多底板校准请求到的版本号：" << str;
        boardAlive[size_t(n - 1)] = true;
        writeIdentityCells(n - 1);
        break;
    }
    case LogLabel::RecordFailed:
        // A board's recording did not start or stopped; the run goes on, so
        // the operator is told without a box to answer, in one notice for
        // the boards that failed together. Board 1's own link is the main
        // window's, which tells of it itself.
        appendStatusLine(str);
        if (qobject_cast<WorkerThread_Multi *>(sender()))
            m_boardNotices->add(str);
        break;
    case LogLabel::PortLost:
        if (auto *w = qobject_cast<WorkerThread_Multi *>(sender()))
            boardLinkLost(w->boardNumber(), str);
        else if (qobject_cast<WorkerThread *>(sender())) // board 1's main link
            boardLinkLost(1, QStringLiteral("底板1") + str);
        else
            appendStatusLine(str);
        break;
    case 77: // the supply's measured voltage
    case 78: // and current
        showDcReading(label, str);
        break;
    default:
        actOnRunLabel(label, str);
        break;
    }
}

void MultiCalib::cmd_start(uint32_t index)
{
    if (index != 9)
        return;
    emit Send_CMD_LONG_SIGNAL(CommandIds::StartStream, CommandIds::StreamStation, 0.0f, CommandIds::StreamGuardWord1,
                              CommandIds::StreamGuardWord2, CommandIds::StreamGuard5, CommandIds::StreamGuard6);
}
