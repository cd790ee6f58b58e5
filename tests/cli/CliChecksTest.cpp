// What ordalis-cli checks before anything goes out, run as a process against the
// simulator with its frame log: a write with one bad pair, a read-only or out-of-range
// value, or a word a command does not take sends nothing at all. Values in the unit the
// windows show; the catalogue listed by params; errors as JSON; the tool's own frame log.
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "tests/cli/CliRun.h"
#include "tests/simsupport/SimProcess.h"

namespace ordalis::clitest {
namespace {

using testing::SimProcess;

class CliChecks : public ::testing::Test {
protected:
    void SetUp() override {
        simLog = QString::fromStdString(dir.filePath("sim.log").toStdString());
        sim = std::make_unique<SimProcess>(
            std::vector<std::string>{"--drive", "1:LQ340", "--drive", "3:HV120", "--log", simLog.toStdString()});
        ASSERT_TRUE(sim->Start()) << sim->Output();
        env = std::make_unique<CliEnv>(QStringList{"COM1=" + QString::fromStdString(sim->LinkPath())});
    }
    CliResult Cli(QStringList args) const {
        return env->Run(args + QStringList{"--port", "COM1", "--address", "1", "--baud", "9600"});
    }
    QByteArray SimLog() const {
        QFile f(simLog);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString simLog;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<CliEnv> env;
};

// Each used to exit 0 with the values sent, or to send the good pairs before the bad one.
TEST_F(CliChecks, ABadPairOrAStrayWordSendsNothing) {
    const struct {
        QStringList args;
        const char* err;
    } cases[] = {
        {{"write", "127=10", "128=0", "39=30000"}, "127 (Ls) = 10 is outside what the program accepts: 1.5 … 30 mH"},
        {{"write", "Ipeak=3000", "Icont=2500"}, "parameter 37 (Ipeak) is read-only"},
        {{"write", "39=600", "kp=70000"}, "0 (Cp) = 70000 is outside"},
        {{"write", "53=40000"}, "9600, 19200, 38400, 57600, 115200"},
        {{"write", "137=0"}, "use free-motor or clear-faults"},
        {{"write", "Ls=2.2ms"}, "the unit of 127 is mH"},
        {{"write", "39=500", "39=600"}, "given twice"},
        {{"eeprom-save", "39=500"}, "unexpected '39=500'"},
        {{"info", "extra"}, "unexpected 'extra'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliResult r = Cli(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err;
    }
    // The first case names all three bad pairs, not only the first.
    EXPECT_EQ(Cli(cases[0].args).err.count('\n'), 3);
    EXPECT_TRUE(SimLog().isEmpty()) << SimLog().toStdString();
}

TEST_F(CliChecks, ValuesInTheUnitTheWindowsShowAreWrittenRaw) {
    const CliResult w = Cli({"write", "Ls=2.2mH", "smoothing=3.5ms", "idleCurrent=50%"});
    ASSERT_EQ(w.code, 0) << w.err;
    const CliResult r = Cli({"read", "127", "98", "136", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const QJsonArray a = r.Params();
    ASSERT_EQ(a.size(), 3);
    EXPECT_EQ(a[0].toObject()["value"].toInt(), 220);
    EXPECT_EQ(a[1].toObject()["value"].toInt(), 35);
    EXPECT_EQ(a[2].toObject()["value"].toInt(), 32767);
}

// A parameter another model has is refused once the drive is identified, before any write.
TEST_F(CliChecks, AParameterTheModelLacksStopsTheWholeWrite) {
    const CliResult r = Cli({"write", "39=777", "Pp=5"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("the LQ340 has no parameter 90 (Pp)")) << r.err;
    EXPECT_FALSE(SimLog().contains("write id=")) << "no write at all, the rate neither: " << SimLog().toStdString();
    // The status word is an LQ/TR drive's: clear-faults on an HV120 writes nothing.
    const CliResult hv = env->Run({"clear-faults", "--port", "COM1", "--address", "3", "--baud", "9600"});
    EXPECT_EQ(hv.code, 1);
    EXPECT_TRUE(hv.err.contains("the HV120 has no status word")) << hv.err;
    EXPECT_FALSE(SimLog().contains("write id=")) << SimLog().toStdString();
}

TEST_F(CliChecks, ErrorsAreJsonWithJsonAndTheToolLogsItsFrames) {
    const CliResult bad = Cli({"write", "127=10", "--json"});
    EXPECT_EQ(bad.code, 1);
    const QJsonObject e = bad.Json().object()["error"].toObject();
    EXPECT_EQ(e["code"].toInt(), 1);
    EXPECT_TRUE(e["message"].toString().contains("127 (Ls)")) << bad.out;

    // One drive, one JSON object, also when it fails after reading something: used to be
    // an array followed by a second document.
    const CliResult half = Cli({"read", "39", "300", "--json"});
    EXPECT_EQ(half.code, 4);
    EXPECT_EQ(half.out.count('\n'), 1) << half.out;
    const QJsonObject o = half.Json().object();
    EXPECT_EQ(o["address"].toInt(), 1);
    EXPECT_EQ(o["error"].toObject()["code"].toInt(), 4);
    EXPECT_EQ(o["parameters"].toArray().size(), 1) << half.out;
    EXPECT_EQ(env->Run({"bogus", "--json"}).Json().object()["error"].toObject()["code"].toInt(), 1);

    const QString log = dir.filePath("cli.log");
    ASSERT_EQ(Cli({"read", "Ls", "--log", log}).code, 0);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(" ; ")) << text;
    EXPECT_TRUE(text.contains("127")) << text;

    const CliResult unwritable = Cli({"read", "Ls", "--log", "/nonexistent/dir/cli.log"});
    EXPECT_EQ(unwritable.code, 5);
}

TEST(CliParams, ListsTheCatalogueWithRangesAndUnits) {
    CliEnv env;
    const CliResult r = env.Run({"params", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const QJsonArray all = r.Json().array();
    EXPECT_EQ(all.size(), 42);
    for (const QJsonValue& v : all) {
        const QJsonObject o = v.toObject();
        if (o["id"].toInt() != 127) continue;
        EXPECT_EQ(o["key"].toString(), "Ls");
        EXPECT_EQ(o["unit"].toString(), "mH");
        EXPECT_EQ(o["min"].toInt(), 150);
        EXPECT_EQ(o["max"].toInt(), 3000);
        EXPECT_EQ(o["access"].toString(), "writable");
        EXPECT_FALSE(o["name"].toObject()["zh"].toString().isEmpty());
    }
    const CliResult text = env.Run({"params"});
    EXPECT_TRUE(text.out.contains("Ls")) << text.out;
}

}  // namespace
}  // namespace ordalis::clitest
