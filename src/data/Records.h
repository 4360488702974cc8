#pragma once
// The record types. Every field is a GBK byte string, exactly as the meter or a file gave it.
#include <QByteArray>
#include <array>

// Columns of a measurement record in the record list.
enum MeasurementColumn : int {
    COL_NO = 0,
    COL_WAVELENGTH = 1,
    COL_LINEAR = 2,
    COL_LOG = 3,
    COL_TEST_TIME = 4,
    COL_DESCRIPTION = 5,
    MEASUREMENT_COLUMNS = 6,
};

// Columns of a system parameter record: wavelength, wavelength calibration, ranges 0 to 7.
enum SystemParamColumn : int {
    SYS_COL_WAVELENGTH = 0,
    SYS_COL_WL_CAL = 1,
    SYS_COL_RANGE0 = 2,
    SYSTEM_PARAM_COLUMNS = 10,
};

// One history record or one real-time reading, indexed by MeasurementColumn.
struct MeasurementRecord {
    std::array<QByteArray, MEASUREMENT_COLUMNS> cells;
    QByteArray& operator[](int col) { return cells[static_cast<size_t>(col)]; }
    const QByteArray& operator[](int col) const { return cells[static_cast<size_t>(col)]; }
    friend bool operator==(const MeasurementRecord&, const MeasurementRecord&) = default;
};

// The calibration parameters of one wavelength, indexed by SystemParamColumn.
struct SystemParamRecord {
    std::array<QByteArray, SYSTEM_PARAM_COLUMNS> cells;
    QByteArray& operator[](int col) { return cells[static_cast<size_t>(col)]; }
    const QByteArray& operator[](int col) const { return cells[static_cast<size_t>(col)]; }
    friend bool operator==(const SystemParamRecord&, const SystemParamRecord&) = default;
};
