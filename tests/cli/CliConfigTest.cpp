// dump, diff and restore against the simulator with its frame log: a configuration taken
// from one drive makes another equal, only what differs is written and each value read
// back, and a file the program must not write (a value out of range, another model, a
// damaged file) writes nothing.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "tests/cli/CliOverSim.h"

namespace ordalis::clitest {
namespace {

// Each test starts one simulator that writes a frame log; WritesSinceLast reads that log to see
// which writes actually reached a drive.
class CliConfig : public CliOverSim {
protected:
    void SetUp() override {
        // The log path must be set before Start, which passes it on as --log.
        log = dir.filePath("sim.log").toStdString();
        // Two LQ340 drives set up differently, and an HV120.
        Start({"--drive", "1:LQ340", "--drive", "2:LQ340", "--param", "2:0=900", "--param", "2:127=300", "--param",
               "2:136=20000", "--drive", "3:HV120", "--log", log});
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // The writes the simulator has taken since the last call, as "id=value".
    QStringList WritesSinceLast() {
        QFile f(QString::fromStdString(log));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList writes;
        const QList<QByteArray> lines = f.readAll().split('\n');
        // seen is the index of the first log line not yet returned.
        for (qsizetype i = seen; i < lines.size(); ++i)
            if (const auto m = kWrite.match(QString::fromUtf8(lines[i])); m.hasMatch()) writes << m.captured(1) + '=' + m.captured(2);
        // The log ends with a newline, so split leaves an empty last element, and seen points at
        // it. For "a\nb\n" the split gives 3 elements and seen becomes 2, which is where the next
        // logged line will start.
        seen = lines.size() - 1;
        return writes;
    }
    // The file with the settings of `changes` given new raw values (and no shown value).
    QString Edited(const QString& from, const char* name, std::vector<std::pair<int, int>> changes, const char* model = nullptr) {
        QFile in(from);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
        QJsonArray params = root["parameters"].toArray();
        for (qsizetype i = 0; i < params.size(); ++i) {
            QJsonObject p = params[i].toObject();
            for (const auto& [id, raw] : changes)
                if (p["id"].toInt() == id) {
                    p["raw"] = raw;
                    p.remove("value");
                }
            params[i] = p;
        }
        root["parameters"] = params;
        if (model) root["model"] = QString::fromUtf8(model);
        const QString path = Path(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(root).toJson());
        return path;
    }

    // Captures the id and the signed raw value of each write line in the log.
    const QRegularExpression kWrite{QStringLiteral("write id=(\\d+) .*value=(-?\\d+)")};
    QTemporaryDir dir;
    std::string log;
    qsizetype seen = 0;
};

TEST_F(CliConfig, ADumpMakesAnotherDriveEqualWritingOnlyWhatDiffers) {
    const QString one = Path("drive1.json");
    ASSERT_EQ(Cli(Drive({"dump", one})).code, 0);
    // A drive equals its own dump, so diff exits 0; differences give exit code 10.
    EXPECT_EQ(Cli(Drive({"diff", one})).code, 0) << "a drive equals its own dump";
    const CliResult before = Cli(Drive({"diff", one, "--json"}, 2));
    EXPECT_EQ(before.code, 10);
    EXPECT_EQ(before.Json().object()["differences"].toArray().size(), 3) << before.out;
    // This call only moves the mark past the log lines so far, so the next call counts only the
    // restore's writes.
    WritesSinceLast();
    const CliResult r = Cli(Drive({"restore", one}, 2));
    ASSERT_EQ(r.code, 0) << r.err;
    // Only the three differing parameters are written, each read back to verify it.
    EXPECT_EQ(r.out.count("written and verified"), 3) << r.out;
    EXPECT_EQ(WritesSinceLast().size(), 3);
    EXPECT_EQ(Cli(Drive({"diff", one}, 2)).code, 0);
}

TEST_F(CliConfig, ThreeChangedValuesAreWrittenReadBackAndSaved) {
    const QString dumped = Path("drive1.json");
    ASSERT_EQ(Cli(Drive({"dump", dumped})).code, 0);
    const QString edited = Edited(dumped, "edited.json", {{0, 1500}, {98, 35}, {127, 250}});
    // A dry run reports the three changes but writes none, and exits 10 because differences
    // remain.
    const CliResult dry = Cli(Drive({"restore", edited, "--dry-run"}));
    EXPECT_EQ(dry.code, 10);
    EXPECT_EQ(dry.out.count("dry run, not written"), 3) << dry.out;
    WritesSinceLast();
    const CliResult r = Cli(Drive({"restore", edited, "--eeprom-save", "--json"}));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.Json().object()["eepromSaved"].toBool()) << r.out;
    // The writes arrive in the order of the file's ids, with exactly the edited raw values.
    EXPECT_EQ(WritesSinceLast(), (QStringList{"0=1500", "98=35", "127=250"}));
    EXPECT_EQ(Cli(Drive({"diff", edited})).code, 0);
}

// Nothing is written for any of these; each says why.
TEST_F(CliConfig, AFileThatMustNotBeWrittenWritesNothing) {
    const QString dumped = Path("drive1.json");
    ASSERT_EQ(Cli(Drive({"dump", dumped})).code, 0);
    QFile junk(Path("junk.json"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // Ten MiB of filler is refused for its size alone, before any parsing.
    junk.write(QByteArray(10 * 1024 * 1024, 'x'));
    junk.close();
    const struct {
        QStringList args;
        int code;
        const char* err;
    } cases[] = {
        {Drive({"restore", Edited(dumped, "range.json", {{0, 1500}, {127, 10}})}), 5, "127 (Ls) = 0.1 mH is outside"},
        {Drive({"restore", dumped}, 3), 5, "the file is for a LQ340, the drive is a HV120"},
        {Drive({"restore", Path("junk.json")}), 5, "no configuration is larger"},
        {Drive({"diff", Edited(dumped, "model.json", {}, "")}), 5, "key \"model\" must be a model name"},
    };
    WritesSinceLast();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliResult r = Cli(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err;
    }
    // Every refused file is rejected as a whole: in range.json the valid change to 0 is not
    // written either, because 127 is out of range.
    EXPECT_TRUE(WritesSinceLast().isEmpty());
    // Across models on purpose: only what the HV120 has is compared.
    const CliResult cross = Cli(Drive({"diff", dumped, "--cross-model", "--json"}, 3));
    EXPECT_EQ(cross.code, 10);
    bool microStepSeen = false;
    for (const QJsonValue& v : cross.Json().object()["differences"].toArray()) {
        if (v.toObject()["id"].toInt() != 135) continue;
        microStepSeen = true;
        EXPECT_EQ(v.toObject()["state"].toString(), "not on this model");
    }
    EXPECT_TRUE(microStepSeen) << cross.out;
}

TEST_F(CliConfig, ARefusedWriteIsReportedAndTheDriveKeepsItsValue) {
    // The simulator is restarted with --refuse-write on 127 for drive 1, logging to the same path.
    sim->Stop();
    Start({"--drive", "1:LQ340", "--refuse-write", "1:127", "--log", log});
    const QString dumped = Path("drive1.json");
    ASSERT_EQ(Cli(Drive({"dump", dumped})).code, 0);
    const CliResult r = Cli(Drive({"restore", Edited(dumped, "ls.json", {{127, 250}})}));
    // A write refused by the drive exits with 4, and the message names the id and the drive's
    // code.
    EXPECT_EQ(r.code, 4);
    EXPECT_TRUE(r.err.contains("refused the write of 127")) << r.err;
    EXPECT_TRUE(r.err.contains("code 1")) << "the drive's code is named: " << r.err;
    // The refusal leaves 127 unchanged, so the drive still equals the unedited dump.
    EXPECT_EQ(Cli(Drive({"diff", dumped})).code, 0) << "the drive keeps its value";
}

}  // namespace
}  // namespace ordalis::clitest
