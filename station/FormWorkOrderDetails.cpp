/*
 * Builds a three-field dialog and reports either way of ending it through the same pair of
 * signals: the texts with a flag first, then the finished signal.
 */
#include "FormWorkOrderDetails.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

FormWorkOrderDetails::FormWorkOrderDetails(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormWorkOrderDetails"));
    setWindowTitle(QStringLiteral("工单信息配置"));
    auto *form = new QFormLayout;
    const auto row = [&](const char *labelName, const QString &caption, const char *editName, const QString &text) {
        auto *label = new QLabel(caption, this);
        label->setObjectName(QLatin1String(labelName));
        auto *edit = new QLineEdit(text, this);
        edit->setObjectName(QLatin1String(editName));
        form->addRow(label, edit);
        return edit;
    };
    m_workOrder = row("label", QStringLiteral("工单号："), "lineEdit_workOrderNum", QStringLiteral("WO2305120001"));
    // No sample person: whoever runs the station types their own id.
    m_operator = row("label_2", QStringLiteral("操作人员："), "lineEdit_operatorId", QString());
    m_equipment = row("label_3", QStringLiteral("设备："), "lineEdit_equipment", QStringLiteral("温箱"));
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &FormWorkOrderDetails::on_buttonBox_accepted);
    // Cancel goes through reject, not straight to on_buttonBox_rejected, so it also hides the
    // dialog and shares one path with Esc and the close button.
    connect(m_buttons, &QDialogButtonBox::rejected, this, &FormWorkOrderDetails::reject);
}

// Only emits and leaves the dialog open. A receiver that closes it through reject while it is
// still visible would send the empty texts as well.
void FormWorkOrderDetails::on_buttonBox_accepted()
{
    emit signalInputParam(m_workOrder->text(), m_operator->text(), m_equipment->text(), true);
    emit signalInputParamFinished();
}

void FormWorkOrderDetails::on_buttonBox_rejected()
{
    emit signalInputParam(QString(), QString(), QString(), false);
    emit signalInputParamFinished();
}

void FormWorkOrderDetails::reject()
{
    // Read before QDialog::reject hides the dialog, since afterwards it would be false every time
    // and no cancel would be reported. Rejecting an already hidden dialog emits nothing.
    const bool shown = isVisible();
    QDialog::reject();
    if (shown)
        on_buttonBox_rejected();
}
