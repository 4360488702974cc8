#include "teamsync/LocalSide.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace teamsync {

QByteArray RecordIdent(const MeasurementRecord& r, int occurrence) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (int col : {COL_WAVELENGTH, COL_LINEAR, COL_LOG, COL_TEST_TIME}) {
        char length[4];
        qToBigEndian<quint32>(static_cast<quint32>(r[col].size()), length);
        h.addData(QByteArrayView(length, 4));
        h.addData(r[col]);
    }
    char copy[4];
    qToBigEndian<quint32>(static_cast<quint32>(occurrence), copy);
    h.addData(QByteArrayView(copy, 4));
    return h.result();
}

} // namespace teamsync
