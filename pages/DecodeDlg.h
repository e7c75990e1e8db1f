// 数据解码 page: pick a raw recording and a target, start a decode in a
// worker thread and show its progress and status.
#pragma once
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

class LayoutScaler;
class QThread;
#include "WorkerThread_decode.h"

namespace Ui {
class DecodeDlg;
}

class DecodeDlg : public QWidget
{
    Q_OBJECT
public:
    explicit DecodeDlg(QWidget *parent = nullptr);
    ~DecodeDlg() override;

    // The text file a recording decodes into under "当前文件名": a final
    // ".dat" becomes ".txt", any other name gets ".txt" appended.
    static QString targetForSource(const QString &source);

    // Tests and the window fill the paths without the file dialogs.
    void setSourcePath(const QString &path);
    QString sourcePath() const { return m_sourcePath; }
    QString targetPath() const { return m_targetPath; }
    bool decodeRunning() const { return m_running; }
    WorkerThread_decode *currentWorker() const { return m_worker; }
    // Replaces the save dialog of "自选路径" (empty: the dialog is used).
    void setChosenTargetForTest(const QString &path) { m_chosenTarget = path; }

signals:
    void deleteObjAndNewNext();
    void signal_file_decode(QString source, QString target);

public slots:
    void on_pushButton_openfile_for_decode_clicked();
    void on_pushButton_start_decode_clicked();
    void rev_log_from_worker(uint8_t label, QString text);
    void init_auto_resize();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onDecodeFinished();

    Ui::DecodeDlg *ui;
    std::unique_ptr<LayoutScaler> m_scaler;
    QString m_sourcePath;
    QString m_targetPath;
    QString m_chosenTarget;
    QPointer<WorkerThread_decode> m_worker;
    QPointer<QThread> m_workerThread;
    bool m_running = false;
};
