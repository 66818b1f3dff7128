/*
 * Makes a folder refuse writes by two means: permission bits without write access and, on Linux,
 * switching off the capabilities with which root ignores those bits. Capabilities belong to a
 * thread, so the object has to be destroyed on the thread that created it.
 */
#include "support/unwritablefolder.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {
const QFileDevice::Permissions kWritable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                           | QFileDevice::ExeOther;
// 0555: the execute bits stay, so the folder can still be entered and its files read.
const QFileDevice::Permissions kReadOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                           | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

#ifdef Q_OS_LINUX
// The capabilities that let root write whatever the permission bits say.
constexpr quint32 kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

// Turns the overriding capabilities of the calling thread off (or back on: they stay
// permitted); false where capabilities cannot be read.
bool setOverrides(bool on)
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the interface fills two 32-bit halves; the capabilities in kOverrides all have
    // numbers below 32, so only data[0] is changed.
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // Only permitted capabilities are raised, as capset refuses others; for an ordinary user this
    // adds nothing.
    if (on)
        data[0].effective |= data[0].permitted & kOverrides;
    else
        data[0].effective &= ~kOverrides;
    return ::syscall(SYS_capset, &header, data) == 0;
}
#else
bool setOverrides(bool)
{
    return false;
}
#endif
} // namespace

UnwritableFolder::UnwritableFolder(const QString &path)
    : m_path(path)
{
    QDir().mkpath(path);
    // The bits change before the capabilities go, since changing a folder owned by someone else
    // needs CAP_FOWNER.
    QFile::setPermissions(path, kReadOnly);
    m_dropped = setOverrides(false);
}

UnwritableFolder::~UnwritableFolder()
{
    makeWritable();
    if (m_dropped)
        setOverrides(true);
}

void UnwritableFolder::makeWritable()
{
    if (m_writable)
        return;
    QFile::setPermissions(m_path, kWritable);
    m_writable = true;
}

bool UnwritableFolder::refusesWrites() const
{
    QFile probe(QDir(m_path).filePath(QStringLiteral(".write-probe")));
    if (!probe.open(QIODevice::WriteOnly))
        return true;
    probe.close();
    probe.remove();
    return false;
}

void UnwritableFolder::dropPermissionOverride()
{
    setOverrides(false);
}
