// ordalis-cli on a bus of several drives: a command changes only what it names (no
// wake-up byte, no rate write unless --wake), a rate write is followed, and one call
// serves a list of drives over one port.
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/cli/CliOverSim.h"

namespace ordalis::clitest {
namespace {

QString ReadAll(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QList<QJsonObject> JsonLines(const QString& out) {
    QList<QJsonObject> lines;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) lines << QJsonDocument::fromJson(line.toUtf8()).object();
    return lines;
}

int JsonValue(const CliResult& r) { return r.Params()[0].toObject()["value"].toInt(); }

class CliBus : public CliOverSim {
protected:
    QStringList At(QStringList args, const QString& address) const {
        return args + QStringList{"--port", "COM1", "--address", address};
    }
    // The rate the drive at 1 answers at, found by the tool trying each.
    int FoundRate() const { return Cli(At({"info", "--json"}, "1")).Json().object()["baud"].toInt(); }
};

// `read kp --address 7` moved the drives at 1 and 3 off their rates and wrote 53 into 7.
TEST_F(CliBus, ACommandWakesNoDriveAndWritesNoRateUnlessAskedTo) {
    const std::string log = "/tmp/ordalis-clibus-" + std::to_string(::getpid()) + ".log";
    Start({"--drive", "1:LQ340", "--param", "1:53=38400", "--drive", "3:LQ340", "--param", "3:53=19200", "--drive",
           "7:LQ340", "--param", "7:53=57600", "--log", log});
    const CliResult r = Cli(At({"read", "kp"}, "7"));
    ASSERT_EQ(r.code, 0) << r.err;
    const QString frames = ReadAll(log);
    EXPECT_FALSE(frames.contains("wake-up byte")) << frames;
    EXPECT_FALSE(frames.contains("write id=53")) << frames;
    for (const auto& [address, rate] : {std::pair{"1", 38400}, std::pair{"3", 19200}, std::pair{"7", 57600}}) {
        const CliResult kept = Cli(At({"read", "53", "--json", "--baud", QString::number(rate)}, address));
        ASSERT_EQ(kept.code, 0) << address << kept.err;
        EXPECT_EQ(JsonValue(kept), rate) << address;
    }
    // The program's own connection, when asked for.
    const CliResult woken = Cli(At({"read", "kp", "--wake", "--baud", "115200"}, "7"));
    ASSERT_EQ(woken.code, 0) << woken.err;
    const QString after = ReadAll(log);
    EXPECT_TRUE(after.contains("wake-up byte")) << after;
    EXPECT_TRUE(after.contains("write id=53")) << after;
    QFile::remove(QString::fromStdString(log));
}

// A drive left at 38400 came back at 115200 after `write 39=700 --eeprom-save` and a
// power cycle; `write 53=9600 --eeprom-save` sent the save at the old rate (exit 3) and
// left the drive unsaved.
TEST_F(CliBus, AnEepromSaveStoresTheRateTheDriveRunsAtAfterAnyRateWrite) {
    struct Case {
        QStringList writes;
        int rate;
        int value39;
    };
    const Case cases[] = {
        {{"39=700"}, 38400, 700},
        {{"53=9600", "39=650"}, 9600, 650},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writes.join(' ').toStdString());
        QTemporaryDir dir;
        const std::string state = dir.filePath("eeprom.txt").toStdString();
        Start({"--drive", "1:LQ340", "--param", "1:53=38400", "--state", state});
        const CliResult w = Cli(At(QStringList{"write"} + c.writes + QStringList{"--eeprom-save", "--json"}, "1"));
        ASSERT_EQ(w.code, 0) << w.err;
        EXPECT_EQ(w.Params().last().toObject()["id"].toInt(), c.writes.size() > 1 ? 53 : 39) << "the rate goes last";
        sim->Stop();
        Start({"--drive", "1:LQ340", "--state", state});
        EXPECT_EQ(FoundRate(), c.rate);
        const CliResult r = Cli(At({"read", "53", "39", "--json", "--baud", QString::number(c.rate)}, "1"));
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.Params()[0].toObject()["value"].toInt(), c.rate);
        EXPECT_EQ(r.Params()[1].toObject()["value"].toInt(), c.value39);
        sim->Stop();
    }
}

// Sixteen drives in one call; the one that refuses does not stop the others.
TEST_F(CliBus, OneCallWritesALineOfDrivesAndReportsEachOne) {
    std::vector<std::string> args;
    for (int a = 0; a < 16; ++a) args.insert(args.end(), {"--drive", std::to_string(a) + ":LQ340"});
    args.insert(args.end(), {"--refuse-write", "5:39", "--param", "9:53=38400"});
    Start(args);
    const CliResult w = Cli(At({"write", "39=555", "--json"}, "0-15"));
    EXPECT_EQ(w.code, 4) << w.err;
    const QList<QJsonObject> lines = JsonLines(w.out);
    ASSERT_EQ(lines.size(), 16) << w.out;
    for (int a = 0; a < 16; ++a) {
        SCOPED_TRACE(a);
        EXPECT_EQ(lines[a]["address"].toInt(), a);
        if (a == 5) {
            EXPECT_EQ(lines[a]["error"].toObject()["code"].toInt(), 4);
            EXPECT_TRUE(lines[a]["error"].toObject()["message"].toString().contains("refused")) << w.out;
        } else {
            EXPECT_FALSE(lines[a].contains("error")) << w.out;
        }
    }
    const CliResult text = Cli(At({"read", "39"}, "all"));
    ASSERT_EQ(text.code, 0) << text.err;
    const QStringList rows = text.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 16) << text.out;
    for (int a = 0; a < 16; ++a)
        EXPECT_TRUE(rows[a].startsWith(QString("address %1").arg(a)) && rows[a].contains(a == 5 ? "= 500" : "= 555"))
            << rows[a];
    const CliResult some = Cli(At({"read", "39", "--json"}, "1,3,9-10"));
    ASSERT_EQ(some.code, 0) << some.err;
    QList<int> addresses;
    for (const QJsonObject& o : JsonLines(some.out)) addresses << o["address"].toInt();
    EXPECT_EQ(addresses, (QList<int>{1, 3, 9, 10}));
}

TEST_F(CliBus, AddressListsAreCheckedAndSingleDriveCommandsTakeOne) {
    Start({"--drive", "1:LQ340"});
    for (const char* bad : {"16", "3-1", "1,,2", "x", "2-20"}) {
        const CliResult r = Cli(At({"read", "kp"}, bad));
        EXPECT_EQ(r.code, 1) << bad;
        EXPECT_TRUE(r.err.contains("--address")) << r.err;
    }
    const CliResult r = Cli(At({"monitor", "--count", "1"}, "1,2"));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("one address")) << r.err;
}

// 137 with bit 6 set, as the status monitor's Free Motor; 0 as its Clear.
TEST_F(CliBus, FreeMotorAndClearFaultsWriteTheStatusWord) {
    Start({"--drive", "1:LQ340", "--param", "1:137=0x0001"});
    ASSERT_EQ(Cli(At({"free-motor"}, "1")).code, 0);
    EXPECT_EQ(JsonValue(Cli(At({"read", "137", "--json"}, "1"))), 0x41);
    ASSERT_EQ(Cli(At({"clear-faults"}, "1")).code, 0);
    EXPECT_EQ(JsonValue(Cli(At({"read", "137", "--json"}, "1"))), 0);
}

// An id outside the catalogue is asked for as it is; the drive says whether it has it.
TEST_F(CliBus, AnUnknownIdIsReadRaw) {
    const std::string log = "/tmp/ordalis-clibus-raw-" + std::to_string(::getpid()) + ".log";
    Start({"--drive", "1:LQ340", "--log", log});
    const CliResult r = Cli(At({"read", "300"}, "1"));
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_TRUE(r.err.contains("refused the read of 300")) << r.err;
    EXPECT_TRUE(ReadAll(log).contains("read id=300"));
    QFile::remove(QString::fromStdString(log));
}

}  // namespace
}  // namespace ordalis::clitest
