// The customer display of the till, on a serial port at 2400 baud, no parity, 8 data bits,
// 1 stop bit. The port is opened for one message and closed right after it, so nothing holds
// it between messages (another program may use it meanwhile).
//
// A message is two writes: the selector (ESC "s" and the kind's digit: 2 total, 3 tendered,
// 4 change), then ESC "QA", the number text in GBK, CR. The display's own drawer opens on STX "M".
//
// The port: COM1, which is /dev/ttyS0 unless the setting "CustomerDisplay" of section "Devices"
// (under the program's executable name) names another device, e.g. /dev/ttyUSB0.
#pragma once

#include <QByteArray>
#include <QString>

namespace qz::devices {

// The device path of the display's port.
QString CustomerDisplayPort();

// The second write of a message: ESC "QA", the text in GBK as typed (a character GBK lacks
// goes as "?"), CR.
QByteArray DisplayNumberBytes(const QString& number);

// Sends one message. The till goes on whether or not a display answers, so a port that cannot
// be opened or written ends the message quietly (logged only).
void SendDisplayMessage(const QByteArray& selector, const QString& number);

// A selector alone (no number). Empty on success, else the port's description of the failure,
// which the till shows (it adds ",打开端口出错。").
QString SendDisplaySelector(const QByteArray& selector);
// F5: opens the drawer hung on the display (02 4D); results as SendDisplaySelector.
QString OpenDisplayDrawer();

} // namespace qz::devices
