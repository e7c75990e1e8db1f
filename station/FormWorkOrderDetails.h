// The work-order dialog "工单信息配置": work order number, operator and
// equipment. OK hands the three texts on as entered; Cancel, Esc and closing
// the window hand on three empty texts as not entered. Either way
// signalInputParamFinished follows, so a wait for the operator always ends.
#pragma once
#include <QDialog>

class QDialogButtonBox;
class QLineEdit;

class FormWorkOrderDetails : public QDialog
{
    Q_OBJECT
public:
    explicit FormWorkOrderDetails(QWidget *parent = nullptr);

    QLineEdit *workOrderEdit() const { return m_workOrder; }
    QLineEdit *operatorEdit() const { return m_operator; }
    QLineEdit *equipmentEdit() const { return m_equipment; }
    QDialogButtonBox *buttonBox() const { return m_buttons; }

signals:
    void signalInputParam(QString strWorkOrderNum, QString strOperatorId, QString strEquipment, bool flag);
    void signalInputParamFinished();

public slots:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();
    // Esc and the window's close button come here.
    void reject() override;

private:
    QLineEdit *m_workOrder;
    QLineEdit *m_operator;
    QLineEdit *m_equipment;
    QDialogButtonBox *m_buttons;
};
