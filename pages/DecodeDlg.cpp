/*
 * Converts a recorded file to text on a worker thread and shows progress and status on the page. A
 * start click is checked against the port and a running decode, settles the target path, replaces
 * the previous worker and then hands over both paths by signal. Results come back through the
 * worker's signals, and m_running stays set from the start signal until the current worker reports
 * that it has finished. The last chosen data type is kept in the application settings.
 */
#include "DecodeDlg.h"
#include "ui_DecodeDlg.h"

#include "AppSettings.h"
#include "LayoutScaler.h"
#include "LinkState.h"
#include "WorkerThread_decode.h"

#include <QDebug>
#include <QFileDialog>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QThread>

DecodeDlg::DecodeDlg(QWidget *parent) : QWidget(parent), ui(new Ui::DecodeDlg)
{
    ui->setupUi(this);
    ui->comboBox_decode->addItem(QStringLiteral("AHRS"));
    ui->comboBox_decode_target_file_path->addItem(QStringLiteral("当前文件名"));
    ui->comboBox_decode_target_file_path->addItem(QStringLiteral("自选路径"));
    ui->comboBox_decode->setMaxVisibleItems(30);
    // The view does not take ownership of a delegate, so the combo box is made its parent and
    // frees it.
    ui->comboBox_decode->setItemDelegate(new QStyledItemDelegate(ui->comboBox_decode));
    ui->progressBar->setRange(0, 100);
    ui->progressBar->setValue(0);

    // An index the list does not hold leaves it without a current item.
    ui->comboBox_decode->setCurrentIndex(appSettings()->value(QStringLiteral("decode_index/index"), 0).toInt());

    init_auto_resize();
    // The on_ slots are connected by name in setupUi; these unique connections
    // are refused as duplicates, so each click runs its slot once.
    connect(ui->pushButton_openfile_for_decode, SIGNAL(clicked()), this,
            SLOT(on_pushButton_openfile_for_decode_clicked()), Qt::UniqueConnection);
    connect(ui->pushButton_start_decode, SIGNAL(clicked()), this, SLOT(on_pushButton_start_decode_clicked()),
            Qt::UniqueConnection);
}

DecodeDlg::~DecodeDlg()
{
    // End a decode that is still running instead of leaving its thread behind.
    // The worker goes in its own thread, which is then told to quit; the wait
    // cannot hang on a queued call to this (blocked) thread.
    if (m_worker && m_workerThread) {
        WorkerThread_decode *worker = m_worker.data();
        // Called directly from this thread, because a queued request would wait until the running
        // decode had returned.
        worker->requestStop();
        QMetaObject::invokeMethod(
            worker,
            [worker] {
                // The worker is deleted in the thread it lives in, as Qt requires of a QObject,
                // and only then is that thread's event loop ended.
                delete worker;
                QThread::currentThread()->quit();
            },
            Qt::QueuedConnection);
        // The thread must have ended before its object is deleted; destroying a running QThread
        // aborts the program.
        m_workerThread->wait();
        delete m_workerThread.data();
    }
    delete ui;
}

// Replaces a final ".dat" and otherwise appends: "run.dat" gives "run.txt", but "run.txt" gives
// "run.txt.txt", so the target never equals the source. The comparison is case-sensitive, so
// "run.DAT" becomes "run.DAT.txt".
QString DecodeDlg::targetForSource(const QString &source)
{
    const QString suffix = QStringLiteral(".dat");
    if (source.endsWith(suffix))
        return source.left(source.size() - suffix.size()) + QStringLiteral(".txt");
    return source + QStringLiteral(".txt");
}

void DecodeDlg::setSourcePath(const QString &path)
{
    // The member is what the decoder receives, while the text field is what the automatic target
    // name is derived from, so both are set together.
    m_sourcePath = path;
    ui->textEdit123->setText(path);
}

void DecodeDlg::on_pushButton_openfile_for_decode_clicked()
{
    qDebug() << "decode";
    // Cancelling returns an empty path, which clears the earlier choice; a later start then asks
    // for a source file.
    setSourcePath(QFileDialog::getOpenFileName(this, QStringLiteral("打开数据文件"), QString(),
                                               QStringLiteral("数据格式 (*.txt *.dat)")));
}

void DecodeDlg::on_pushButton_start_decode_clicked()
{
    if (portConnectedFlag[0].load() == 1) {
        ui->label_decode_status->setText(QStringLiteral("状态：请断开串口"));
        return;
    }
    // One decode at a time: two runs at once could write the same file.
    if (m_running) {
        ui->label_decode_status->setText(QStringLiteral("状态：正在解码，请等待当前解码结束"));
        return;
    }

    QString target;
    // Item 0 derives the target from the source name. The other item uses m_chosenTarget if it is
    // set and asks the user otherwise.
    if (ui->comboBox_decode_target_file_path->currentIndex() == 0) {
        target = targetForSource(ui->textEdit123->toPlainText());
        qDebug() << target;
    } else {
        target = m_chosenTarget.isEmpty()
                     ? QFileDialog::getSaveFileName(this, QStringLiteral("保存解码文件"), QString(),
                                                    QStringLiteral("数据格式 (*.txt)"))
                     : m_chosenTarget;
        // A cancelled dialog ends the start here, before the target, the worker or the settings
        // are touched.
        if (target.isEmpty())
            return;
    }
    m_targetPath = target;
    ui->textEdit_decode_dest->setText(target);

    // Any worker found here is idle, since a running decode was turned away above. It is connected
    // for this single emission, told to go, and then forgotten.
    if (m_worker) {
        qDebug() << "m_analyzeThread != NULL";
        connect(this, &DecodeDlg::deleteObjAndNewNext, m_worker.data(), &WorkerThread_decode::deleteObjAndNewNext);
        emit deleteObjAndNewNext();
        disconnect(this, &DecodeDlg::deleteObjAndNewNext, nullptr, nullptr);
        m_worker = nullptr;
        m_workerThread = nullptr;
    }

    WorkerThread_decode *worker = createDecodeWorker();
    m_worker = worker;
    // Read from the worker itself, so createDecodeWorker has to return it already assigned to its
    // thread. The destructor needs this pointer for its wait.
    m_workerThread = worker->thread();
    connect(worker, &WorkerThread_decode::decodeProgressChanged, ui->progressBar, &QProgressBar::setValue,
            Qt::UniqueConnection);
    connect(this, &DecodeDlg::signal_file_decode, worker, &WorkerThread_decode::do_file_decode, Qt::UniqueConnection);
    // Log texts reach the widgets through a signal, because widgets may be touched only from the
    // GUI thread.
    connect(worker, &WorkerThread_decode::signal_log, this, &DecodeDlg::rev_log_from_worker, Qt::UniqueConnection);
    connect(worker, &WorkerThread_decode::decodeFinished, this, &DecodeDlg::onDecodeFinished, Qt::UniqueConnection);

    const int index = ui->comboBox_decode->currentIndex();
    decodeDataType = uint16_t(index);

    if (m_targetPath.isEmpty()) {
        ui->label_decode_status->setText(QStringLiteral("状态：请选择目标文件"));
        return;
    }
    // Leaving here keeps the new worker idle and m_running false; the next click replaces that
    // worker.
    if (m_sourcePath.isEmpty()) {
        ui->label_decode_status->setText(QStringLiteral("状态：请选择源文件"));
        return;
    }

    ui->label_decode_status->setText(QStringLiteral("状态：N/A"));
    // Saved only when a decode really starts; the constructor reads the value back to restore the
    // selection.
    appSettings()->setValue(QStringLiteral("decode_index/index"), index);
    appSettings()->sync();
    // Set before the emission, so that a finish report can never be overwritten by a late true.
    m_running = true;
    emit signal_file_decode(m_sourcePath, m_targetPath);
    ui->progressBar->setValue(0);
    qDebug() << m_targetPath;
}

void DecodeDlg::onDecodeFinished()
{
    // Only the current worker may clear the flag. A late report from a replaced one is ignored, as
    // it would allow a second decode beside the running one.
    if (sender() == m_worker.data())
        m_running = false;
}

void DecodeDlg::rev_log_from_worker(uint8_t label, QString text)
{
    // Texts carrying another label are dropped.
    if (label == WorkerThread_decode::kStatusLabel)
        ui->label_decode_status->setText(text);
}

void DecodeDlg::init_auto_resize()
{
    // Frees the previous scaler on a repeated call and starts from the current page size.
    m_scaler.reset(new LayoutScaler(this, float(width()), float(height())));
    m_scaler->setMode(7);
    m_scaler->addContainer(ui->progressBar);
    m_scaler->record();
    m_scaler->rescale();
}

void DecodeDlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_scaler)
        m_scaler->rescale();
}
