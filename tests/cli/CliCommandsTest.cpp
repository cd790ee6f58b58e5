// Every command of ordalis-cli run as a process against the simulator over a
// pseudo-terminal: output, exit codes and --json.
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/cli/CliOverSim.h"
#include "tests/cli/CliRun.h"
#include "tests/simsupport/RunUntil.h"
#include "tests/simsupport/SimProcess.h"

namespace ordalis::clitest {
namespace {

// Ports reports every port of the settings file as a JSON array; CliOverSim::Start maps COM1 to
// the simulator's link, so the first entry's device must equal LinkPath().
TEST_F(CliOverSim, PortsListsTheMappedSimulatorAsFreeAndOpenable) {
    Start({"--drive", "1:LQ340"});
    const CliResult r = Cli({"ports", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const QJsonArray ports = r.Json().array();
    // At least five entries are required, and this also guards the ports[0] access below.
    ASSERT_GE(ports.size(), 5);
    const QJsonObject com1 = ports[0].toObject();
    EXPECT_EQ(com1["name"].toString(), "COM1");
    EXPECT_EQ(com1["device"].toString(), QString::fromStdString(sim->LinkPath()));
    EXPECT_TRUE(com1["exists"].toBool());
    EXPECT_TRUE(com1["accessible"].toBool());
    // The simulator keeps the slave open too, as the far end of its terminal: no holder.
    EXPECT_TRUE(com1["holders"].toArray().isEmpty());
    // The text form begins with COM1's line and puts its accessible and holder checks in the words
    // "may open, free".
    const CliResult text = Cli({"ports"});
    EXPECT_EQ(text.code, 0);
    EXPECT_TRUE(text.out.startsWith("COM1")) << text.out;
    EXPECT_TRUE(text.out.contains("may open, free")) << text.out;
}

// Drives powered up at 38400 and 115200 on one bus: only the scan over every rate finds both.
TEST_F(CliOverSim, ScanAllRatesFindsDrivesLeftAtOtherRates) {
    // Parameter 53 holds the rate a drive runs at, so neither drive answers at 9600.
    Start({"--drive", "2:LQ340", "--param", "2:53=38400", "--drive", "7:HV120", "--param", "7:53=115200"});
    // Without --all-rates the scan tries only 9600, so every address stays silent and the exit
    // code is 3.
    const CliResult one = Cli({"scan", "--port", "COM1"});
    EXPECT_EQ(one.code, 3) << "nothing answers at 9600 alone";
    EXPECT_TRUE(one.out.contains("address  2  silent")) << one.out;
    // The count of 16 covers addresses 0 to 15; the check on address 2 pins the two-space column
    // layout.
    EXPECT_EQ(one.out.count("silent"), 16) << one.out;
    // With --all-rates each address is tried at each rate; the JSON holds one result per address,
    // in address order.
    const CliResult r = Cli({"scan", "--port", "COM1", "--all-rates", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const QJsonArray results = r.Json().object()["results"].toArray();
    ASSERT_EQ(results.size(), 16);
    for (const QJsonValue& v : results) {
        const QJsonObject o = v.toObject();
        const int a = o["address"].toInt();
        SCOPED_TRACE(a);
        // Only addresses 2 and 7 have drives, and each must be found at its own rate.
        if (a == 2 || a == 7) {
            EXPECT_EQ(o["verdict"].toString(), "found");
            EXPECT_EQ(o["rate"].toInt(), a == 2 ? 38400 : 115200);
            EXPECT_EQ(o["model"].toString(), a == 2 ? "LQ340" : "HV120");
        } else {
            EXPECT_EQ(o["verdict"].toString(), "silent");
        }
    }
}

TEST_F(CliOverSim, InfoIdentifiesTheDriveAndListsTheReadBack) {
    // The two models sit at addresses 1 and 10; Drive() uses address 1 unless told otherwise.
    Start({"--drive", "1:LQ340", "--drive", "10:HV120"});
    const CliResult hv = Cli(Drive({"info", "--json"}, 10));
    ASSERT_EQ(hv.code, 0) << hv.err;
    EXPECT_EQ(hv.Json().object()["model"].toString(), "HV120");
    // The read-back depends on the model identified: 24 parameters for the HV120 and 34 for the
    // LQ340 below.
    EXPECT_EQ(hv.Json().object()["parameters"].toArray().size(), 24) << "the HV120's own read-back";
    const CliResult r = Cli(Drive({"info", "--json"}));
    ASSERT_EQ(r.code, 0) << r.err;
    const QJsonObject o = r.Json().object();
    EXPECT_EQ(o["model"].toString(), "LQ340");
    // No rate was set for this drive, so it runs at, and is found at, 9600.
    EXPECT_EQ(o["baud"].toInt(), 9600) << "the rate the drive runs at";
    const QJsonArray params = o["parameters"].toArray();
    EXPECT_EQ(params.size(), 34);
    // The first read-back entry is parameter 0, with shown name Cp and log name kp; the write test
    // below uses the name kp.
    EXPECT_EQ(params[0].toObject()["name"].toString(), "Cp");
    EXPECT_EQ(params[0].toObject()["logName"].toString(), "kp");
    const CliResult text = Cli(Drive({"info"}));
    EXPECT_TRUE(text.out.startsWith("model LQ340, address 1, 9600 baud")) << text.out;
}

TEST_F(CliOverSim, ReadByNumberAndNameWriteAndUnchangedWrite) {
    Start({"--drive", "1:LQ340"});
    // Parameters may be named by number or by name, and a name matches in either case: "KP"
    // resolves to id 0. Results come back in the order they were asked for.
    const CliResult before = Cli(Drive({"read", "53", "KP", "55", "--json"}));
    ASSERT_EQ(before.code, 0) << before.err;
    const QJsonArray b = before.Params();
    ASSERT_EQ(b.size(), 3);
    EXPECT_EQ(b[0].toObject()["value"].toInt(), 9600) << "the drive keeps the rate it runs at";
    EXPECT_EQ(b[1].toObject()["id"].toInt(), 0);
    // Parameter 55 holds the model as text, so its value is a JSON string, not a number.
    EXPECT_EQ(b[2].toObject()["value"].toString(), "LQ340");
    // The old value is read from the drive, so writing oldKp + 7 is a real change whatever the
    // simulator starts with.
    const int oldKp = b[1].toObject()["value"].toInt();

    // A value may be given in hex: 1=0x20 is read back as 32.
    const CliResult w = Cli(Drive({"write", "kp=" + QString::number(oldKp + 7), "1=0x20", "--json"}));
    ASSERT_EQ(w.code, 0) << w.err;
    EXPECT_TRUE(w.Params()[0].toObject()["written"].toBool());
    EXPECT_EQ(w.Params()[1].toObject()["value"].toInt(), 32);

    // A new connection reads what the drive holds; equal values are not sent again.
    const CliResult again = Cli(Drive({"write", "kp=" + QString::number(oldKp + 7)}));
    // This run is a new process that reads the drive's current values first, so the equal value is
    // not sent again and the run still exits 0.
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_TRUE(again.out.contains("(unchanged, not sent)")) << again.out;
    // Without --json, read prints each parameter as "= value".
    const CliResult after = Cli(Drive({"read", "0", "1"}));
    EXPECT_TRUE(after.out.contains(QString("= %1").arg(oldKp + 7))) << after.out;
    EXPECT_TRUE(after.out.contains("= 32")) << after.out;
}

// The drive refuses both ways of a --refuse'd parameter.
TEST_F(CliOverSim, ARefusedRequestIsExitCodeFour) {
    // --refuse 1:98 makes the drive at address 1 refuse both reads and writes of parameter 98.
    Start({"--drive", "1:LQ340", "--refuse", "1:98"});
    const CliResult refused = Cli(Drive({"write", "98=3", "--json"}));
    EXPECT_EQ(refused.code, 4);
    EXPECT_TRUE(refused.err.contains("refused")) << refused.err;
    const CliResult info = Cli(Drive({"info"}));
    // Info reads back parameters in order, so it stops at 98 with exit code 4 and names that id.
    EXPECT_EQ(info.code, 4) << "the read-back stops at 98";
    EXPECT_TRUE(info.err.contains("98")) << info.err;
}

// What eeprom-save stores survives a power cycle (a new simulator on the same EEPROM
// image); a write alone does not.
TEST_F(CliOverSim, EepromSaveKeepsAWriteAcrossAPowerCycle) {
    // The temporary folder holds the EEPROM image that each simulator started with --state reads.
    QTemporaryDir dir;
    const std::string state = dir.filePath("eeprom.bin").toStdString();
    Start({"--drive", "1:LQ340", "--state", state});
    ASSERT_EQ(Cli(Drive({"write", "39=321"})).code, 0);
    const CliResult saved = Cli(Drive({"eeprom-save", "--json"}));
    ASSERT_EQ(saved.code, 0) << saved.err;
    EXPECT_TRUE(saved.Json().object()["eepromSaved"].toBool());
    // 321 was saved before this write and 654 was not, so after the power cycle the drive must
    // hold 321.
    ASSERT_EQ(Cli(Drive({"write", "39=654"})).code, 0);
    // Stop then Start replaces both sim and env, so the next run uses a new settings file that
    // points at the new link.
    sim->Stop();
    Start({"--drive", "1:LQ340", "--state", state});
    const CliResult r = Cli(Drive({"read", "39", "--json"}));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.Params()[0].toObject()["value"].toInt(), 321);

    // The same in one connection.
    const CliResult both = Cli(Drive({"write", "39=987", "--eeprom-save"}));
    ASSERT_EQ(both.code, 0) << both.err;
    EXPECT_TRUE(both.out.contains("parameters stored in the EEPROM")) << both.out;
    sim->Stop();
    Start({"--drive", "1:LQ340", "--state", state});
    EXPECT_TRUE(Cli(Drive({"read", "39"})).out.contains("= 987"));
}

TEST_F(CliOverSim, MonitorPrintsStatusLinesUntilCountOrCtrlC) {
    Start({"--drive", "1:LQ340"});
    // --count 3 ends the monitor after three lines; with --json each line is its own JSON object.
    const CliResult r = Cli(Drive({"monitor", "--count", "3", "--json"}));
    ASSERT_EQ(r.code, 0) << r.err;
    const QStringList lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    // lastT starts at 0, so the first line's t must be positive and each later t strictly larger.
    double lastT = 0;
    for (const QString& line : lines) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        EXPECT_GT(o["busVoltage"].toDouble(), 20.0) << line.toStdString();
        EXPECT_GT(o["t"].toDouble(), lastT);
        lastT = o["t"].toDouble();
    }

    // Without --count, monitor runs until interrupted, and CliEnv::Run would wait until its
    // deadline. So the process is started directly, with ORDALIS_CFG pointing at the same settings
    // file.
    QProcess p;
    QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
    pe.insert("ORDALIS_CFG", env->CfgPath());
    p.setProcessEnvironment(pe);
    p.start(CliPath(), Drive({"monitor"}));
    ASSERT_TRUE(p.waitForStarted());
    QByteArray out;
    // Waiting for two complete lines makes sure the monitor is in its loop before the signal.
    ASSERT_TRUE(simtest::RunUntil([&] {
        p.waitForReadyRead(10);
        out += p.readAllStandardOutput();
        return out.count('\n') >= 2;
    }));
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(out.contains("status 0x0000")) << out.toStdString();
}

// Each bad call fails with its exit code and a message on standard error, and writes nothing to
// standard output. The codes are 1 for bad arguments, 2 for a missing device and 3 for no answer;
// address 9 has no drive here.
TEST_F(CliOverSim, ErrorsHaveTheirExitCodesAndPlainWords) {
    Start({"--drive", "1:LQ340"});
    struct Case {
        QStringList args;
        int code;
        const char* err;
    };
    const Case cases[] = {
        {{"frobnicate"}, 1, "unknown command 'frobnicate'"},
        {{"read", "--port", "COM1"}, 1, "name at least one parameter"},
        {{"read", "nosuch", "--port", "COM1"}, 1, "unknown parameter 'nosuch'"},
        {{"write", "0=12a", "--port", "COM1"}, 1, "'12a' is not a valid integer value"},
        {{"write", "0=70000", "--port", "COM1"}, 1, "0 (Cp) = 70000 is outside what the program accepts: 0 … 32767"},
        {{"write", "0", "--port", "COM1"}, 1, "write takes ID=VALUE"},
        {{"info", "--port", "COM1", "--address", "16"}, 1, "--address must be 0 .. 15, a list"},
        {{"info", "--port", "COM1", "--baud", "1234"}, 1, "--baud must be one of"},
        {{"info", "--port", "COM1", "--bogus"}, 1, "unknown option --bogus"},
        {{"scan", "--port", "LPT1"}, 1, "'LPT1' is no port"},
        {{"info", "--port", "/nonexistent/ttyX"}, 2, "not found"},
        {{"info", "--port", "COM1", "--address", "9"}, 3, "no answer from a drive at address 9 on COM1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliResult r = Cli(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.startsWith("ordalis-cli: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

TEST(CliHelp, EveryCommandHasHelpWithTheExitCodes) {
    CliEnv env;
    const CliResult all = env.Run({"--help"});
    EXPECT_EQ(all.code, 0);
    // Help needs no simulator, so a CliEnv with no ports is enough. The top-level help lists each
    // command indented by two spaces, and each command's own help starts with its usage and lists
    // the exit codes.
    for (const char* command : {"ports", "scan", "doctor", "info", "read", "write", "eeprom-save", "save", "load", "capture", "monitor",
                                "clear-faults", "free-motor"}) {
        SCOPED_TRACE(command);
        EXPECT_TRUE(all.out.contains(QString("  ") + command)) << all.out.toStdString();
        const CliResult one = env.Run({command, "--help"});
        EXPECT_EQ(one.code, 0);
        EXPECT_TRUE(one.out.startsWith(QString("Usage: ordalis-cli ") + command)) << one.out.toStdString();
        EXPECT_TRUE(one.out.contains("4 refused by the drive")) << one.out.toStdString();
    }
    // Running the tool with no arguments exits with code 1.
    EXPECT_EQ(env.Run({}).code, 1);
}

}  // namespace
}  // namespace ordalis::clitest
