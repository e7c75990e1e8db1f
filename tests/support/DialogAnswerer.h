// Answers the next modal dialog from the event loop: a file dialog with a path
// (cancelled when the path is empty), a message box handed to onBox (when
// given) and accepted, anything else closed.
#pragma once
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <functional>

inline void answerNextModal(const QString &path, const std::function<void(QMessageBox *)> &onBox, int waitMs)
{
    QTimer::singleShot(0, [path, onBox, waitMs] {
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() != nullptr, waitMs);
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            if (path.isEmpty()) {
                files->reject();
                return;
            }
            files->selectFile(path);
            QMetaObject::invokeMethod(files, "accept");
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (onBox)
                onBox(box);
            box->accept();
        } else {
            modal->close();
        }
    });
}
