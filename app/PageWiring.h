// The fixed table of connections between a new link worker, the main window
// and the pages, made at every connect. Connections are made by signature text
// so that queued delivery uses the registered type names; every row is checked
// against the meta-objects first, so a misspelt row is reported, not silently
// lost. A unique row that already exists is refused by Qt and counted apart.
#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

class QObject;

class PageWiring
{
public:
    struct Row {
        QObject *sender;
        const char *signal; // normalised signature, without the SIGNAL() code
        QObject *receiver;
        const char *method; // slot, or a signal for a relay
        bool relay;         // the receiver's method is a signal
        bool unique;
    };
    struct Report {
        int made = 0;       // new connections
        int existing = 0;   // unique rows already in place
        QStringList failed; // rows whose signal or slot does not exist or does not fit
    };

    static Report connectRows(const QVector<Row> &rows);
};
