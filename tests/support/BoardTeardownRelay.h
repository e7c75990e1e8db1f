// Stands in for the station page's teardown signal of the board links.
#pragma once
#include <QObject>

class BoardTeardownRelay : public QObject
{
    Q_OBJECT
signals:
    void deleteObjAndNewNext_Worker_multi();
};
