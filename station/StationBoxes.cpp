/*
 * Shows modal boxes: each call returns only once the operator has answered, while exec() keeps
 * delivering events, so other slots can run meanwhile.
 */
#include "StationBoxes.h"

#include <QMessageBox>

bool askWarningYesNo(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("warning"), text, QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    // Enter confirms by default, while Escape counts as No.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void showWarningOk(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("warning"), text, QMessageBox::Ok);
    box.exec();
}

void showInformationOk(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok);
    box.exec();
}
