// The connection doctor: its checks over folders a test prepares (sysfs, group file,
// processes, udev rules, systemd's units), and the command run for real against a missing
// device, a port held by another process, a device without permission (as a user who is
// not root, against a holder that is), claimers, a garbled address and the simulator.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Doctor.h"
#include "tests/cli/CliRun.h"
#include "tests/cli/WrongRateDrive.h"
#include "tests/simsupport/RunUntil.h"
#include "tests/simsupport/SimProcess.h"

namespace ordalis::clitest {
namespace {

void WriteFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path;
    f.write(text);
}

// While it lives, files are opened as the user nobody when the test runs as root (root
// may read every folder, so a folder of another user would not show); otherwise as this
// user, who is not root already.
class NotRoot {
public:
    NotRoot() {
        if (::geteuid() != 0) return;
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || ::setegid(nobody->pw_gid) != 0) return;
        if (::seteuid(nobody->pw_uid) == 0) {
            dropped_ = true;
        } else {
            (void)::setegid(0);
        }
    }
    ~NotRoot() {
        if (!dropped_) return;
        (void)::seteuid(0);
        (void)::setegid(0);
    }
    bool Ok() const { return ::geteuid() != 0; }

private:
    bool dropped_ = false;
};

// setpriv's arguments that run the tool as nobody without groups; empty when the test
// cannot (it needs root, the user nobody, the group dialout and setpriv).
QStringList AsNobody() {
    const passwd* nobody = ::getpwnam("nobody");
    if (::getuid() != 0 || !nobody || !::getgrnam("dialout") || !QFileInfo::exists("/usr/bin/setpriv")) return {};
    return {"/usr/bin/setpriv", "--reuid=" + QString::number(nobody->pw_uid),
            "--regid=" + QString::number(nobody->pw_gid), "--clear-groups"};
}

QString ThisUser() {
    const passwd* pw = ::getpwuid(::getuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::getuid());
}

// COM1 at /dev/ttyUSB0, which exists.
PortStatus ComOnUsb0() {
    PortStatus s;
    s.name = "COM1";
    s.device = "/dev/ttyUSB0";
    s.exists = true;
    return s;
}

// The findings of one port of a doctor --json run, by check.
QList<QJsonObject> FindingsOf(const CliResult& r, const QString& check) {
    QList<QJsonObject> out;
    const QJsonArray ports = r.Json().array();
    for (const QJsonValue& p : ports)
        for (const QJsonValue& f : p.toObject()["findings"].toArray())
            if (f.toObject()["check"].toString() == check) out << f.toObject();
    return out;
}

TEST(PortInfo, AdapterDescriptionComesFromTheUsbDeviceAboveTheTty) {
    QTemporaryDir sys;
    const QString usb = sys.filePath("devices/pci0000:00/usb1/1-2");
    WriteFile(usb + "/idVendor", "0403\n");
    WriteFile(usb + "/idProduct", "6001\n");
    WriteFile(usb + "/manufacturer", "FTDI\n");
    WriteFile(usb + "/product", "FT232R USB UART\n");
    QDir().mkpath(usb + "/1-2:1.0/ttyUSB0");
    QDir().mkpath(sys.filePath("class/tty/ttyUSB0"));
    ASSERT_TRUE(QFile::link(usb + "/1-2:1.0", sys.filePath("class/tty/ttyUSB0/device")));
    QDir().mkpath(sys.filePath("class/tty/ttyS0/device"));  // a built-in port: no USB above it
    SystemRoots roots;
    roots.sys = sys.path();
    EXPECT_EQ(AdapterDescription("/dev/ttyUSB0", roots), "FTDI FT232R USB UART (0403:6001)");
    EXPECT_EQ(AdapterDescription("/dev/ttyS0", roots), "");
    EXPECT_EQ(AdapterDescription("/dev/ttyUSB7", roots), "");
    const UsbAdapter adapter = FindUsbAdapter("/dev/ttyUSB0", roots);
    EXPECT_EQ(adapter.id.vendor, "0403");
    EXPECT_EQ(adapter.id.product, "6001");
    EXPECT_TRUE(FindUsbAdapter("/dev/ttyS0", roots).id.IsEmpty());
}

TEST(PortInfo, UserGroupsAreTheGroupFilesMembershipsAndThePrimaryGroup) {
    QTemporaryDir dir;
    const passwd* pw = ::getpwuid(::getuid());
    ASSERT_NE(pw, nullptr);
    const QByteArray user = pw->pw_name;
    WriteFile(dir.filePath("group"), "own:x:" + QByteArray::number(pw->pw_gid) + ":\n" +
                                         "dialout:x:20:someone," + user + "\nplugdev:x:46:someone\nbroken line\n");
    SystemRoots roots;
    roots.groupFile = dir.filePath("group");
    EXPECT_EQ(UserGroups(roots), (QStringList{"own", "dialout"}));
}

// Used to report brltty for ever once its udev rules were installed, masked or not, and
// whatever adapter they name. A claimer counts while it runs (a process, or systemd has
// its unit active), or, for brltty, where its rules name this adapter and do not start a
// masked unit.
TEST(PortInfo, ClaimersCountOnlyWhileActiveOrWhereTheirRulesNameTheAdapter) {
    const QByteArray brlttyRules =
        "# Device: 1A86:7523\n"
        "ENV{PRODUCT}==\"1a86/7523/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\", GOTO=\"brltty_usb_run\"\n"
        "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"0403\", \\\n"
        "  ATTRS{idProduct}==\"FE72\", ENV{BRLTTY_BRAILLE_DRIVER}=\"ht\"\n";
    const QByteArray commentedOut = "# ENV{PRODUCT}==\"1a86/7523/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\"\n";
    const QByteArray ignoreFtdi =
        "ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n";
    struct Case {
        const char* name;
        QStringList running;      // command names of processes, pid 4242 on
        QStringList activeUnits;  // units systemd has active
        QStringList masked;       // units linked to /dev/null
        QByteArray brltty;        // 85-brltty.rules, none when empty
        QByteArray local;         // 70-local.rules, none when empty
        UsbId adapter;
        QStringList expected;     // "what: where", %R the rules folder
    };
    const UsbId ch340{"1a86", "7523"}, ftdi{"0403", "6001"}, ht{"0403", "fe72"};
    const Case cases[] = {
        {"rules for another adapter", {}, {}, {}, brlttyRules, {}, ftdi, {}},
        {"rules for this adapter", {}, {}, {}, brlttyRules, {}, ch340, {"brltty: %R/85-brltty.rules, 1a86:7523"}},
        {"rules by ATTRS over two lines", {}, {}, {}, brlttyRules, {}, ht, {"brltty: %R/85-brltty.rules, 0403:fe72"}},
        {"its line commented out", {}, {}, {}, commentedOut, {}, ch340, {}},
        {"masked, rules for this adapter", {}, {}, {"brltty-udev.service"}, brlttyRules, {}, ch340, {}},
        {"no USB adapter", {}, {}, {}, brlttyRules, {}, {}, {}},
        {"running", {"brltty"}, {}, {"brltty-udev.service"}, {}, {}, {}, {"brltty: pid 4242"}},
        {"active unit", {}, {"brltty.service"}, {}, brlttyRules, {}, ftdi, {"brltty: brltty.service active"}},
        {"modem manager inactive", {}, {}, {"ModemManager.service"}, {}, ignoreFtdi, ch340, {}},
        {"modem manager running", {"bash", "ModemManager"}, {}, {}, {}, {}, ch340, {"ModemManager: pid 4243"}},
        {"modem manager active, adapter ignored", {}, {"ModemManager.service"}, {}, {}, ignoreFtdi, ftdi, {}},
        {"modem manager active", {}, {"ModemManager.service"}, {}, {}, ignoreFtdi, ch340,
         {"ModemManager: ModemManager.service active"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        SystemRoots roots;
        roots.proc = root.filePath("proc");
        roots.udevRules = {root.filePath("rules")};
        roots.systemdUnits = root.filePath("units");
        roots.unitFiles = {root.filePath("etc-systemd")};
        QDir().mkpath(roots.proc);
        QDir().mkpath(roots.udevRules[0]);
        QDir().mkpath(roots.systemdUnits);
        QDir().mkpath(roots.unitFiles[0]);
        int pid = 4242;
        for (const QString& comm : c.running) WriteFile(roots.proc + QStringLiteral("/%1/comm").arg(pid++), comm.toUtf8() + "\n");
        for (const QString& unit : c.activeUnits) WriteFile(roots.systemdUnits + "/invocation:" + unit, "0123abcd\n");
        for (const QString& unit : c.masked) ASSERT_TRUE(QFile::link("/dev/null", roots.unitFiles[0] + "/" + unit));
        if (!c.brltty.isEmpty()) WriteFile(roots.udevRules[0] + "/85-brltty.rules", c.brltty);
        if (!c.local.isEmpty()) WriteFile(roots.udevRules[0] + "/70-local.rules", c.local);
        WriteFile(roots.udevRules[0] + "/77-mm-usb-device-blacklist.rules", "# modems\n");
        QStringList found;
        for (const AdapterClaimer& claimer : FindAdapterClaimers(c.adapter, roots)) found << claimer.what + ": " + claimer.where;
        QStringList expected;
        for (const QString& e : c.expected) expected << QString(e).replace("%R", roots.udevRules[0]);
        EXPECT_EQ(found, expected);
    }
}

// Used to pass over the processes of other users without a word: a port held by a root
// daemon came out as free. A holder it may see is named with its user; a process it may
// not look into is counted (a kernel thread, with no command line, holds no device).
TEST(PortInfo, HoldersOfOtherUsersAreNamedOrCountedAsUnchecked) {
    QTemporaryDir root;
    ASSERT_TRUE(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadOther | QFile::ExeOther));
    const QString device = root.filePath("ttyUSB0");
    WriteFile(device, "");
    const QString proc = root.filePath("proc");
    const auto process = [&](int pid, const QByteArray& comm, const QByteArray& cmdline) {
        const QString dir = proc + "/" + QString::number(pid);
        WriteFile(dir + "/comm", comm + "\n");
        WriteFile(dir + "/cmdline", cmdline);
        WriteFile(dir + "/status", "Name:\t" + comm + "\nUid:\t0\t0\t0\t0\nGid:\t0\t0\t0\t0\n");
        QDir().mkpath(dir + "/fd");
        return dir;
    };
    const QString daemon = process(100, "gpsd", QByteArray("gpsd\0-n\0", 8));
    ASSERT_TRUE(QFile::link(device, daemon + "/fd/3"));
    ASSERT_TRUE(QFile::link("/usr/sbin/gpsd", daemon + "/exe"));
    const QString other = process(200, "ser2net", QByteArray("ser2net\0", 8));
    const QString kernel = process(300, "kworker/0:1", "");
    const QString shell = process(400, "bash", QByteArray("bash\0", 5));
    ASSERT_TRUE(QFile::link("/dev/null", shell + "/fd/0"));
    for (const QString& closed : {other, kernel}) ASSERT_TRUE(QFile::setPermissions(closed + "/fd", {}));
    SystemRoots roots;
    roots.proc = proc;
    HolderSearch found;
    {
        NotRoot notRoot;
        ASSERT_TRUE(notRoot.Ok()) << "needs the user nobody when run as root";
        found = FindHolders(device, roots);
    }
    for (const QString& closed : {other, kernel})
        QFile::setPermissions(closed + "/fd", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(found.holders.size(), 1);
    EXPECT_EQ(found.holders[0].pid, 100);
    EXPECT_EQ(found.holders[0].name, "gpsd");
    EXPECT_EQ(found.holders[0].executable, "/usr/sbin/gpsd");
    EXPECT_EQ(found.holders[0].user, "root");
    EXPECT_EQ(found.unchecked, 1) << "ser2net's open files could not be seen";
}

// The holder finding never says the port is free where processes could not be looked
// into, and names a holder with its user.
TEST(Doctor, HolderFindingSaysWhatCouldNotBeChecked) {
    struct Case {
        QList<PortHolder> holders;
        int unchecked;
        FindingLevel level;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {{}, 0, FindingLevel::Ok, "No other program holds /dev/ttyUSB0.", "没有其他程序占用"},
        {{}, 7, FindingLevel::Note,
         "7 processes of other users could not be checked without root: sudo fuser -v /dev/ttyUSB0 (or sudo lsof "
         "/dev/ttyUSB0) shows every program that holds it.",
         "sudo fuser -v /dev/ttyUSB0"},
        {{{42, "gpsd", "/usr/sbin/gpsd", "root", true}}, 7, FindingLevel::Problem,
         "/dev/ttyUSB0 is held by the program gpsd (pid 42, /usr/sbin/gpsd, user root): close it, or run sudo kill 42.",
         "用户 root"},
        {{{43, "minicom", "", "ann", false}}, 0, FindingLevel::Problem,
         "/dev/ttyUSB0 is held by the program minicom (pid 43, minicom, user ann): close it, or run kill 43.",
         "kill 43"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        PortStatus s = ComOnUsb0();
        s.accessible = true;
        s.holders = c.holders;
        s.uncheckedProcesses = c.unchecked;
        QList<Finding> holder;
        for (const Finding& f : CheckPort(s, {}, {}))
            if (f.check == "holder") holder << f;
        ASSERT_EQ(holder.size(), 1);
        EXPECT_EQ(holder[0].level, c.level);
        EXPECT_TRUE(holder[0].english.contains(c.english)) << holder[0].english;
        EXPECT_TRUE(holder[0].chinese.contains(QString::fromUtf8(c.chinese))) << holder[0].chinese;
        if (c.unchecked > 0) {
            EXPECT_FALSE(holder[0].english.contains("No other program holds"));
        }
    }
}

// The permission finding names the fix that applies: join the group and log in anew,
// only log in anew, or change the device's mode or group. It used to advise joining the
// group even where the group itself may not read and write the device.
TEST(Doctor, PermissionFindingNamesTheFixThatApplies) {
    struct Case {
        uint32_t mode;
        QString group;
        QStringList userGroups;
        const char* english;
        const char* chinese;
        const char* notEnglish;  // advice that would not help
    };
    const Case cases[] = {
        {S_IFCHR | 0660, "dialout", {"users"}, "Run sudo usermod -aG dialout $USER, then log out and in again",
         "sudo usermod -aG dialout $USER", "chmod"},
        {S_IFCHR | 0660, "dialout", {"users", "dialout"},
         "The user is in the group dialout, but this login does not have it yet", "注销后重新登录", "usermod"},
        {S_IFCHR | 0600, "dialout", {"users"},
         "This user may not read and write /dev/ttyUSB0: it is crw------- root:dialout (mode 0600), and its group "
         "dialout may not read and write it either, so joining that group would not help. Have its mode changed: for good with a udev rule in "
         "/etc/udev/rules.d/, e.g. KERNEL==\"ttyUSB[0-9]*\", GROUP=\"dialout\", MODE=\"0660\" (then sudo udevadm "
         "trigger, and sudo usermod -aG dialout $USER with a new login), or until the adapter is plugged in again "
         "with sudo chmod 660 /dev/ttyUSB0; or ask the administrator.",
         "crw------- root:dialout(权限 0600)", "Run sudo usermod"},
        {S_IFCHR | 0600, "dialout", {"users", "dialout"}, "GROUP=\"dialout\", MODE=\"0660\" (then sudo udevadm trigger)",
         "MODE=\"0660\"", "usermod"},
        {S_IFCHR | 0660, "root", {"users"},
         "it is crw-rw---- root:root (mode 0660), and only root may use it. Have its mode changed",
         "只有 root 可以使用它", "usermod -aG root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        PortStatus s = ComOnUsb0();
        s.mode = c.mode;
        s.owner = "root";
        s.group = c.group;
        const QList<Finding> f = CheckPort(s, c.userGroups, {});
        ASSERT_GE(f.size(), 2);
        EXPECT_EQ(f[1].check, "permission");
        EXPECT_EQ(f[1].level, FindingLevel::Problem);
        EXPECT_TRUE(f[1].english.contains(c.english)) << f[1].english;
        EXPECT_TRUE(f[1].chinese.contains(QString::fromUtf8(c.chinese))) << f[1].chinese;
        EXPECT_FALSE(f[1].english.contains(c.notEnglish)) << f[1].english;
    }
}

TEST(Doctor, ConclusionNamesTheFirstDriveOrWhatToCheck) {
    ScanResult silent;
    ScanResult garbled;
    garbled.address = 3;
    garbled.verdict = ScanVerdict::Garbled;
    garbled.garbledRates = {9600};
    ScanResult found;
    found.address = 1;
    found.verdict = ScanVerdict::Found;
    found.rate = 115200;
    found.model = "LQ340";
    EXPECT_TRUE(Conclude("COM1", {silent, found}).english.startsWith(
        "Drive at address 1 answers at 115200: connect with the wizard (COM1, address 1) or with ordalis-cli info "
        "--port COM1 --address 1 --baud 115200"));
    EXPECT_TRUE(Conclude("COM1", {garbled}).english.contains("swapped A/B"));
    EXPECT_TRUE(Conclude("COM1", {silent}).english.startsWith("No drive answers on COM1"));
    const QList<Finding> lines = ScanFindings({silent, found, garbled});
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].english, "Address 1: drive LQ340 answers at 115200 baud.");
    EXPECT_TRUE(lines[1].english.startsWith("Address 3: bytes that are no valid answer at 9600 baud"));
    EXPECT_EQ(lines[2].english, "Silent addresses: 0.");
}

// An address whose drive answers at another rate than the host listens at: garbled at
// the port's rate, found at its own.
TEST(CliScan, AnAddressAnsweringAtAnotherRateIsGarbled) {
    test::Pty pty;
    ASSERT_TRUE(pty.Ok());
    WrongRateDrive drive(pty, 4, B19200);
    CliEnv env({"COM1=" + pty.SlavePath()});
    const CliResult one = env.Run({"scan", "--port", "COM1", "--json"});
    EXPECT_EQ(one.code, 3);
    const QJsonObject at4 = one.Json().object()["results"].toArray()[4].toObject();
    EXPECT_EQ(at4["verdict"].toString(), "garbled");
    EXPECT_EQ(at4["garbledRates"].toArray(), QJsonArray({9600}));
    EXPECT_EQ(one.Json().object()["results"].toArray()[3].toObject()["verdict"].toString(), "silent");

    const CliResult all = env.Run({"scan", "--port", "COM1", "--all-rates"});
    EXPECT_EQ(all.code, 0);
    EXPECT_TRUE(all.out.contains("address  4  found    19200 baud  WR900  (no valid answer at 9600)")) << all.out;
}

TEST(CliDoctor, AMissingDeviceStopsBeforeTheScan) {
    CliEnv env({"COM2=/dev/ordalis-no-such-tty"});
    const CliResult r = env.Run({"doctor", "--port", "COM2", "--json"});
    EXPECT_EQ(r.code, 2);
    const QList<QJsonObject> device = FindingsOf(r, "device");
    ASSERT_EQ(device.size(), 1);
    EXPECT_EQ(device[0]["level"].toString(), "problem");
    EXPECT_TRUE(device[0]["en"].toString().contains("The device /dev/ordalis-no-such-tty of COM2 does not exist"));
    EXPECT_TRUE(device[0]["zh"].toString().contains(QString::fromUtf8("不存在")));
    EXPECT_TRUE(r.Json().array()[0].toObject()["scan"].toArray().isEmpty());
    const CliResult text = env.Run({"doctor", "--port", "COM2", "--lang", "en"});
    EXPECT_TRUE(text.out.contains("!! The device /dev/ordalis-no-such-tty of COM2 does not exist")) << text.out;
    EXPECT_TRUE(text.out.contains("!! Fix the problems above first")) << text.out;
}

TEST(CliDoctor, APortHeldByAnotherProcessNamesIt) {
    testing::SimProcess sim({"--drive", "1:LQ340"});
    ASSERT_TRUE(sim.Start()) << sim.Output();
    QProcess holder;
    holder.start("sh", {"-c", "exec 3<>\"$0\"; exec sleep 60", QString::fromStdString(sim.LinkPath())});
    ASSERT_TRUE(holder.waitForStarted());
    CliEnv env({"COM1=" + QString::fromStdString(sim.LinkPath())});
    const QString pid = QString::number(holder.processId());
    // The shell opens the port, then becomes sleep: wait until the doctor sees it.
    CliResult r;
    ASSERT_TRUE(simtest::RunUntil([&] {
        r = env.Run({"doctor", "--port", "COM1", "--json"});
        return !FindingsOf(r, "holder").isEmpty() && FindingsOf(r, "holder")[0]["en"].toString().contains("sleep");
    }, std::chrono::seconds(20)));
    ::kill(static_cast<pid_t>(holder.processId()), SIGTERM);
    holder.waitForFinished(5000);
    EXPECT_EQ(r.code, 2);
    const QJsonObject held = FindingsOf(r, "holder")[0];
    EXPECT_EQ(held["level"].toString(), "problem");
    EXPECT_TRUE(held["en"].toString().contains("is held by the program sleep (pid " + pid + ", /usr/bin/sleep, user " +
                                               ThisUser() + ")"))
        << held["en"].toString();
}

// The tool run as nobody, on a terminal handed to root:dialout: needs root to hand the
// device over and a user to become.
class CliDoctorAsNobody : public ::testing::Test {
protected:
    void SetUp() override {
        if (asNobody.isEmpty()) GTEST_SKIP() << "needs root, the user nobody, the group dialout and setpriv";
        ASSERT_TRUE(pty.Ok());
    }
    void HandOver(mode_t mode) {
        const QByteArray path = pty.SlavePath().toLocal8Bit();
        ASSERT_EQ(::chown(path.constData(), 0, ::getgrnam("dialout")->gr_gid), 0);
        ASSERT_EQ(::chmod(path.constData(), mode), 0);
    }
    CliResult Run(const QStringList& args) const { return env.Run(args, std::chrono::seconds(60), {}, asNobody); }

    const QStringList asNobody = AsNobody();
    test::Pty pty;
    CliEnv env{{"COM1=" + pty.SlavePath()}};
};

TEST_F(CliDoctorAsNobody, ADeviceWithoutPermissionNamesTheGroupCommand) {
    HandOver(0660);
    const CliResult r = Run({"doctor", "--port", "COM1", "--json"});
    EXPECT_EQ(r.code, 2) << r.err;
    const QList<QJsonObject> perm = FindingsOf(r, "permission");
    ASSERT_EQ(perm.size(), 1) << r.out;
    EXPECT_EQ(perm[0]["level"].toString(), "problem");
    EXPECT_TRUE(perm[0]["en"].toString().contains("This user may not read and write " + pty.SlavePath() +
                                                  " (the device belongs to the group dialout). Run sudo usermod "
                                                  "-aG dialout $USER, then log out and in again"))
        << perm[0]["en"].toString();
    // The same user's open fails the same way: exit code 2 from a drive command.
    const CliResult info = Run({"info", "--port", "COM1"});
    EXPECT_EQ(info.code, 2) << info.err;
}

// A 0600 device of root:dialout that a root process holds: the doctor used to advise
// joining dialout and to call the port free.
TEST_F(CliDoctorAsNobody, AgainstARootHolderOfA0600Device) {
    HandOver(0600);
    // The holder must not inherit the master side: with it, it would count as the far end.
    ASSERT_EQ(::fcntl(pty.MasterFd(), F_SETFD, FD_CLOEXEC), 0);
    QProcess holder;
    holder.start("sh", {"-c", "exec 3<>\"$0\"; exec sleep 60", pty.SlavePath()});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(simtest::RunUntil([&] { return !FindHolders(pty.SlavePath()).holders.isEmpty(); }));
    const CliResult r = Run({"doctor", "--port", "COM1", "--json"});
    ::kill(static_cast<pid_t>(holder.processId()), SIGTERM);
    holder.waitForFinished(5000);
    EXPECT_EQ(r.code, 2) << r.err;
    const QList<QJsonObject> perm = FindingsOf(r, "permission");
    ASSERT_EQ(perm.size(), 1) << r.out;
    const QString permission = perm[0]["en"].toString();
    EXPECT_TRUE(permission.contains(pty.SlavePath() + ": it is crw------- root:dialout (mode 0600), and its group "
                                                      "dialout may not read and write it either"))
        << permission;
    EXPECT_FALSE(permission.contains("Run sudo usermod")) << permission;
    const QList<QJsonObject> held = FindingsOf(r, "holder");
    ASSERT_EQ(held.size(), 1) << r.out;
    EXPECT_EQ(held[0]["level"].toString(), "note");
    EXPECT_TRUE(held[0]["en"].toString().contains("could not be checked without root: sudo fuser -v " +
                                                  pty.SlavePath()))
        << held[0]["en"].toString();
}

TEST(CliDoctor, ClaimersScanAndConclusionOverTheSimulator) {
    testing::SimProcess sim({"--drive", "1:LQ340", "--param", "1:53=115200"});
    ASSERT_TRUE(sim.Start()) << sim.Output();
    QTemporaryDir proc, rules, units;
    WriteFile(proc.filePath("321/comm"), "ModemManager\n");
    // Installed, not running, and its rules name no adapter the simulator's terminal has.
    WriteFile(rules.filePath("85-brltty.rules"), "ENV{PRODUCT}==\"1a86/7523/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\"\n");
    CliEnv env({"COM1=" + QString::fromStdString(sim.LinkPath())});
    const CliResult r = env.Run({"doctor", "--port", "COM1", "--lang", "en"}, std::chrono::seconds(90),
                                {"ORDALIS_PROC_ROOT=" + proc.path(), "ORDALIS_UDEV_RULES=" + rules.path(),
                                 "ORDALIS_SYSTEMD_UNITS=" + units.path()});
    EXPECT_EQ(r.code, 0) << r.err;
    const QStringList lines = r.out.trimmed().split('\n');
    ASSERT_GE(lines.size(), 8) << r.out;
    EXPECT_TRUE(lines[1].startsWith("ok The device")) << r.out;
    EXPECT_TRUE(lines[2].startsWith("ok This user may read and write")) << r.out;
    EXPECT_TRUE(lines[3].startsWith("ok No other program holds")) << r.out;
    EXPECT_TRUE(r.out.contains("-- The modem manager ModemManager (pid 321) probes a new adapter")) << r.out;
    EXPECT_FALSE(r.out.contains("brltty (")) << r.out;
    EXPECT_TRUE(r.out.contains("ok Address 1: drive LQ340 answers at 115200 baud.")) << r.out;
    EXPECT_TRUE(r.out.contains("-- Silent addresses: 0, 2-15.")) << r.out;
    EXPECT_TRUE(lines.last().startsWith("ok Drive at address 1 answers at 115200: connect with")) << r.out;
}

}  // namespace
}  // namespace ordalis::clitest
