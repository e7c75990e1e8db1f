// The main window: port, baud and page selection, the fourteen-page stack, the
// identity side bar, recording control, connect and disconnect, and the close
// confirmation. It owns no protocol: it starts and stops the link and shows
// what the link reports.
#pragma once
#include "PageWiring.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <memory>

namespace Ui {
class MainWindow;
}
class QFrame;
class QValidator;
class LayoutScaler;
class WorkerThread;
class AHRS_Dlg;
class InstrumentDlg;
class UserParamDlg;
class CMD_GenerateDlg;
class FirmwareUploader;
class DecodeDlg;
class InnerParamDlg;
class NineIMUDlg;
class INS_Dlg;
class MultiCalib;
class IMU_Screening_Dlg;
class Factory_K500_Dlg;
class Factory_835_Dlg;
class AdditionalDlg;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 1332;
    static constexpr int kDesignHeight = 855;
    static constexpr int kPageCount = 14;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Stack pages in their fixed order, for the wiring and the tests.
    QWidget *page(int index) const;
    WorkerThread *worker() const { return m_analyzeThread; }
    // What the last connect's wiring did (main block and, if made, station block).
    const PageWiring::Report &lastWiring() const { return m_lastWiring; }
    // Switches to a stack page as the module selector or the page menu do.
    void showPage(int index);
    // Paths of ports the enumeration cannot see (pseudo-terminals, virtual links),
    // kept under "serial_port/extra_ports" and listed after the enumerated ones.
    static QStringList extraPortPaths();

signals:
    void cmd_start(uint32_t index);
    void deleteObjAndNewNext();
    void signal_closePort();
    void signal_file_recoding(QString path, int on, int startDelaySecs, int durationSecs);
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5,
                              int32_t cm6);
    void Send_CMD_LONG_SIGNAL_times(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5,
                                    int32_t cm6);
    void signal_clear_calib_multi_table();
    void signal_connect_serial_port(uint8_t on);

public slots:
    void connectIsOk(bool value);
    void on_pushButton_connect_clicked();
    void upload_finish();
    void on_pushButton_test_clicked();
    void on_comboBox_module_activated(int index);
    void displayVersionValue(uint32_t softwareVersion, uint32_t hardwareVersion, uint32_t snWord0, uint32_t snWord1,
                             uint32_t snWord2, uint32_t boardVersionWord, uint16_t model, uint8_t configFaultCode,
                             uint8_t calibFaultCode, uint8_t masterSlave);
    void displayVersionByOtherPages(QString text1, QString text2, QString text3, QString text4, QString text5,
                                    QString text6, QString text7, QString text8, QString text9,
                                    uint8_t highlightMask);
    void rev_log_from_worker(uint8_t label, QString text);
    void label_record_visible(uint8_t visible);
    void on_comboBox_baud_currentIndexChanged(int index);
    void on_comboBox_custom_currentIndexChanged(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setupControls();
    void fillSerialPortCombo();
    void buildPageMenu();
    void wireWorker(WorkerThread *w);
    void resetIdentityLabels();
    void disconnectLink();
    void markMainLinkDown(); // the main window's own state of a closed main link
    void stopRecording();
    void applyBaudValidator();
    void setBaudEditable(bool editable);
    void placeLines(float sx, float sy);
    bool recordLabelClicked();
    // Ends the link for good when the program closes: pending bytes are read
    // and recorded, the file closed, the port closed and the thread stopped.
    void shutDownLink();
    // A box that tells the operator of a fault without stopping the program.
    void notifyOperator(const QString &text);

    Ui::MainWindow *ui;
    WorkerThread *m_analyzeThread = nullptr;
    QFrame *headerLine = nullptr;
    QFrame *footerLine = nullptr;
    QFrame *sideLine = nullptr;
    QString recordFilePath;
    std::unique_ptr<LayoutScaler> m_scaler;
    AHRS_Dlg *m_ahrs;
    InstrumentDlg *m_instrument;
    UserParamDlg *m_userParam;
    CMD_GenerateDlg *m_cmdGenerate;
    FirmwareUploader *m_firmware;
    DecodeDlg *m_decode;
    InnerParamDlg *m_innerParam;
    NineIMUDlg *m_nineImu;
    INS_Dlg *m_ins;
    MultiCalib *m_multiCalib;
    IMU_Screening_Dlg *m_screening;
    Factory_K500_Dlg *m_k500;
    Factory_835_Dlg *m_835;
    AdditionalDlg *m_additional;
    bool customBaudSelected = false;
    QValidator *m_baudValidator = nullptr;
    bool m_showRepoVersion = false;
    PageWiring::Report m_lastWiring;
};
