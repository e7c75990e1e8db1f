// Station page: replay of a recorded board stream into board 1's row: the
// file choice, the speed buttons, the stop-percentage slider, the pause and
// the resumption. The reading is WorkerThread_Replay's, in its own thread.
#include "MultiCalib.h"
#include "ui_MultiCalib.h"

#include "LinkState.h"
#include "ReplayProgress.h"
#include "StationBoxes.h"
#include "StationWorkerLifecycle.h"
#include "WorkerThread_Replay.h"

#include <QDebug>
#include <QFileDialog>
#include <QThread>

namespace {
// Positions in replaySpeedButtons, not speed codes: the order must match the list built in
// setUpReplay(), since setBtnStyleSheet() compares them with the list index.
enum ReplaySpeedButton { SpeedAll = 0, SpeedFast, SpeedMiddle, SpeedSlow, SpeedPause };
} // namespace

// To be called once, after the widgets exist. These connections are not unique ones, so a second
// call would run each slot twice per click.
void MultiCalib::setUpReplay()
{
    replaySpeedButtons = {ui->pushButton_log_replay_setting_all, ui->pushButton_log_replay_setting_fast,
                          ui->pushButton_log_replay_setting_middle, ui->pushButton_log_replay_setting_slow,
                          ui->pushButton_log_replay_setting_pause};
    // The look of a speed button that is not chosen; setBtnStyleSheet() puts it back when another
    // one turns red.
    replayButtonStyle = QStringLiteral(
        "QPushButton{color:rgb(0, 85, 255);border-color:rgb(122, 122, 122);border-width: 1px;border-style: "
        "solid;border-radius:5px;background-color:transparent;}QPushButton:hover{color:rgb(0, 170, "
        "0);}QPushButton:pressed{background-color:rgba(0, 170, 255,30);}");
    connect(ui->pushButton_log_replay, &QPushButton::clicked, this, &MultiCalib::on_clicked_pushButton_log_replay);
    connect(ui->pushButton_log_replay_setting_all, &QPushButton::clicked, this,
            &MultiCalib::on_clicked_pushButton_log_replay_setting_all);
    connect(ui->pushButton_log_replay_setting_fast, &QPushButton::clicked, this,
            &MultiCalib::on_clicked_pushButton_log_replay_setting_fast);
    connect(ui->pushButton_log_replay_setting_middle, &QPushButton::clicked, this,
            &MultiCalib::on_clicked_pushButton_log_replay_setting_middle);
    connect(ui->pushButton_log_replay_setting_slow, &QPushButton::clicked, this,
            &MultiCalib::on_clicked_pushButton_log_replay_setting_slow);
    connect(ui->pushButton_log_replay_setting_pause, &QPushButton::clicked, this,
            &MultiCalib::on_clicked_pushButton_log_replay_setting_pause);
    connect(ui->pushButton_log_replay_setting_continue, &QPushButton::clicked, this,
            &MultiCalib::on_clicked_pushButton_log_replay_setting_continue);
    // The slider works in two steps: each change of value stores the percentage, and only the
    // release tells the worker.
    connect(ui->horizontalSlider_Percentage, &QSlider::valueChanged, this, &MultiCalib::onHorizontalSliderValueChanged);
    connect(ui->horizontalSlider_Percentage, &QSlider::sliderReleased, this, &MultiCalib::onHorizontalSliderReleased);
    // There is nothing to resume until a worker reports a stop through onSignalReadStop().
    ui->pushButton_log_replay_setting_continue->setEnabled(false);
    ui->label_PercentageValue->setText(QString::number(ui->horizontalSlider_Percentage->value()));
}

// Answers true when the replay must not go on, and has then already told the operator, so callers
// simply return.
bool MultiCalib::replayRefusedForMainLink()
{
    // Both would write board 1's row.
    if (portConnectedFlag[0].load() != 1)
        return false;
    showWarningOk(QStringLiteral("主串口已连接，回放会与主串口同时写入底板1的数据。请先断开主串口再回放。"));
    return true;
}

// Starts a replay of the chosen file in a fixed order: refuse, ask for the file, end the old
// worker, reset the page's replay state, create the new worker.
void MultiCalib::on_clicked_pushButton_log_replay()
{
    // Asked before the file dialog, so that the operator does not pick a file for nothing.
    if (replayRefusedForMainLink())
        return;
    const QString fileName = QFileDialog::getOpenFileName(this, QStringLiteral("打开数据文件"), QString(),
                                                          QStringLiteral("数据格式 (*.txt *.dat)"));
    if (fileName.isEmpty())
        return; // cancelled: nothing changes
    ui->label_logReplayFileName->setText(fileName);
    // The cancel request is a direct call, not a queued signal, which a worker busy in its own
    // thread would take up only after its current work.
    if (worker_replay) {
        // A replay still running ends at its next step; waited for, so that
        // two replays never write the row at once.
        worker_replay->requestCancel();
        StationWorkerLifecycle::tearDownAndWait(this, &MultiCalib::deleteObjAndNewNext_Worker_replay, worker_replay);
    }
    // The pause belonged to the old worker. Left set, it would let the continue button send a
    // resumption to a replay that has not stopped.
    replayPaused = false;
    ui->pushButton_log_replay_setting_continue->setEnabled(false);
    // Makes linkUp(0) true, so board 1's table and totals are painted although no serial port is
    // connected.
    replayBoardLinked = true;
    qDebug() << "WorkerThread_Replay-------------> main " << QThread::currentThreadId();
    worker_replay = createReplayWorker(fileName, [this](WorkerThread_Replay *w) { wireReplayWorker(w); });
}

// Needed for each new worker, as connections end with the object they were made for. The worker
// lives in another thread, so Qt queues the calls: the page's slots run in the GUI thread and may
// touch widgets.
void MultiCalib::wireReplayWorker(WorkerThread_Replay *w)
{
    const auto unique = Qt::UniqueConnection;
    connect(this, &MultiCalib::signal_closePort_Worker_Replay, w, &WorkerThread_Replay::closePort, unique);
    connect(this, &MultiCalib::Send_CMD_LONG_SIGNAL, w, &WorkerThread_Replay::Send_CMD_LONG, unique);
    connect(this, &MultiCalib::Send_CMD_LONG_SIGNAL_times, w, &WorkerThread_Replay::Send_CMD_LONG_times, unique);
    // The signal carries no value; the percentage is in replayStopPercentage, stored beforehand by
    // onHorizontalSliderValueChanged().
    connect(this, &MultiCalib::signal_SliderValueChanged, w, &WorkerThread_Replay::signalTranspondSliderValueChanged);
    connect(this, &MultiCalib::signal_readFileAgain, w, &WorkerThread_Replay::signalTranspondreadFileAgain);
    // Enters the same refresh cycle as live data; display_calib_multi() limits the rate itself, so
    // a fast replay does not repaint at every signal.
    connect(w, &WorkerThread_Replay::signal_send_835e_calib, this, &MultiCalib::display_calib_multi, unique);
    connect(w, &WorkerThread_Replay::signal_log, this, &MultiCalib::rev_log_from_worker, unique);
    connect(w, &WorkerThread_Replay::signal_sendVersionValue, this, &MultiCalib::signal_sendVersionValue, unique);
    connect(w, &WorkerThread_Replay::signalReadStop, this, &MultiCalib::onSignalReadStop);
}

// Restyles the whole row of buttons at once, so exactly one is red for an index within the list.
void MultiCalib::setBtnStyleSheet(int index)
{
    for (int i = 0; i < replaySpeedButtons.size(); ++i)
        replaySpeedButtons.at(i)->setStyleSheet(i == index ? QStringLiteral("QPushButton{background-color:red;}")
                                                           : replayButtonStyle);
}

// The speed codes run against the button order: code = 4 - button index, so "all" is 4, "fast" 3,
// "middle" 2, "slow" 1 and "pause" 0.
void MultiCalib::on_clicked_pushButton_log_replay_setting_all()
{
    replaySpeedCode = 4;
    setBtnStyleSheet(SpeedAll);
}

void MultiCalib::on_clicked_pushButton_log_replay_setting_fast()
{
    replaySpeedCode = 3;
    setBtnStyleSheet(SpeedFast);
}

void MultiCalib::on_clicked_pushButton_log_replay_setting_middle()
{
    replaySpeedCode = 2;
    setBtnStyleSheet(SpeedMiddle);
}

void MultiCalib::on_clicked_pushButton_log_replay_setting_slow()
{
    replaySpeedCode = 1;
    setBtnStyleSheet(SpeedSlow);
}

// Only sets the speed code. replayPaused stays as it is until onSignalReadStop() reports a stop,
// and until then the continue button has no effect.
void MultiCalib::on_clicked_pushButton_log_replay_setting_pause()
{
    replaySpeedCode = 0;
    setBtnStyleSheet(SpeedPause);
}

void MultiCalib::onHorizontalSliderValueChanged(int value)
{
    // Clamped before the narrowing to eight bits; a bare cast would turn 300 into 44 instead of
    // 100.
    replayStopPercentage = uint8_t(qBound(0, value, 100));
    ui->label_PercentageValue->setText(QString::number(value));
}

// Acts on the release, so dragging across many values sends one signal instead of one per step.
void MultiCalib::onHorizontalSliderReleased()
{
    if (!worker_replay || replayRefusedForMainLink())
        return;
    emit signal_SliderValueChanged();
}

// The button is enabled after either kind of stop, but only a pause sets replayPaused; after
// another stop a click does nothing.
void MultiCalib::onSignalReadStop(bool isPause)
{
    replayPaused = isPause;
    ui->pushButton_log_replay_setting_continue->setEnabled(true);
}

void MultiCalib::on_clicked_pushButton_log_replay_setting_continue()
{
    // The pause is tested first, so the warning appears only when there is a replay to resume. A
    // refusal leaves replayPaused set, and the click can be repeated once the main port is
    // disconnected.
    if (!replayPaused || replayRefusedForMainLink())
        return;
    // Cleared before the signal, so a second click cannot ask for another resumption before the
    // next reported stop.
    replayPaused = false;
    emit signal_readFileAgain();
}
