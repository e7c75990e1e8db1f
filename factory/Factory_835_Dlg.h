// 835工厂测试 page: the timed production test of one 835 module. The page asks
// for the factory-test stream, judges the values live, reboots the module at
// 5 s, checks at 10 s that it restarted, and records the verdict in its
// register and its result log. The next module starts its test by itself
// once the judged one has been unplugged.
//
// The tick, its clock, the register and the log are those of every factory
// page (FactoryTestPage).
#pragma once
#include "FactoryRecords.h"
#include "FactoryTestPage.h"

#include <QString>

#include <array>
#include <cstdint>

namespace Ui {
class Factory_835_Dlg;
}
class QCustomPlot;
class QTableWidgetItem;

class Factory_835_Dlg : public FactoryTestPage
{
    Q_OBJECT
public:
    explicit Factory_835_Dlg(QWidget *parent = nullptr);
    ~Factory_835_Dlg() override;

public slots:
    void display_835e_test();
    void _ackTimeout_835e();
    void clear_835e_test();
    void create_db_835e();
    void save_db_835e();
    void find_from_db_835e();
    void init_auto_resize();

protected:
    void clearTest() override { clear_835e_test(); }
    void resetForTest() override;
    void timedSteps(double t, double now) override;
    bool silenceExpected() const override { return rebootSent; }
    double testSeconds() const override;
    void judge() override;
    void replot() override;

private:
    void setCell(int row, int column, const QString &text);
    void markRed(int row, int column);
    bool isRed(int row, int column) const;
    QTableWidgetItem *cell(int row, int column) const;
    void fillCaptions();
    QString resultLine(const Factory835Fields &f, bool failed) const;

    Ui::Factory_835_Dlg *ui;
    std::array<QCustomPlot *, 6> m_plots{};

    // Test state of the 835
    bool rebootSent = false;
    bool timeStampRead = false;
    float maxLevels[24] = {};
    uint32_t maxTimeStamp = 0;
    bool rebootFailed = false;
    bool statusSeen = false;
};
