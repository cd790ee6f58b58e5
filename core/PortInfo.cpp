#include "core/PortInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSettings>

#include <cerrno>
#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ordalis {

namespace {

QString ReadLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readLine()).trimmed();
}

QStringList ProcessIds(const SystemRoots& roots) {
    QStringList pids;
    const QStringList entries = QDir(roots.proc).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        bool number = false;
        e.toLongLong(&number);
        if (number) pids << e;
    }
    return pids;
}

QString Canonical(const QString& path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? path : c;
}

QString UserName(uid_t uid) {
    const passwd* pw = ::getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

// The real user id from /proc/<pid>/status, which every user may read; -1 when missing.
qint64 ProcessUid(const QString& procDir) {
    QFile status(procDir + "/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    // Files of /proc have no size: read to the end rather than ask atEnd().
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("Uid:")) continue;
        bool ok = false;
        const qint64 uid = line.mid(4).simplified().split(' ').value(0).toLongLong(&ok);
        return ok ? uid : -1;
    }
    return -1;
}

// Whether the folder of a process's open files may not be listed by this user (another
// user's process, when this user is not root). Asks the system itself: the access
// check of the effective user is the one that counts.
bool ClosedToUs(const QString& fdDir) {
    DIR* dir = ::opendir(QFile::encodeName(fdDir).constData());
    if (dir) {
        ::closedir(dir);
        return false;
    }
    return errno == EACCES || errno == EPERM;
}

}  // namespace

// Whether the process holds the master side of pseudo-terminal `index` (its fdinfo
// names the index).
bool HoldsMasterOf(const QString& procDir, const QFileInfoList& fds, const QString& index) {
    for (const QFileInfo& fd : fds) {
        if (fd.symLinkTarget() != QLatin1String("/dev/ptmx")) continue;
        QFile info(procDir + "/fdinfo/" + fd.fileName());
        if (!info.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : info.readAll().split('\n'))
            if (line.startsWith("tty-index:") && line.mid(10).trimmed() == index.toLatin1()) return true;
    }
    return false;
}

HolderSearch FindHolders(const QString& device, const SystemRoots& roots) {
    HolderSearch found;
    QList<PortHolder>& holders = found.holders;
    const QString target = Canonical(device);
    const QString own = QString::number(::getpid());
    const QString ptsIndex =
        target.startsWith(QLatin1String("/dev/pts/")) ? target.mid(9) : QString();
    for (const QString& pid : ProcessIds(roots)) {
        if (pid == own) continue;
        const QString procDir = roots.proc + "/" + pid;
        if (ClosedToUs(procDir + "/fd")) {
            // A kernel thread (an empty command line) holds no device; any other process
            // might, and saying the port is free would be a guess.
            QFile cmdline(procDir + "/cmdline");
            if (cmdline.open(QIODevice::ReadOnly) && !cmdline.read(1).isEmpty()) ++found.unchecked;
            continue;
        }
        const QFileInfoList fds =
            QDir(procDir + "/fd").entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& fd : fds) {
            if (fd.symLinkTarget() != target) continue;
            // The program that made the pseudo-terminal (a simulator, a terminal window)
            // keeps its slave open as well: it is the other end, not a competitor.
            if (!ptsIndex.isEmpty() && HoldsMasterOf(procDir, fds, ptsIndex)) break;
            PortHolder h;
            h.pid = pid.toLongLong();
            h.name = ReadLine(roots.proc + "/" + pid + "/comm");
            h.executable = QFileInfo(roots.proc + "/" + pid + "/exe").symLinkTarget();
            if (const qint64 uid = ProcessUid(procDir); uid >= 0) {
                h.user = UserName(static_cast<uid_t>(uid));
                h.otherUser = uid != ::getuid();
            }
            holders << h;
            break;
        }
    }
    return found;
}

UsbAdapter FindUsbAdapter(const QString& device, const SystemRoots& roots) {
    const QString tty = QFileInfo(Canonical(device)).fileName();
    if (tty.isEmpty()) return {};
    QString dir = QFileInfo(roots.sys + "/class/tty/" + tty + "/device").canonicalFilePath();
    const QString sysRoot = QFileInfo(roots.sys).canonicalFilePath();
    // Up from the tty's device to the USB device that carries the vendor and product ids.
    while (!dir.isEmpty() && dir.startsWith(sysRoot) && dir != sysRoot) {
        if (QFileInfo::exists(dir + "/idVendor")) {
            const QString vendor = ReadLine(dir + "/idVendor");
            const QString product = ReadLine(dir + "/idProduct");
            QStringList words;
            for (const QString& part : {ReadLine(dir + "/manufacturer"), ReadLine(dir + "/product")})
                if (!part.isEmpty() && !words.contains(part)) words << part;
            QString text = words.join(' ');
            const QString ids = vendor + ":" + product;
            return {text.isEmpty() ? ids : text + " (" + ids + ")", {vendor, product}};
        }
        dir = QFileInfo(dir).absolutePath();
    }
    return {};
}

QStringList UserGroups(const SystemRoots& roots) {
    QStringList groups;
    const passwd* pw = ::getpwuid(::getuid());
    const QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
    const QString primary = pw ? QString::number(pw->pw_gid) : QString();
    QFile file(roots.groupFile);
    if (!file.open(QIODevice::ReadOnly)) return groups;
    while (!file.atEnd()) {
        const QStringList f = QString::fromUtf8(file.readLine()).trimmed().split(':');
        if (f.size() < 4) continue;
        if (f[2] == primary || f[3].split(',').contains(user)) groups << f[0];
    }
    return groups;
}

namespace {

// The logical lines of a udev rules file: continuations joined, comments and blank
// lines left out.
QStringList RuleLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    QString pending;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.endsWith(QLatin1Char('\\'))) {
            pending += line.chopped(1) + QLatin1Char(' ');
            continue;
        }
        line = (pending + line).trimmed();
        pending.clear();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) lines << line;
    }
    return lines;
}

// Whether a udev match value ("0403", "403", "04*", "6001|6015") takes the hex id.
bool IdMatches(const QString& pattern, const QString& id) {
    bool idOk = false;
    const uint value = id.toUInt(&idOk, 16);
    for (const QString& alternative : pattern.split(QLatin1Char('|'))) {
        if (alternative.contains(QRegularExpression(QStringLiteral("[*?\\[]")))) {
            const QRegularExpression glob(QRegularExpression::wildcardToRegularExpression(alternative.toLower()));
            if (glob.match(id.toLower()).hasMatch() || glob.match(QString::number(value, 16)).hasMatch()) return true;
            continue;
        }
        bool ok = false;
        if (alternative.toUInt(&ok, 16) == value && ok && idOk) return true;
    }
    return false;
}

QString MatchValue(const QString& line, const char* key) {
    const QRegularExpression re(QRegularExpression::escape(QLatin1String(key)) + QStringLiteral("\\s*==\\s*\"([^\"]*)\""));
    const QRegularExpressionMatch m = re.match(line);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Whether a rule line matches the USB device: ATTRS{idVendor} with ATTRS{idProduct} (or
// ATTR{}, or the ENV{ID_VENDOR_ID} pair), or ENV{PRODUCT}=="403/6001/*".
bool RuleNames(const QString& line, const UsbId& id) {
    if (id.IsEmpty()) return false;
    const QString product = MatchValue(line, "ENV{PRODUCT}");
    if (!product.isEmpty()) {
        const QStringList parts = product.split(QLatin1Char('/'));
        return parts.size() >= 2 && IdMatches(parts[0], id.vendor) && IdMatches(parts[1], id.product);
    }
    for (const auto& [vendorKey, productKey] : {std::pair{"ATTRS{idVendor}", "ATTRS{idProduct}"},
                                                std::pair{"ATTR{idVendor}", "ATTR{idProduct}"},
                                                std::pair{"ENV{ID_VENDOR_ID}", "ENV{ID_MODEL_ID}"}}) {
        const QString vendor = MatchValue(line, vendorKey);
        const QString model = MatchValue(line, productKey);
        if (!vendor.isEmpty() && !model.isEmpty()) return IdMatches(vendor, id.vendor) && IdMatches(model, id.product);
    }
    return false;
}

// A unit whose file links to /dev/null (or is empty) cannot be started.
bool Masked(const SystemRoots& roots, const QString& unit) {
    for (const QString& dir : roots.unitFiles) {
        const QFileInfo file(dir + "/" + unit);
        if (file.isSymLink() && file.symLinkTarget() == QLatin1String("/dev/null")) return true;
        if (file.isFile() && !file.isSymLink() && file.size() == 0) return true;
    }
    return false;
}

// An active unit of systemd whose name starts with the prefix ("brltty" also finds
// brltty-udev.service and the brltty@ instances).
QString ActiveUnit(const SystemRoots& roots, const QString& prefix) {
    const QStringList entries =
        QDir(roots.systemdUnits).entryList({QStringLiteral("invocation:") + prefix + "*"}, QDir::AllEntries | QDir::System);
    return entries.isEmpty() ? QString() : entries.first().mid(11);
}

// The first rules line (file and ids) of the braille daemon that names the adapter.
QString BrlttyRuleFor(const UsbId& adapter, const SystemRoots& roots) {
    for (const QString& dir : roots.udevRules)
        for (const QFileInfo& rule : QDir(dir).entryInfoList({QStringLiteral("*brltty*.rules")}, QDir::Files))
            for (const QString& line : RuleLines(rule.absoluteFilePath()))
                if (RuleNames(line, adapter)) return rule.absoluteFilePath() + ", " + adapter.vendor + ":" + adapter.product;
    return {};
}

// Whether some udev rule tells the modem manager to leave the adapter alone.
bool ModemManagerIgnores(const UsbId& adapter, const SystemRoots& roots) {
    for (const QString& dir : roots.udevRules)
        for (const QFileInfo& rule : QDir(dir).entryInfoList({QStringLiteral("*.rules")}, QDir::Files))
            for (const QString& line : RuleLines(rule.absoluteFilePath()))
                if (line.contains(QLatin1String("ID_MM_DEVICE_IGNORE")) && RuleNames(line, adapter)) return true;
    return false;
}

}  // namespace

QList<AdapterClaimer> FindAdapterClaimers(const UsbId& adapter, const SystemRoots& roots) {
    const QString brltty = QStringLiteral("brltty");
    const QString modemManager = QStringLiteral("ModemManager");
    // Where each service runs now: its process, else a unit systemd has active.
    QMap<QString, QString> active;
    for (const QString& pid : ProcessIds(roots)) {
        const QString comm = ReadLine(roots.proc + "/" + pid + "/comm");
        if ((comm == brltty || comm == modemManager) && !active.contains(comm)) active[comm] = "pid " + pid;
    }
    for (const QString& name : {brltty, modemManager})
        if (const QString unit = ActiveUnit(roots, name); !active.contains(name) && !unit.isEmpty())
            active[name] = unit + QStringLiteral(" active");
    QList<AdapterClaimer> found;
    if (active.contains(brltty)) {
        found << AdapterClaimer{brltty, active[brltty]};
    } else if (!Masked(roots, QStringLiteral("brltty-udev.service")) &&
               !Masked(roots, QStringLiteral("brltty-device@.service"))) {
        // Not running: its udev rules start it when an adapter they name appears.
        if (const QString rule = BrlttyRuleFor(adapter, roots); !rule.isEmpty()) found << AdapterClaimer{brltty, rule};
    }
    // The modem manager's rules start nothing; running, it leaves alone what they exclude.
    if (active.contains(modemManager) && !ModemManagerIgnores(adapter, roots))
        found << AdapterClaimer{modemManager, active[modemManager]};
    return found;
}

QString ModeText(uint32_t mode) {
    QString text;
    switch (mode & S_IFMT) {
        case S_IFCHR: text = QStringLiteral("c"); break;
        case S_IFBLK: text = QStringLiteral("b"); break;
        case S_IFDIR: text = QStringLiteral("d"); break;
        case S_IFLNK: text = QStringLiteral("l"); break;
        default: text = QStringLiteral("-"); break;
    }
    const char* letters = "rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit) text += (mode & (0400u >> bit)) ? QLatin1Char(letters[bit]) : QLatin1Char('-');
    return text;
}

QStringList PortNames(const QString& iniPath) {
    QStringList names;
    for (int n = 1; n <= 5; ++n) names << QStringLiteral("COM%1").arg(n);
    QSettings ini(iniPath, QSettings::IniFormat);
    for (const QString& group : ini.childGroups()) {
        if (group.compare(QLatin1String("ports"), Qt::CaseInsensitive) != 0) continue;
        ini.beginGroup(group);
        for (const QString& key : ini.childKeys()) {
            const QString name = key.trimmed().toUpper();
            if (!names.contains(name) && !ini.value(key).toString().trimmed().isEmpty()) names << name;
        }
        ini.endGroup();
    }
    return names;
}

PortStatus InspectPort(const QString& name, const QString& device, const SystemRoots& roots) {
    PortStatus s;
    s.name = name;
    s.device = device;
    const QByteArray path = QFile::encodeName(device);
    struct stat st {};
    s.exists = !device.isEmpty() && ::stat(path.constData(), &st) == 0;
    if (!s.exists) return s;
    s.accessible = ::access(path.constData(), R_OK | W_OK) == 0;
    s.mode = st.st_mode;
    s.owner = UserName(st.st_uid);
    if (const group* g = ::getgrgid(st.st_gid)) s.group = QString::fromLocal8Bit(g->gr_name);
    HolderSearch holders = FindHolders(device, roots);
    s.holders = holders.holders;
    s.uncheckedProcesses = holders.unchecked;
    const UsbAdapter usb = FindUsbAdapter(device, roots);
    s.adapter = usb.description;
    s.usbId = usb.id;
    return s;
}

}  // namespace ordalis
