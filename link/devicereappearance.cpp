/*
 * Decides whether a device name is worth opening again by comparing a fingerprint of the device
 * with the one from the last look. On Unix the fingerprint joins the inode and change time of the
 * link, and of the node it leads to, with the node's device number, so a recreated link differs;
 * on Windows it is only the port's name among the listed ports.
 */
#include "link/devicereappearance.h"

#include "link/portnames.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#else
#include <QSerialPortInfo>
#endif

namespace {

// The link and the node it names, or empty when the device is not there.
QString identityOf(const QString &deviceName)
{
    const QString path = portnames::systemPath(deviceName);
#ifdef Q_OS_UNIX
    struct stat link {}, node {};
    // lstat describes the link itself, stat the node it leads to; both must succeed or the device
    // counts as absent.
    if (::lstat(QFile::encodeName(path).constData(), &link) == 0
        && ::stat(QFile::encodeName(path).constData(), &node) == 0)
        return QStringLiteral("%1 %2 %3 %4 %5").arg(link.st_ino).arg(link.st_ctime).arg(node.st_ino)
            .arg(node.st_rdev).arg(node.st_ctime);
    return QString();
#else
    // Windows lists its present ports without opening them.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (info.portName().compare(name, Qt::CaseInsensitive) == 0)
            return name;
    }
    return QString();
#endif
}

} // namespace

void DeviceReappearance::noteAttempt(const QString &deviceName)
{
    lastIdentity_ = identityOf(deviceName);
    sinceAttempt_.start();
}

bool DeviceReappearance::appeared(const QString &deviceName)
{
    const QString identity = identityOf(deviceName);
    const bool changed = identity != lastIdentity_;
    lastIdentity_ = identity;
    // An absent device is never worth a try, but its empty identity is stored, so its return later
    // counts as changed.
    if (identity.isEmpty())
        return false;
    return changed || !sinceAttempt_.isValid() || sinceAttempt_.elapsed() >= RetryMs;
}
