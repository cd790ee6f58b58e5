// save and load of ordalis-cli against the simulator: the program's parameter file
// carried from one drive to another, its checks as exit codes.
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/cli/CliRun.h"
#include "tests/simsupport/SimProcess.h"

namespace ordalis::clitest {
namespace {

// Each test starts one simulator with two LQ340 drives and an HV120; Cli adds COM1 and the address
// given.
class CliFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Start()) << sim.Output();
        // The settings file maps COM1 to the simulator's link. The simulator must already be
        // started, since its link path is read here.
        env = std::make_unique<CliEnv>(QStringList{"COM1=" + QString::fromStdString(sim.LinkPath())});
    }
    CliResult Cli(QStringList args, int address) const {
        return env->Run(args + QStringList{"--port", "COM1", "--address", QString::number(address)});
    }
    QString File(const char* name) const { return dir.filePath(name); }

    testing::SimProcess sim{{"--drive", "1:LQ340", "--drive", "2:LQ340", "--drive", "3:HV120"}};
    std::unique_ptr<CliEnv> env;
    QTemporaryDir dir;
};

TEST_F(CliFiles, SaveThenLoadCarriesTheParametersToAnotherDrive) {
    // Parameters are named by number (39) and by name (kp); the load below must carry both values
    // to drive 2.
    ASSERT_EQ(Cli({"write", "39=777", "kp=1500"}, 1).code, 0);
    const CliResult saved = Cli({"save", File("drive1"), "--json"}, 1);
    ASSERT_EQ(saved.code, 0) << saved.err;
    // save adds the .esp extension to a name that has none, and a parameter file is 32 bytes.
    EXPECT_EQ(saved.Json().object()["file"].toString(), File("drive1.esp")) << "the extension is added";
    EXPECT_EQ(QFile(File("drive1.esp")).size(), 32);

    // --eeprom-save on load stores the loaded parameters in the drive's EEPROM.
    const CliResult loaded = Cli({"load", File("drive1.esp"), "--eeprom-save", "--json"}, 2);
    ASSERT_EQ(loaded.code, 0) << loaded.err;
    EXPECT_TRUE(loaded.Json().object()["eepromSaved"].toBool());
    const CliResult r = Cli({"read", "39", "0", "--json"}, 2);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.Params()[0].toObject()["value"].toInt(), 777);
    EXPECT_EQ(r.Params()[1].toObject()["value"].toInt(), 1500);
}

// `save drv1` wrote drv1.esp, then `load drv1` said drv1 did not exist.
TEST_F(CliFiles, LoadFindsTheFileSaveWroteUnderTheSameName) {
    ASSERT_EQ(Cli({"write", "39=640"}, 1).code, 0);
    ASSERT_EQ(Cli({"save", File("drv1")}, 1).code, 0);
    ASSERT_TRUE(QFile::exists(File("drv1.esp")));
    // load given the name without extension finds the .esp file that save wrote, and reports that
    // full name.
    const CliResult loaded = Cli({"load", File("drv1"), "--json"}, 2);
    ASSERT_EQ(loaded.code, 0) << loaded.err;
    EXPECT_EQ(loaded.Json().object()["file"].toString(), File("drv1.esp"));
    const CliResult r = Cli({"read", "39", "--json"}, 2);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.Params()[0].toObject()["value"].toInt(), 640);
}

// Several drives read back in one call: a file each, named by %a or by -<address>.
TEST_F(CliFiles, SaveOverAListWritesAFilePerDrive) {
    // A name without %a gets "-<address>" before its extension; %a is replaced by the address.
    // "1-2" selects both LQ340 drives, one output line each.
    for (const auto& [typed, first, second] :
         {std::tuple{"line.esp", "line-1.esp", "line-2.esp"}, std::tuple{"d%a.esp", "d1.esp", "d2.esp"}}) {
        const CliResult r = env->Run({"save", File(typed), "--port", "COM1", "--address", "1-2"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out.count('\n'), 2) << r.out;
        EXPECT_EQ(QFile(File(first)).size(), 32) << typed;
        EXPECT_EQ(QFile(File(second)).size(), 32) << typed;
    }
}

TEST_F(CliFiles, AFileThatFailsItsChecksIsAFileError) {
    ASSERT_EQ(Cli({"save", File("lq.esp")}, 1).code, 0);
    QFile bad(File("short.esp"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("0123456789");
    bad.close();
    struct Case {
        QStringList args;
        int address;
        const char* err;
    };
    // All four fail as file errors with exit code 5. An LQ340 file loaded into the HV120 at
    // address 3 does not match; a 10-byte file fails the format check; a missing file, or a folder
    // that does not exist, fails before any drive is changed.
    const Case cases[] = {
        {{"load", File("lq.esp")}, 3, "The file's parameters do not match the connected drive!"},
        {{"load", File("short.esp")}, 1, "File format error!"},
        {{"load", File("none.esp")}, 1, "none.esp does not exist"},
        {{"save", File("no-such-folder/x.esp")}, 1, "could not be saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const CliResult r = Cli(c.args, c.address);
        EXPECT_EQ(r.code, 5);
        EXPECT_TRUE(r.err.startsWith("ordalis-cli: ")) << r.err;
        EXPECT_TRUE(r.err.contains(c.err)) << r.err;
    }
}

}  // namespace
}  // namespace ordalis::clitest
