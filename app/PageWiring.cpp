/*
 * Turns rows of signature text into Qt connections and sorts each row into one of three results:
 * made, already existing or failed. A failed row is named in the report and does not stop the rows
 * after it.
 */
#include "PageWiring.h"

#include <QByteArray>
#include <QMetaMethod>
#include <QObject>

PageWiring::Report PageWiring::connectRows(const QVector<Row> &rows)
{
    Report report;
    for (const Row &row : rows) {
        const QByteArray sig = QMetaObject::normalizedSignature(row.signal);
        const QByteArray meth = QMetaObject::normalizedSignature(row.method);
        const QMetaObject *smo = row.sender ? row.sender->metaObject() : nullptr;
        const QMetaObject *rmo = row.receiver ? row.receiver->metaObject() : nullptr;
        // A null sender or receiver gives -1 here, so its row fails below before connect() is
        // called.
        const int si = smo ? smo->indexOfSignal(sig.constData()) : -1;
        const int ri = rmo ? (row.relay ? rmo->indexOfSignal(meth.constData()) : rmo->indexOfSlot(meth.constData()))
                           : -1;
        const QString name = QStringLiteral("%1::%2 -> %3::%4")
                                 .arg(smo ? smo->className() : "null", QString::fromLatin1(sig),
                                      rmo ? rmo->className() : "null", QString::fromLatin1(meth));
        if (si < 0 || ri < 0 || !QMetaObject::checkConnectArgs(sig.constData(), meth.constData())) {
            report.failed << name;
            continue;
        }
        // connect() expects the code that SIGNAL() and SLOT() put before the text: 2 for a signal,
        // 1 for a slot, so a relay to done() is passed as "2done()".
        const QByteArray signalCode = QByteArray("2") + sig;
        const QByteArray methodCode = QByteArray(row.relay ? "2" : "1") + meth;
        const Qt::ConnectionType type = row.unique ? Qt::UniqueConnection : Qt::AutoConnection;
        if (QObject::connect(row.sender, signalCode.constData(), row.receiver, methodCode.constData(), type))
            ++report.made;
        else if (row.unique)
            ++report.existing;
        else
            report.failed << name;
    }
    return report;
}
