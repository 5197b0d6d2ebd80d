#pragma once

#include "serve/serveoptions.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The configuration file of efusectl serve (/etc/electronic-fuse/serve.conf): one option a
// line, written as on the command line without the leading dashes, its value after a space:
//
//   # the plant's broker
//   mqtt mqtts://efuse@broker.plant
//   password-file /etc/electronic-fuse/broker-password
//   topic plant/cabinet1
//   module K1=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KX3QZ-if00-port0
//   all
//
// '#' at the start of a line or after a blank starts a comment; blank lines are skipped.
// UTF-8 text.
namespace serveconf {

struct Parsed
{
    QList<serveoptions::Setting> settings;
    QString error;   // empty when the file's lines are all options
    int line = 0;
};
Parsed parse(const QByteArray &text);
// The file read and parsed; the error names no file.
Parsed read(const QString &fileName);

// The file read and parsed, then its settings built: options, or the line and what is
// wrong with it (file name first).
serveoptions::Built load(const QString &fileName);

} // namespace serveconf
