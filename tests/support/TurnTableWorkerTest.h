// Base of the make worker tests: the test runs in a temporary folder of its
// own, where its workers' turntable logs go (./log).
#pragma once
#include <QDir>
#include <QObject>
#include <QTemporaryDir>
#include <QtTest>

class TurnTableWorkerTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(QDir::setCurrent(dir.path()));
    }
};
