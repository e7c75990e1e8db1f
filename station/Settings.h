// The station settings dialog "参数设置": shows the station settings
// (StationSettings.h) and applies them on OK. A field that does not hold a
// valid value is refused with a message box: nothing is applied, the dialog
// stays open and the settings keep their values.
#pragma once
#include <QDialog>
#include <QStringList>

namespace Ui {
class Settings;
}

class Settings : public QDialog
{
    Q_OBJECT
public:
    explicit Settings(QWidget *parent = nullptr);
    ~Settings() override;

    // The captions of the fields that do not hold a valid value, empty when all do.
    QStringList invalidFields() const;

signals:
    void Send_QString_times(QString str);

public slots:
    void on_buttonBox_accepted();

private:
    Ui::Settings *ui;
};
