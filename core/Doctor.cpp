/*
 * Diagnoses why a named serial port cannot reach a drive. CheckPort turns a PortStatus into
 * findings about the device, its permissions, the processes holding it and the services that claim
 * USB adapters. ScanFindings and Conclude turn bus-scan results into per-address findings and one
 * closing verdict. Each finding carries a check name, a level and the same advice in Chinese and
 * English. DoctorRun ties these together: Start inspects the port and emits its findings through
 * Found, and it scans only a usable port; the scan's Finished then adds the scan findings and the
 * conclusion before DoctorRun emits Finished.
 */
#include "core/Doctor.h"

#include <QFileInfo>

#include <QStringList>

#include "core/Deferred.h"

namespace ordalis {

namespace {

// Builds one finding. The check name is plain ASCII and groups findings as device, permission,
// holder, claimer, scan or conclusion.
Finding Make(const char* check, FindingLevel level, const QString& chinese, const QString& english) {
    return Finding{QString::fromLatin1(check), level, chinese, english};
}

// The Chinese texts are UTF-8 literals, so they are converted with fromUtf8 rather than as
// Latin-1.
QString Z(const char* utf8) { return QString::fromUtf8(utf8); }

QString RatesText(const std::vector<int32_t>& rates) {
    QStringList parts;
    for (int32_t r : rates) parts << QString::number(r);
    return parts.join(", ");
}

// "0, 2-9, 11-15"
QString AddressRanges(const std::vector<int>& addresses) {
    QStringList parts;
    // Runs of consecutive numbers collapse into ranges: {0, 2, 3, 4, 9} gives 0, then j moves from
    // index 1 to 3 for "2-4", then 9. Only neighbours in the given order are merged.
    for (size_t i = 0; i < addresses.size();) {
        size_t j = i;
        while (j + 1 < addresses.size() && addresses[j + 1] == addresses[j] + 1) ++j;
        parts << (j == i ? QString::number(addresses[i])
                         : QStringLiteral("%1-%2").arg(addresses[i]).arg(addresses[j]));
        i = j + 1;
    }
    return parts.join(", ");
}

// A udev KERNEL match for the device's name: "ttyUSB[0-9]*" for ttyUSB0, so that the
// rule also holds when the adapter comes back under another number.
QString KernelPattern(const QString& device) {
    // The kernel's name, not a link to it (/dev/serial/by-id/..., a [ports] alias).
    const QString real = QFileInfo(device).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not resolve, and then the name as given is
    // used. Only the last path component is kept.
    QString name = (real.isEmpty() ? device : real).section(QLatin1Char('/'), -1);
    qsizetype end = name.size();
    while (end > 0 && name[end - 1].isDigit()) --end;
    // Trailing digits become [0-9]*, so ttyUSB0 gives ttyUSB[0-9]*. A name without trailing
    // digits, or made only of digits, stays as it is.
    return end > 0 && end < name.size() ? name.left(end) + QStringLiteral("[0-9]*") : name;
}

// The device's group may not read and write it, or it is root's: joining a group does
// not help. Says what the device is and what to change.
Finding ModeFinding(const PortStatus& port, const QStringList& userGroups) {
    const QString& dev = port.device;
    const QString owner = port.owner.isEmpty() ? QStringLiteral("?") : port.owner;
    const QString group = port.group.isEmpty() ? QStringLiteral("?") : port.group;
    const QString what = QStringLiteral("%1 %2:%3").arg(ModeText(port.mode), owner, group);
    // The permission bits as four octal digits: a character device with mode 020600 shows as 0600.
    const QString octal = QStringLiteral("%1").arg(port.mode & 07777, 4, 8, QLatin1Char('0'));
    // A device with no known group, or in root's group, counts as usable by root only, so the rule
    // names dialout instead.
    const bool rootOnly = port.group.isEmpty() || port.group == QLatin1String("root");
    // The group the rule should give the device: its own, or the usual one of serial ports.
    const QString ruleGroup = rootOnly ? QStringLiteral("dialout") : port.group;
    const QString rule = QStringLiteral("KERNEL==\"%1\", GROUP=\"%2\", MODE=\"0660\"").arg(KernelPattern(dev), ruleGroup);
    // The usermod advice is appended only when the user is not yet in the group that the rule
    // names.
    const bool member = userGroups.contains(ruleGroup);
    const QString joinEn = member ? QString() : QStringLiteral(", and sudo usermod -aG %1 $USER with a new login").arg(ruleGroup);
    const QString joinZh = member ? QString() : Z(",再执行 sudo usermod -aG %1 $USER 并重新登录").arg(ruleGroup);
    const QString whyEn = rootOnly ? QStringLiteral("and only root may use it.")
                                   : QStringLiteral("and its group %1 may not read and write it either, so joining "
                                                    "that group would not help.")
                                         .arg(group);
    const QString whyZh = rootOnly ? Z("只有 root 可以使用它。") : Z("其所属组 %1 也没有读写权限,加入该组无济于事。").arg(group);
    return Make("permission", FindingLevel::Problem,
                Z("当前用户不能读写 %1:设备为 %2(权限 %3),%4请修改设备的权限:长期办法是在 /etc/udev/rules.d/ "
                  "中添加 udev 规则,如 %5(然后执行 sudo udevadm trigger%6);临时办法是 sudo chmod 660 %1"
                  "(重新插入适配器后失效);或请系统管理员处理。")
                    .arg(dev, what, octal, whyZh, rule, joinZh),
                QStringLiteral("This user may not read and write %1: it is %2 (mode %3), %4 Have its mode changed: for "
                               "good with a udev rule in /etc/udev/rules.d/, e.g. %5 (then sudo udevadm trigger%6), or "
                               "until the adapter is plugged in again with sudo chmod 660 %1; or ask the administrator.")
                    .arg(dev, what, octal, whyEn, rule, joinEn));
}

Finding ClaimerFinding(const AdapterClaimer& c) {
    // Only brltty is a Problem. Any other claimer gets the ModemManager text as a Note.
    if (c.what == QLatin1String("brltty"))
        return Make("claimer", FindingLevel::Problem,
                    Z("盲文显示守护进程 brltty (%1) 会抢占 USB 串口适配器(症状:适配器出现后又消失)。"
                      "不用盲文显示器时:sudo systemctl mask brltty-udev.service brltty.service,"
                      "或 sudo apt remove brltty,然后重新插上适配器。")
                        .arg(c.where),
                    QStringLiteral("The braille-display daemon brltty (%1) claims USB serial adapters (the symptom: "
                                   "the adapter appears and vanishes). Without a braille display: sudo systemctl "
                                   "mask brltty-udev.service brltty.service, or sudo apt remove brltty; then plug "
                                   "the adapter in again.")
                        .arg(c.where));
    return Make("claimer", FindingLevel::Note,
                Z("调制解调器管理程序 ModemManager (%1) 会在适配器插入后探测它数秒,期间端口被占用或收到陌生数据。"
                  "可执行 sudo systemctl stop ModemManager,或用 udev 规则 ENV{ID_MM_DEVICE_IGNORE}=\"1\" 排除该适配器。")
                    .arg(c.where),
                QStringLiteral("The modem manager ModemManager (%1) probes a new adapter for several seconds after "
                               "it appears: meanwhile the port is busy or gets strange bytes. Stop it with sudo "
                               "systemctl stop ModemManager, or exclude the adapter with a udev rule "
                               "ENV{ID_MM_DEVICE_IGNORE}=\"1\".")
                    .arg(c.where));
}

}  // namespace

// Findings come in a fixed order: device first, then permission and holders for an existing device
// only, then claimers. Claimers are reported even when the device is missing.
QList<Finding> CheckPort(const PortStatus& port, const QStringList& userGroups, const QList<AdapterClaimer>& claimers) {
    QList<Finding> out;
    const QString& name = port.name;
    const QString& dev = port.device;
    if (!port.exists) {
        out << Make("device", FindingLevel::Problem,
                    Z("%1 对应的设备 %2 不存在:检查适配器是否插好(ls /dev/ttyUSB* /dev/ttyACM*),"
                      "或在 cfg.ini 的 [ports] 段改正映射(如 %1=/dev/ttyUSB1)。")
                        .arg(name, dev),
                    QStringLiteral("The device %2 of %1 does not exist: check that the adapter is plugged in "
                                   "(ls /dev/ttyUSB* /dev/ttyACM*), or correct the mapping in the [ports] "
                                   "section of cfg.ini (e.g. %1=/dev/ttyUSB1).")
                        .arg(name, dev));
    } else {
        // Adapter text is added only when an adapter is known for the device.
        const QString adapterZh = port.adapter.isEmpty() ? QString() : Z(",适配器:") + port.adapter;
        const QString adapterEn = port.adapter.isEmpty() ? QString() : QStringLiteral(", adapter: ") + port.adapter;
        out << Make("device", FindingLevel::Ok, Z("%1 对应的设备 %2 存在%3。").arg(name, dev, adapterZh),
                    QStringLiteral("The device %2 of %1 exists%3.").arg(name, dev, adapterEn));
        // Joining the device's group helps only where that group may read and write it.
        const bool groupMayUse =
            (port.mode & 0060) == 0060 && !port.group.isEmpty() && port.group != QLatin1String("root");
        // groupMayUse needs both of the group's read and write bits (0060) and a group other than
        // root. For mode 0660 in dialout the advice is to join dialout. For 0600, or a root-owned
        // group, ModeFinding asks for a mode change instead, since joining a group would not help.
        if (port.accessible) {
            out << Make("permission", FindingLevel::Ok, Z("当前用户可以读写 %1。").arg(dev),
                        QStringLiteral("This user may read and write %1.").arg(dev));
        } else if (!groupMayUse) {
            out << ModeFinding(port, userGroups);
        } else if (userGroups.contains(port.group)) {
            out << Make("permission", FindingLevel::Problem,
                        Z("当前用户不能读写 %1。用户已在 %2 组中,但本次登录尚未生效:请注销后重新登录(或重启)。")
                            .arg(dev, port.group),
                        QStringLiteral("This user may not read and write %1. The user is in the group %2, but "
                                       "this login does not have it yet: log out and in again (or restart).")
                            .arg(dev, port.group));
        } else {
            out << Make("permission", FindingLevel::Problem,
                        Z("当前用户不能读写 %1(设备属于 %2 组)。执行 sudo usermod -aG %2 $USER,"
                          "然后注销并重新登录,新的组才会生效。")
                            .arg(dev, port.group),
                        QStringLiteral("This user may not read and write %1 (the device belongs to the group %2). "
                                       "Run sudo usermod -aG %2 $USER, then log out and in again: the group only "
                                       "counts from a new login.")
                            .arg(dev, port.group));
        }
        // When no holder is visible but some processes could not be checked, the holder finding is
        // only a Note, never Ok.
        if (port.holders.isEmpty() && port.uncheckedProcesses > 0) {
            // Without root the open files of other users' processes cannot be seen: a
            // daemon of root may hold the port unseen.
            out << Make("holder", FindingLevel::Note,
                        Z("当前用户可查看的程序都没有占用 %1,但有 %2 个其他用户的进程无 root 权限无法检查:"
                          "sudo fuser -v %1(或 sudo lsof %1)可列出占用它的所有程序。")
                            .arg(dev)
                            .arg(port.uncheckedProcesses),
                        QStringLiteral("No program this user may look into holds %1, but %2 processes of other users "
                                       "could not be checked without root: sudo fuser -v %1 (or sudo lsof %1) shows "
                                       "every program that holds it.")
                            .arg(dev)
                            .arg(port.uncheckedProcesses));
        } else if (port.holders.isEmpty()) {
            out << Make("holder", FindingLevel::Ok, Z("没有其他程序占用 %1。").arg(dev),
                        QStringLiteral("No other program holds %1.").arg(dev));
        }
        // Each holder becomes its own Problem. When any holder is listed, neither the Ok nor the
        // unchecked-process Note above appears.
        for (const PortHolder& h : port.holders) {
            const QString where = h.executable.isEmpty() ? h.name : h.executable;
            const QString userZh = h.user.isEmpty() ? QString() : Z(",用户 ") + h.user;
            const QString userEn = h.user.isEmpty() ? QString() : QStringLiteral(", user ") + h.user;
            // A process of another user needs sudo to be killed.
            const QString kill = (h.otherUser ? QStringLiteral("sudo kill %1") : QStringLiteral("kill %1")).arg(h.pid);
            out << Make("holder", FindingLevel::Problem,
                        Z("%1 被程序 %2(进程号 %3,%4%5)占用:关闭该程序,或执行 %6。")
                            .arg(dev, h.name)
                            .arg(h.pid)
                            .arg(where, userZh, kill),
                        QStringLiteral("%1 is held by the program %2 (pid %3, %4%5): close it, or run %6.")
                            .arg(dev, h.name)
                            .arg(h.pid)
                            .arg(where, userEn, kill));
        }
    }
    if (claimers.isEmpty())
        out << Make("claimer", FindingLevel::Ok, Z("没有发现会抢占 USB 串口适配器的服务(brltty、ModemManager)。"),
                    QStringLiteral("No service that takes USB serial adapters (brltty, ModemManager) was found."));
    for (const AdapterClaimer& c : claimers) out << ClaimerFinding(c);
    return out;
}

// Each Found address gives an Ok, and any other verdict that is not Silent gives a Problem naming
// the rates where bytes came back garbled. Silent addresses are gathered into one Note after
// these, e.g. "0, 2-9, 11-15".
QList<Finding> ScanFindings(const std::vector<ScanResult>& results) {
    QList<Finding> out;
    std::vector<int> silent;
    for (const ScanResult& r : results) {
        if (r.verdict == ScanVerdict::Silent) {
            silent.push_back(r.address);
        } else if (r.verdict == ScanVerdict::Found) {
            const QString model = r.model.isEmpty() ? QStringLiteral("?") : r.model;
            out << Make("scan", FindingLevel::Ok,
                        Z("地址 %1:驱动器 %2 以 %3 bps 应答。").arg(r.address).arg(model).arg(r.rate),
                        QStringLiteral("Address %1: drive %2 answers at %3 baud.").arg(r.address).arg(model).arg(r.rate));
        } else {
            const QString rates = RatesText(r.garbledRates);
            out << Make("scan", FindingLevel::Problem,
                        Z("地址 %1:在 %2 bps 收到无法识别的数据(驱动器可能在其他波特率,或线路有干扰)。").arg(r.address).arg(rates),
                        QStringLiteral("Address %1: bytes that are no valid answer at %2 baud (a drive at another "
                                       "rate, or noise on the line).")
                            .arg(r.address)
                            .arg(rates));
        }
    }
    if (!silent.empty()) {
        const QString list = AddressRanges(silent);
        out << Make("scan", FindingLevel::Note, Z("无应答的地址:%1。").arg(list),
                    QStringLiteral("Silent addresses: %1.").arg(list));
    }
    return out;
}

// The verdict goes by priority, not by address order. The first Found result wins, even when a
// garbled address comes before it. Otherwise the first Garbled result points at the wiring, and
// otherwise no drive answered on the port. For example, results of 3 Silent, 5 Garbled and 7 Found
// at 19200 conclude with the drive at 7 and a matching CLI command.
Finding Conclude(const QString& portName, const std::vector<ScanResult>& results) {
    for (const ScanResult& r : results) {
        if (r.verdict != ScanVerdict::Found) continue;
        const QString command =
            QStringLiteral("ordalis-cli info --port %1 --address %2 --baud %3").arg(portName).arg(r.address).arg(r.rate);
        return Make("conclusion", FindingLevel::Ok,
                    Z("地址 %1 的驱动器以 %2 bps 应答:在向导中选择 %3、地址 %1 连接,或执行 %4").arg(r.address).arg(r.rate).arg(portName, command),
                    QStringLiteral("Drive at address %1 answers at %2: connect with the wizard (%3, address %1) or "
                                   "with %4")
                        .arg(r.address)
                        .arg(r.rate)
                        .arg(portName, command));
    }
    for (const ScanResult& r : results) {
        if (r.verdict != ScanVerdict::Garbled) continue;
        return Make("conclusion", FindingLevel::Problem,
                    Z("有数据但没有有效应答(地址 %1):检查 A/B 线是否接反、终端电阻和接地,以及其他设备的波特率。").arg(r.address),
                    QStringLiteral("Bytes come back but no valid answer (address %1): check for swapped A/B wires, "
                                   "termination and ground, and the rate of other devices on the bus.")
                        .arg(r.address));
    }
    return Make("conclusion", FindingLevel::Problem,
                Z("%1 上没有驱动器应答:检查驱动器电源、接线(A/B)和地址开关。").arg(portName),
                QStringLiteral("No drive answers on %1: check the drive's power, the wiring (A/B) and its address "
                               "switch.")
                    .arg(portName));
}

// scan_ works on the same Session as the rest of the program. Its Probing is passed straight on,
// and its Finished leads to ScanFinished.
DoctorRun::DoctorRun(Session& state, const QString& portName, const QString& device, SystemRoots roots,
                     QObject* parent)
    : QObject(parent), state_(state), portName_(portName), device_(device), roots_(std::move(roots)), scan_(state) {
    connect(&scan_, &BusScan::Probing, this, &DoctorRun::Probing);
    connect(&scan_, &BusScan::Finished, this, &DoctorRun::ScanFinished);
}

DoctorRun::~DoctorRun() = default;

const std::vector<ScanResult>& DoctorRun::ScanResults() const { return scan_.Results(); }

void DoctorRun::Add(const Finding& f) {
    findings_ << f;
    emit Found(f);
}

// Findings of an earlier run are cleared first, so the same DoctorRun can be started again.
void DoctorRun::Start(bool scan) {
    findings_.clear();
    const PortStatus status = InspectPort(portName_, device_, roots_);
    // The bus is scanned only on a port this run can use itself: one that exists, is readable and
    // writable, and is held by no process.
    const bool usable = status.exists && status.accessible && status.holders.isEmpty();
    for (const Finding& f : CheckPort(status, UserGroups(roots_), FindAdapterClaimers(status.usbId, roots_))) Add(f);
    // With scan off, the port findings stand alone: a Note says the bus was not scanned, and no
    // conclusion follows.
    if (usable && !scan) {
        Add(Make("scan", FindingLevel::Note, Z("本程序正通过 %1 连接驱动器:未扫描总线(断开连接后再诊断可扫描)。").arg(portName_),
                 QStringLiteral("This program is connected through %1: the bus was not scanned (disconnect and "
                                "run the doctor again to scan it).")
                     .arg(portName_)));
        // Finished goes through RunDeferred here, while ScanFinished emits it directly.
        RunDeferred(this, [this] { emit Finished(); });
        return;
    }
    if (usable) {
        // The scan starts at the first of BusScan's rates. On success, Finished comes later
        // through ScanFinished.
        const PortOpenError e = scan_.Start(portName_, BusScan::Rates().front(), true);
        if (e == PortOpenError::None) return;
        Add(Make("scan", FindingLevel::Problem, Z("无法打开 %1,未能扫描总线。").arg(portName_),
                 QStringLiteral("%1 could not be opened; the bus was not scanned.").arg(portName_)));
    }
    // This is reached when the port is unusable or could not be opened, and the conclusion stands
    // in place of any scan verdict.
    Add(Make("conclusion", FindingLevel::Problem, Z("请先解决以上问题,再扫描总线。"),
             QStringLiteral("Fix the problems above first; the bus was not scanned.")));
    RunDeferred(this, [this] { emit Finished(); });
}

void DoctorRun::ScanFinished() {
    // The scan findings come first, then the single conclusion, so Finished follows the
    // conclusion.
    for (const Finding& f : ScanFindings(scan_.Results())) Add(f);
    Add(Conclude(portName_, scan_.Results()));
    emit Finished();
}

}  // namespace ordalis
