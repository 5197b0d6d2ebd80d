/*
 * Reports the state of every COM port name the tool knows and of every serial adapter found,
 * either as indented JSON or as plain text, both returned as bytes. report() resolves each COMn
 * device name to its path and link, and diagnoses whether the port is free, absent, denied, held
 * or not serial. It then lists the adapters from portdiagnosis::adapters(). stateJson() and
 * portdiagnosis::reason() give the JSON and text forms of the same diagnosis. Everything about the
 * machine comes through the passed System, so the report depends only on it.
 */
#include "cli/ports.h"

#include "cli/efusectltexts.h"
#include "link/portnames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ports {

using efusectltext::tr;

// These keys are the JSON "state" values that scripts read, unlike reason(), which is translated.
// An unknown state gives an empty string.
QString stateKey(portdiagnosis::State state)
{
    switch (state) {
    case portdiagnosis::State::Free: return QStringLiteral("free");
    case portdiagnosis::State::Absent: return QStringLiteral("absent");
    case portdiagnosis::State::PermissionDenied: return QStringLiteral("permission-denied");
    case portdiagnosis::State::Held: return QStringLiteral("held");
    case portdiagnosis::State::NotSerial: return QStringLiteral("not-serial");
    }
    return {};
}

namespace {

// Shared by the port and adapter entries, which then add their own fields. "holders" is an empty
// array when nobody holds the port.
QJsonObject stateJson(const portdiagnosis::Diagnosis &d)
{
    QJsonObject o;
    o[QStringLiteral("state")] = stateKey(d.state);
    o[QStringLiteral("reason")] = portdiagnosis::reason(d);
    QJsonArray holders;
    for (const portdiagnosis::Holder &h : d.holders)
        holders.append(QJsonObject{{QStringLiteral("pid"), h.pid}, {QStringLiteral("program"), h.program}});
    o[QStringLiteral("holders")] = holders;
    return o;
}

// Joins the known parts with spaces: maker, product, vendor:product ID (for example "1234:abcd"),
// and the serial number. Empty parts are dropped, and the ID pair is added only when a vendor ID
// exists.
QString adapterText(const portdiagnosis::Adapter &a)
{
    QStringList about;
    for (const QString &s : {a.maker, a.product})
        if (!s.isEmpty())
            about << s;
    if (!a.vendorId.isEmpty())
        about << a.vendorId + QLatin1Char(':') + a.productId;
    if (!a.serialNumber.isEmpty())
        about << tr(efusectltext::PortsSerialNumber).arg(a.serialNumber);
    return about.join(QLatin1Char(' '));
}

} // namespace

QByteArray report(bool json, const portdiagnosis::System &system)
{
    QJsonArray portList;
    QString text;
    // Walks COM1 to ComPortCount in order, so the entries are in COM-number order whatever the
    // system holds.
    for (int n = 1; n <= portnames::ComPortCount; ++n) {
        const portdiagnosis::Resolution r = portdiagnosis::resolve(portnames::deviceName(n), system);
        const portdiagnosis::Diagnosis d = portdiagnosis::diagnose(r.path, system);
        const QString name = QStringLiteral("COM%1").arg(n);
        if (json) {
            QJsonObject o = stateJson(d);
            o[QStringLiteral("name")] = name;
            o[QStringLiteral("path")] = r.path;
            o[QStringLiteral("link")] = r.linkPath;
            o[QStringLiteral("linkTarget")] = r.linkTarget;
            o[QStringLiteral("device")] = r.device;
            portList.append(o);
            continue;
        }
        // A linked port shows the link's resolved device, or the raw link target when no device
        // was resolved.
        QString resolved = r.path;
        if (!r.linkPath.isEmpty())
            resolved += QStringLiteral(" -> ") + (r.device.isEmpty() ? r.linkTarget : r.device);
        // Left-justifying to 5 characters lines up "COM1" with "COM10".
        text += QStringLiteral("%1  %2  %3\n").arg(name.leftJustified(5), resolved, portdiagnosis::reason(d));
    }

    const portdiagnosis::AdapterList list = portdiagnosis::adapters(system);
    QJsonArray adapterList;
    text += QLatin1Char('\n') + tr(efusectltext::PortsAdapters) + QLatin1Char('\n');
    // The adapter heading and the notes on a missing by-id folder or no adapter are written to the
    // text every time. In JSON mode they are left out, since only the root object is returned.
    if (!list.byIdFolderExists)
        text += QStringLiteral("  ") + tr(efusectltext::PortsNoById).arg(system.byIdFolder) + QLatin1Char('\n');
    if (list.adapters.isEmpty())
        text += QStringLiteral("  ") + tr(efusectltext::PortsNoAdapter) + QLatin1Char('\n');
    for (const portdiagnosis::Adapter &a : list.adapters) {
        const portdiagnosis::Diagnosis d = portdiagnosis::diagnose(a.device, system);
        if (json) {
            QJsonObject o = stateJson(d);
            o[QStringLiteral("device")] = a.device;
            o[QStringLiteral("stableName")] = a.stableName;
            o[QStringLiteral("comName")] = a.comName;
            o[QStringLiteral("usb")] = a.usb;
            o[QStringLiteral("maker")] = a.maker;
            o[QStringLiteral("product")] = a.product;
            o[QStringLiteral("serialNumber")] = a.serialNumber;
            o[QStringLiteral("vendorId")] = a.vendorId;
            o[QStringLiteral("productId")] = a.productId;
            adapterList.append(o);
            continue;
        }
        // The fields are separated by two spaces. A missing COM name is spelled out rather than
        // left blank, so the column count stays the same.
        QStringList parts{a.device};
        if (!a.stableName.isEmpty())
            parts << a.stableName;
        parts << (a.comName.isEmpty() ? tr(efusectltext::PortsNoComName) : a.comName);
        const QString about = adapterText(a);
        if (!about.isEmpty())
            parts << about;
        parts << portdiagnosis::reason(d);
        text += QStringLiteral("  ") + parts.join(QStringLiteral("  ")) + QLatin1Char('\n');
    }
    // The JSON carries the by-id folder and whether it exists, so an empty adapter list can be
    // told apart from a missing folder.
    if (json) {
        const QJsonObject root{{QStringLiteral("ports"), portList},
                               {QStringLiteral("adapters"), adapterList},
                               {QStringLiteral("byIdFolder"), system.byIdFolder},
                               {QStringLiteral("byIdFolderExists"), list.byIdFolderExists}};
        return QJsonDocument(root).toJson(QJsonDocument::Indented);
    }
    return text.toUtf8();
}

} // namespace ports
