#pragma once
// What the system says about a serial device, without opening it: whether it exists,
// whether this user may open it (and its mode, owner and group), which other program
// holds it open, and the USB adapter's description and ids. Every place it looks is a
// root in SystemRoots, so tests point it at folders they prepare.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace ordalis {

struct SystemRoots {
    QString proc = QStringLiteral("/proc");
    QString sys = QStringLiteral("/sys");
    QString groupFile = QStringLiteral("/etc/group");
    // Folders of udev rules, searched for rules that claim USB serial adapters.
    QStringList udevRules = {QStringLiteral("/etc/udev/rules.d"), QStringLiteral("/lib/udev/rules.d"),
                             QStringLiteral("/usr/lib/udev/rules.d")};
    // systemd's record of the units active now: an "invocation:<unit>" entry each, readable
    // without root.
    QString systemdUnits = QStringLiteral("/run/systemd/units");
    // Where a unit is masked (its file there links to /dev/null).
    QStringList unitFiles = {QStringLiteral("/etc/systemd/system"), QStringLiteral("/run/systemd/system")};
};

// A USB device's vendor and product ids as sysfs writes them ("0403", "6001").
struct UsbId {
    QString vendor;
    QString product;
    bool IsEmpty() const { return vendor.isEmpty() || product.isEmpty(); }
};

// Another process that has the device open.
struct PortHolder {
    qint64 pid = 0;
    QString name;        // its command name
    QString executable;  // where its program is; empty when the system does not say
    QString user;        // the user it runs as; empty when the system does not say
    bool otherUser = false;  // not this user's: only root may end it
};

// The holders found, and how many processes could not be looked into (those of other
// users, when this user is not root).
struct HolderSearch {
    QList<PortHolder> holders;
    int unchecked = 0;
};

struct PortStatus {
    QString name;    // "COM1", or the device path when it was given as such
    QString device;  // the path it maps to
    bool exists = false;
    bool accessible = false;  // this user may read and write it
    uint32_t mode = 0;        // the device's type and permission bits (st_mode)
    QString owner;            // the device's owner; empty when unknown
    QString group;            // the device's group (e.g. dialout); empty when unknown
    QList<PortHolder> holders;
    int uncheckedProcesses = 0;  // processes whose open files this user may not see
    QString adapter;          // "FTDI FT232R USB UART (0403:6001)"; empty for no USB adapter
    UsbId usbId;              // the adapter's ids; empty for no USB adapter
};

// "crw-rw----": a device's type and permission bits as ls -l shows them.
QString ModeText(uint32_t mode);

// The port names to offer: COM1 .. COM5 and every other name of the [ports] section of
// the settings file, in that order.
QStringList PortNames(const QString& iniPath);

// One device looked at as the given name.
PortStatus InspectPort(const QString& name, const QString& device, const SystemRoots& roots = {});

// Processes other than this one with the device open (found through /proc/<pid>/fd),
// whoever they belong to, as far as the system lets this user look.
HolderSearch FindHolders(const QString& device, const SystemRoots& roots = {});

// The USB adapter behind a tty device, from sysfs: "manufacturer product (vendor:product)"
// and the ids. Both empty for a device without a USB adapter.
struct UsbAdapter {
    QString description;
    UsbId id;
};
UsbAdapter FindUsbAdapter(const QString& device, const SystemRoots& roots = {});
inline QString AdapterDescription(const QString& device, const SystemRoots& roots = {}) {
    return FindUsbAdapter(device, roots).description;
}

// The groups the current user is a member of in the group file (the primary group by id).
QStringList UserGroups(const SystemRoots& roots = {});

// A service that is known to take USB serial adapters away: a braille-display daemon
// or a modem manager. Each counts while it is active (a process runs, or systemd has the
// unit active). The braille daemon counts too where its udev rules name the adapter's
// ids and do not start a masked unit; the modem manager not where a udev rule tells it
// to leave the adapter alone (ID_MM_DEVICE_IGNORE).
struct AdapterClaimer {
    QString what;   // "brltty" or "ModemManager"
    QString where;  // "pid 123", "brltty.service active" or "<rules file>, 1a86:7523"
};
QList<AdapterClaimer> FindAdapterClaimers(const UsbId& adapter, const SystemRoots& roots = {});

}  // namespace ordalis
