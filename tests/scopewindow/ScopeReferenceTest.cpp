// The reference capture (kept, loaded from an exported CSV, cleared, read out by the
// cursors), and the capture's own time and drive in the status bar and the CSV header.
#include <QFile>
#include <QFontMetrics>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "scope/ScopePicture.h"
#include "scope/ScopeViews.h"
#include "tests/scopewindow/ScopeWindowFixture.h"

namespace ordalis::test {
namespace {

constexpr int kBusVoltage = 12;  // hundredths of a volt
constexpr int kVelocity = 4;

class ScopeReferenceTest : public ScopeWindowTest {
protected:
    void SetUp() override {
        Show(1);
        drive.mirror.SetModelName("LQ340");
        window->Capture().SetSingle(true);
        Capture();
        window->AskSavePath = [this](const QString&, const QString& suffix) { return dir.filePath("out." + suffix); };
        window->Views().AskOpenPath = [this](const QString&) { return openPath; };
    }
    const scope::Oscope& Plot() const { return *window->Picture().Plot(); }
    void Click(const char* name) { Find<QPushButton>(name)->click(); }
    QString ReadFile(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return QString::fromUtf8(f.readAll());
    }
    void WriteFile(const QString& path, const QString& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    // The capture exported, its sample interval and times doubled, loaded as reference.
    void LoadSlowerCopy() {
        Click("SaveCsv");
        QString text = ReadFile(dir.filePath("out.csv"));
        text.replace("# Sample interval (s),5e-05", "# Sample interval (s),0.0001");
        QStringList rows = text.split('\n');
        for (QString& row : rows) {
            if (row.isEmpty() || row.startsWith('#') || row.startsWith("Time")) continue;
            const qsizetype comma = row.indexOf(',');
            row = QString::number(row.left(comma).toDouble() * 2, 'g', 12) + row.mid(comma);
        }
        WriteFile(dir.filePath("slow.csv"), rows.join('\n'));
        openPath = dir.filePath("slow.csv");
        Click("LoadReference");
    }

    QTemporaryDir dir;
    QString openPath;
};

TEST_F(ScopeReferenceTest, KeptReferenceIsDrawnUnderTheCurvesReadOutAndCleared) {
    Click("KeepReference");
    ASSERT_EQ(Plot().ReferenceX, Plot().X.Values);
    for (int k : {0, 1}) {
        EXPECT_EQ(Plot().Reference[k].Values, Plot().Traces[k].Values);
        EXPECT_EQ(Plot().Reference[k].Axis, Plot().Traces[k].Axis) << "on the live curve's axis";
        EXPECT_LT(qAlpha(scope::ToArgb(Plot().Reference[k].Colour)), 255) << "fainter than the live curve";
    }
    EXPECT_TRUE(Plot().ReferenceLabel.startsWith("Reference: ")) << Plot().ReferenceLabel.toStdString();
    EXPECT_FALSE(Plot().ReferenceLabel.contains("own time scale"));
    // The reference stays under the next capture.
    Capture();
    EXPECT_EQ(Plot().Reference[0].Values.size(), 500);

    const scope::Axis& time = *Plot().XAxisObject;
    window->Picture().PlaceCursorAt(Plot().PlotArea.left + scope::Nearest(time.ValueToPixel(0.005)));
    const QStringList lines = window->Picture().ReadOut();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "A: t=0.005 s  1=2  2=3");
    EXPECT_EQ(lines[1], "A ref: t=0.005 s  1=2  2=3");

    Click("ClearReference");
    EXPECT_TRUE(Plot().ReferenceX.isEmpty());
    EXPECT_TRUE(Plot().ReferenceLabel.isEmpty());
    EXPECT_EQ(window->Picture().ReadOut().size(), 1);
}

TEST_F(ScopeReferenceTest, ReferenceLoadedFromAnExportedCsvReadsBackEqual) {
    Click("SaveCsv");
    openPath = dir.filePath("out.csv");
    Click("LoadReference");
    EXPECT_EQ(window->StatusText(), "Reference loaded from " + openPath);
    ASSERT_EQ(Plot().ReferenceX.size(), 500);
    for (int i = 0; i < 500; ++i) {
        ASSERT_NEAR(Plot().ReferenceX[i], Plot().X.Values[i], 1e-12 * 0.025) << i;
        for (int k : {0, 1}) ASSERT_NEAR(Plot().Reference[k].Values[i], Plot().Traces[k].Values[i], 1e-11) << i;
    }
    EXPECT_FALSE(Plot().ReferenceLabel.contains("own time scale"));

    // Half as long with the same interval: on the same time axis, ending earlier. Used to
    // be stretched onto the live capture's span.
    QStringList half = ReadFile(openPath).split('\n');
    half = half.mid(0, half.indexOf(QRegularExpression("^0\\.0125,.*")));
    WriteFile(dir.filePath("half.csv"), half.join('\n'));
    openPath = dir.filePath("half.csv");
    Click("LoadReference");
    ASSERT_EQ(Plot().ReferenceX.size(), 250);
    EXPECT_NEAR(Plot().ReferenceX.back(), 249 * 50e-6, 1e-12);
    EXPECT_FALSE(Plot().ReferenceLabel.contains("time base")) << Plot().ReferenceLabel.toStdString();
    openPath = dir.filePath("out.csv");

    // Another time base: stretched onto the live capture's span and said so with the
    // factor; the cursors read the reference's own time (used to read the stretched one).
    LoadSlowerCopy();
    EXPECT_TRUE(Plot().ReferenceLabel.endsWith("(other time base: its own time, drawn at 0.5 x)"))
        << Plot().ReferenceLabel.toStdString();
    EXPECT_NEAR(Plot().ReferenceX.back(), Plot().X.Values.back(), 1e-12);
    const scope::Axis& time = *Plot().XAxisObject;
    window->Picture().PlaceCursorAt(Plot().PlotArea.left + scope::Nearest(time.ValueToPixel(0.005)));
    EXPECT_EQ(window->Picture().ReadOut().value(1), "A ref: t=0.01 s  1=2  2=3");
    window->Picture().ClearCursors();

    // Not a capture: said with the line at fault or the header missing (used to say
    // "line 0"), the reference kept. A file beyond the size of any capture is not read.
    WriteFile(dir.filePath("bad.csv"), "# Date,2026-01-01T00:00:00\nhello\n");
    QFile huge(dir.filePath("huge.csv"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(17 << 20));
    huge.close();
    const struct {
        uint8_t lang;
        const char* file;
        const char* text;
    } cases[] = {
        {1, "bad.csv", " is not a capture this program exported (header missing)"},
        {0, "bad.csv", " 不是本程序导出的采集文件（缺少文件头）"},
        {1, "huge.csv", " is larger than any capture (over 16 MB): not read"},
        {0, "huge.csv", " 超过任何采集的大小（大于 16 MB），未读取"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        drive.language = c.lang;
        openPath = dir.filePath(c.file);
        Click("LoadReference");
        EXPECT_EQ(window->StatusText(), openPath + QString::fromUtf8(c.text));
        EXPECT_EQ(Plot().ReferenceX.size(), 500);
    }
}

// Used to leave out a reference channel whose variable the live capture lacks, and to
// colour a matched one by its own channel number.
TEST_F(ScopeReferenceTest, ReferenceChannelsFollowTheLiveChannelOfTheirVariableOrGetAnAxisOfTheirOwn) {
    const int current = drive.trace.TraceVariable[0];
    drive.trace.TraceVariable[1] = kBusVoltage;
    Capture();
    Click("KeepReference");  // 1 current, 2 bus voltage
    drive.trace.TraceVariable[0] = kBusVoltage;
    drive.trace.TraceVariable[1] = kVelocity;
    Capture();  // 1 bus voltage, 2 velocity
    ASSERT_NE(current, kBusVoltage);
    const scope::TraceInfo* voltage = nullptr;
    const scope::TraceInfo* other = nullptr;
    for (const scope::TraceInfo& ref : Plot().Reference) {
        if (ref.Values.isEmpty()) continue;
        (ref.Name == Plot().Traces[0].Name ? voltage : other) = &ref;
    }
    ASSERT_NE(voltage, nullptr);
    EXPECT_EQ(voltage->Axis, Plot().Traces[0].Axis);
    EXPECT_EQ(voltage->Colour, ScopeViews::ChannelColour(0, qAlpha(scope::ToArgb(voltage->Colour))))
        << "the colour of live channel 1";
    ASSERT_NE(other, nullptr) << "the reference's current is drawn";
    ASSERT_NE(other->Axis, nullptr);
    EXPECT_NE(other->Axis, Plot().Traces[0].Axis);
    EXPECT_NE(other->Axis, Plot().Traces[1].Axis);
    EXPECT_TRUE(Plot().YAxes.contains(other->Axis)) << "an axis of its own";

    const scope::Axis& time = *Plot().XAxisObject;
    window->Picture().PlaceCursorAt(Plot().PlotArea.left + scope::Nearest(time.ValueToPixel(0.005)));
    const QStringList lines = window->Picture().ReadOut();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], "A ref: t=0.005 s  1=3  " + other->Name + "=2") << lines[1].toStdString();
}

// Used to write the reference label over the title at the window's first size.
TEST_F(ScopeReferenceTest, ReferenceLabelLeavesTheTitleAloneInBothLanguages) {
    for (uint8_t lang : {0, 1}) {
        SCOPED_TRACE(int(lang));
        drive.language = lang;
        LoadSlowerCopy();
        ASSERT_FALSE(Plot().ReferenceLabel.isEmpty());
        const QImage with = window->Picture().Image().copy();
        scope::Oscope& plot = *window->Picture().MutablePlot();
        const QRect title(plot.TitleX, plot.TitleY, QFontMetrics(QFont()).horizontalAdvance(plot.Title),
                          plot.Metrics().h);
        plot.ReferenceLabel.clear();
        plot.ForgetLayout();
        window->Picture().Redraw();
        EXPECT_EQ(with.copy(title), window->Picture().Image().copy(title)) << "the title as without the label";
    }
}

TEST_F(ScopeReferenceTest, StatusBarAndCsvTellTheCapturesOwnTimeAndDrive) {
    const QString status = window->StatusText();
    const QRegularExpression drawn("^Drawn at (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) from LQ340 at address 1: 500 samples");
    const QRegularExpressionMatch m = drawn.match(status);
    ASSERT_TRUE(m.hasMatch()) << status.toStdString();
    // Used to give the drive connected at the time of the export.
    drive.mirror.SetModelName("TR900");
    Click("SaveCsv");
    const QString csv = ReadFile(dir.filePath("out.csv"));
    EXPECT_TRUE(csv.contains("# Drive,LQ340,address 1\n")) << csv.left(200).toStdString();
    const QDateTime when = QDateTime::fromString(csv.section('\n', 0, 0).section(',', 1), Qt::ISODate);
    EXPECT_EQ(when.toString("yyyy-MM-dd HH:mm:ss"), m.captured(1));
}

}  // namespace
}  // namespace ordalis::test
