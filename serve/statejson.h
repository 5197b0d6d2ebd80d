#pragma once

#include "link/lamps.h"
#include "link/monitorrecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The messages efusectl serve publishes under PREFIX/NAME/:
//
//   state  (retained) {"time":"2026-12-13T06:40:00.123Z","variant":"FourChannel10A",
//          "channels":[{"channel":1,"current":3.00,"max":4.12,"rated":10,
//                       "overcurrent":false,"tripped":false}, ...one per present channel],
//          "uin":24.00,"uin_min":23.50,"power_good_low":false,"device_fault":false}
//   event  {"time":"...","lamp":"tripped2","on":true}
//
// Currents and voltages in amperes and volts with a decimal point and both decimals, the
// rated current in whole amperes (0: channel off), time in UTC with milliseconds.
namespace statejson {

// The name of a lamp in the messages (link/lamps.h): overcurrent1, ... device_fault.
inline QString lampName(int lamp) { return lamps::name(lamp); }

QByteArray state(const monitorrecord::Record &record);
QByteArray event(const QDateTime &time, int lamp, bool on);

} // namespace statejson
