// K500工厂测试 page: the timed production test of one K500 module (two IMUs).
// The page asks for the K500 factory-test stream, judges clock, CPU supply,
// noise, fault code, temperature, serial ports and firmware live, optionally
// calibrates the gyros at 5 s and reads the result back at 8 s, and records
// the verdict in its register, its result log and three settings.
//
// The options and the expected firmware are taken once when a test starts; a
// test does not start while the expected firmware is not a decimal number.
// The tick, its clock, the register and the log are those of every factory
// page (FactoryTestPage).
#pragma once
#include "FactoryRecords.h"
#include "FactoryTestPage.h"

#include <QString>

#include <cstdint>

namespace Ui {
class Factory_K500_Dlg;
}
class QLabel;

class Factory_K500_Dlg : public FactoryTestPage
{
    Q_OBJECT
public:
    explicit Factory_K500_Dlg(QWidget *parent = nullptr);
    ~Factory_K500_Dlg() override;

signals:
    void signal_gyro_calib_result_read();

public slots:
    void displayK500_test();
    void _ackTimeout();
    void clear_k500_test();
    void create_db();
    void save_db();
    void find_from_db();
    void init_auto_resize();

protected:
    void clearTest() override { clear_k500_test(); }
    bool prepareTest() override;
    void resetForTest() override;
    void timedSteps(double t, double now) override;
    bool silenceExpected() const override { return calibSent; }
    double testSeconds() const override;
    void judge() override;
    void replot() override;

private:
    void setRed(QLabel *label);
    void setWhite(QLabel *label);
    QString resultLine(const FactoryK500Fields &f, const float bias[3], bool failed) const;

    Ui::Factory_K500_Dlg *ui;

    // Test state of the K500
    bool calibSent = false;
    bool calibRead = false;
    double calibReadTime = 0;
    float maxLevels[12] = {};

    // Taken at the test start.
    bool m_calibChosen = false;
    bool m_dontTestSerial1 = false;
    bool m_dontTestSerial = false;
    uint32_t m_expectedVersion = 0;
};
