// The oscilloscope window: texts in both languages, the set-up sent when shown, channel
// buttons, start without channels, the picture of a capture (resized with the window),
// the demonstration plot, the status bar, cursors and export.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QShowEvent>
#include <QTemporaryDir>
#include <QtTest/qtestspontaneevent.h>

#include "scope/ScopePicture.h"
#include "tests/scopewindow/ScopeWindowFixture.h"

namespace ordalis::test {
namespace {

using Log = std::vector<std::string>;

TEST_F(ScopeWindowTest, TextsInBothLanguagesAndTheSetUpWhenShown) {
    struct Case {
        uint8_t lang;
        const char *caption, *label7, *label12, *button10, *edit3, *edit5, *combo1;
    } cases[] = {
        {0, "示波器", "通道1：", "通道6：", "开始跟踪", "给定电流", "无", "位置"},
        {1, "Oscilloscope", "Chn_1:", "Chn_6:", "StartTrace", "Commanded Current", "None", "Position"},
    };
    // Each case hides the window, empties the drive log and shows it again; the log must then hold
    // only the set-up list, sent once for each show.
    for (const Case& c : cases) {
        window->hide();
        drive.Take();
        Show(c.lang);
        EXPECT_EQ(drive.Take(), Log{"run TraceSetupList"});
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(Find<QLabel>("Label7")->text(), QString::fromUtf8(c.label7));
        EXPECT_EQ(Find<QLabel>("Label12")->text(), QString::fromUtf8(c.label12));
        EXPECT_EQ(Find<QPushButton>("Button10")->text(), QString::fromUtf8(c.button10));
        EXPECT_EQ(Find<QLineEdit>("Edit3")->text(), QString::fromUtf8(c.edit3));
        EXPECT_EQ(Find<QLineEdit>("Edit5")->text(), QString::fromUtf8(c.edit5));
        auto* combo = Find<QComboBox>("ComboBox1");
        // ComboBox1 has three entries in each language, the current one given per case.
        EXPECT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->currentText(), QString::fromUtf8(c.combo1));
    }
    // Checked once after both cases: the label colour and the eight trace times of ComboBox3 do
    // not depend on the language.
    EXPECT_EQ(Find<QLabel>("Label11")->palette().color(QPalette::WindowText), QColor(223, 18, 245));
    EXPECT_EQ(Find<QComboBox>("ComboBox3")->count(), 8);
}

TEST_F(ScopeWindowTest, ChannelButtonSendsTheChannelSelectionOrNot) {
    Show();
    drive.Take();
    // Stands in for the user: category row 5, then itemClicked by hand, since setCurrentRow does
    // not emit it, then variable row 1, then Button1, returning 1 as the dialog's result.
    prompt.onModal = [&](QDialog& d) {
        auto* categories = d.findChild<QListWidget*>(QStringLiteral("ListBox1"));
        categories->setCurrentRow(5);
        emit categories->itemClicked(categories->item(5));
        d.findChild<QListWidget*>(QStringLiteral("ListBox2"))->setCurrentRow(1);
        d.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        return 1;
    };
    // Show() left language 0, so channel 3's field shows the Chinese name of code 12; the logged
    // list run carries the channel index, 2.
    Find<QPushButton>("Button6")->click();  // channel 3
    EXPECT_EQ(drive.trace.TraceVariable[2], 12);
    EXPECT_EQ(Find<QLineEdit>("Edit5")->text(), "母线电压");
    EXPECT_EQ(drive.Take(), Log{"run TraceVariableList2"});
    prompt.onModal = nullptr;  // cancel
    // Button4 is channel 1: without a choice its code stays 1, yet its list run (index 0) is still
    // logged.
    Find<QPushButton>("Button4")->click();
    EXPECT_EQ(drive.trace.TraceVariable[0], 1);
    EXPECT_EQ(drive.Take(), Log{"run TraceVariableList0"});
}

TEST_F(ScopeWindowTest, StartWithoutChannelsTellsAndSendsNothing) {
    Show(1);
    drive.Take();
    // All six channel codes are zeroed, so the start is refused with a message and nothing reaches
    // the drive.
    for (int16_t& c : drive.trace.TraceVariable) c = 0;
    Find<QPushButton>("Button10")->click();
    EXPECT_EQ(prompt.messages, QStringList{"Select at least one channel variable!"});
    EXPECT_TRUE(drive.Take().empty());
}

TEST_F(ScopeWindowTest, CapturePictureFollowsTheWindowSize) {
    Show(1);
    Find<QCheckBox>("CheckBox1")->setChecked(true);
    Capture();
    ScopePicture& pic = window->Picture();
    ASSERT_TRUE(pic.HasPlot());
    QWidget* image = Find<QWidget>("Image321");
    EXPECT_EQ(pic.Image().size(), image->size());
    // Only the two default channels take part; slot 3 has code 0.
    EXPECT_TRUE(pic.Plot()->TakesPart(0));
    EXPECT_TRUE(pic.Plot()->TakesPart(1));
    EXPECT_FALSE(pic.Plot()->TakesPart(2));
    EXPECT_EQ(pic.Plot()->Traces[0].Name, "Current");
    // 0xFF00FF00 is opaque green.
    EXPECT_EQ(pic.Plot()->Traces[1].Colour, 0xFF00FF00u);
    EXPECT_EQ(pic.Plot()->YAxes.size(), 1) << "two currents share one axis";
    EXPECT_TRUE(window->StatusText().startsWith("Drawn at")) << window->StatusText().toStdString();
    EXPECT_TRUE(window->StatusText().contains("500 samples"));

    // Used to keep the old picture size after a resize.
    window->resize(1000, 700);
    // processEvents lets the resize reach the picture before its size is compared.
    QApplication::processEvents();
    EXPECT_EQ(image->width(), pic.Image().width());
    EXPECT_EQ(image->height(), pic.Image().height());
    EXPECT_GT(pic.Image().width(), 900);
}

// Used to start every capture on a new picture with nothing kept: the axes, labels and
// titles were drawn anew each time.
TEST_F(ScopeWindowTest, NextCaptureKeepsTheAxesBandsUnlessTheLayoutChanged) {
    Show(1);
    Capture();
    const QPoint mark(1, 1);  // the title band's corner: plain background
    const QRgb marked = qRgb(1, 2, 3);
    // A marker pixel is written straight into the plot's bitmap; it survives only if the next
    // capture does not redraw the bands.
    window->Picture().MutablePlot()->Bitmap.setPixel(mark, marked);
    Capture();
    EXPECT_EQ(window->Picture().Image().pixel(mark), marked) << "same layout: the bands are kept";
    // Values ten times larger change the value range and so its ticks, which forces the bands to
    // be drawn again.
    sample = [](int k, int i) { return 1000 * (k + 1) + i; };
    Capture();  // other value ticks: drawn anew
    EXPECT_NE(window->Picture().Image().pixel(mark), marked);
}

// Used to end without a picture and without a word.
TEST_F(ScopeWindowTest, SampleAnswerThatDoesNotFitIsNamedInTheStatusBar) {
    Show(1);
    CaptureSequence& c = window->Capture();
    ASSERT_EQ(c.Start(), StartResult::Started);
    drive.trace.TraceStatus = TraceStatusComplete;
    c.TraceStatusCheck1(Answered);
    const uint8_t odd[6] = {};
    // Six bytes do not split into 4-byte sets, so the answer is rejected, no picture is made and
    // the status bar says why.
    c.SamplesDataDone(Answered, odd, 6);
    EXPECT_FALSE(window->Picture().HasPlot());
    EXPECT_EQ(window->StatusText(), "A sample answer of 6 bytes does not fit the channel set (4 bytes a set): capture ended");
}

// Used to stay on "Transferring samples n of N" for ever, and then to give the link's own
// status 132 as if the drive had answered that code.
TEST_F(ScopeWindowTest, RefusedSampleRequestIsNamedInTheStatusBar) {
    Show(1);
    const struct {
        uint16_t status;
        const char* text;
    } cases[] = {{Failed, "The drive answered a trace request and every re-send with an error: capture ended"},
                 {6, "The drive refused a trace request (code 6): capture ended"}};
    // Each case starts a new capture, since the one before ended on its failed answer.
    for (const auto& k : cases) {
        CaptureSequence& c = window->Capture();
        ASSERT_EQ(c.Start(), StartResult::Started);
        drive.trace.TraceStatus = TraceStatusComplete;
        c.TraceStatusCheck1(Answered);
        c.SamplesDataDone(k.status, nullptr, 0);
        EXPECT_EQ(window->StatusText(), k.text);
    }
}

TEST_F(ScopeWindowTest, StatusBarFollowsTheCapture) {
    Show(1);
    CaptureSequence& c = window->Capture();
    ASSERT_EQ(c.Start(), StartResult::Started);
    EXPECT_TRUE(window->StatusText().startsWith("Waiting for the recorder")) << window->StatusText().toStdString();
    drive.trace.TraceStatus = TraceStatusComplete;
    c.TraceStatusCheck1(Answered);
    // 252 bytes are 63 sets of 4 bytes, hence "63 of 500".
    std::vector<uint8_t> sets(252, 0);
    c.SamplesDataDone(Answered, sets.data(), 252);
    EXPECT_TRUE(window->StatusText().startsWith("Transferring samples 63 of 500")) << window->StatusText().toStdString();
    Find<QPushButton>("Button11")->click();
    // Changing a channel while the capture runs ends it, as the status bar then says.
    c.SendChannel(2, 12);
    EXPECT_EQ(window->StatusText(), "Trace settings changed: capture ended");
}

// Restoring the window from the task bar is a show event of the window system: it must not
// send the set-up again, which would end a running capture.
TEST_F(ScopeWindowTest, RestoreFromMinimisedKeepsTheCaptureRunning) {
    Show(1);
    CaptureSequence& c = window->Capture();
    ASSERT_EQ(c.Start(), StartResult::Started);
    drive.Take();
    QShowEvent restored;
    QSpontaneKeyEvent::setSpontaneous(&restored);
    qApp->notify(window.get(), &restored);  // sendEvent would clear the spontaneous flag
    // The capture stays in Recording and no set-up is logged.
    EXPECT_EQ(c.Phase(), CapturePhase::Recording);
    EXPECT_TRUE(drive.Take().empty());
    EXPECT_TRUE(window->StatusText().startsWith("Waiting for the recorder")) << window->StatusText().toStdString();
}

TEST_F(ScopeWindowTest, DemonstrationPlotHasTwoAxes) {
    Show(1);
    // Clicking Button1 on TabSheet5 draws the demonstration plot; its axis titles stay Chinese
    // even with language 1.
    window->findChild<QTabWidget*>()->setCurrentWidget(Find<QWidget>("TabSheet5"));
    Find<QPushButton>("Button1")->click();
    const scope::Oscope* plot = window->Picture().Plot();
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->LeftAxes.size(), 1);
    EXPECT_EQ(plot->RightAxes.size(), 1);
    EXPECT_EQ(plot->LeftAxes[0]->Title, "电流 (单位 A)");
    EXPECT_EQ(plot->RightAxes[0]->Title, "频率 (单位 HZ)");
    EXPECT_EQ(plot->X.Values.size(), 100);
    EXPECT_TRUE(drive.Take().size() == 1) << "only the set-up of the show went out";
}

TEST_F(ScopeWindowTest, CursorsReadTimeValuesAndDifference) {
    Show(1);
    drive.trace.MaxSamples = 10;
    // Ten samples over the same 25 ms puts them 2.5 ms apart, so t = 0.0025 is sample 1 and t =
    // 0.0125 sample 5.
    window->Capture().MaxSamplesDone(Answered);  // N = 10, 2.5 ms apart
    window->Capture().SetSingle(true);
    Capture();
    ScopePicture& pic = window->Picture();
    const scope::Oscope& plot = *pic.Plot();
    // Maps a time to a column of the image: the axis pixel, rounded, plus the plot area's left
    // edge.
    const auto pixelOf = [&](double t) {
        return plot.PlotArea.left + static_cast<int>(std::lround(plot.XAxisObject->ValueToPixel(t)));
    };
    pic.PlaceCursorAt(pixelOf(0.0025));
    pic.PlaceCursorAt(pixelOf(0.0125));
    EXPECT_EQ(pic.Cursor(0), 1);
    EXPECT_EQ(pic.Cursor(1), 5);
    const QStringList lines = pic.ReadOut();
    ASSERT_EQ(lines.size(), 3);
    // Sample i of channel k is 100 × (k + 1) + i scaled by 0.01: sample 1 gives 1.01 and 2.01,
    // sample 5 gives 1.05 and 2.05, a difference of 0.04.
    EXPECT_EQ(lines[0], "A: t=0.0025 s  1=1.01  2=2.01");
    EXPECT_EQ(lines[1], "B: t=0.0125 s  1=1.05  2=2.05");
    EXPECT_EQ(lines[2], "B-A: Δt=0.01 s  Δ1=0.04  Δ2=0.04");
    // Sample 9 is four samples from B (5) and eight from A (1), so B moves.
    pic.PlaceCursorAt(pixelOf(0.0225));  // both placed: the nearer one (B) moves
    EXPECT_EQ(pic.Cursor(1), 9);
    pic.ClearCursors();
    EXPECT_TRUE(pic.ReadOut().isEmpty());
}

TEST_F(ScopeWindowTest, ExportWritesCsvAndPng) {
    Show(1);
    drive.mirror.SetModelName("LQ340");
    QTemporaryDir dir;
    window->AskSavePath = [&](const QString&, const QString& suffix) { return dir.filePath("out." + suffix); };
    // Before any capture the export writes nothing and the status bar says so.
    Find<QPushButton>("SaveCsv")->click();
    EXPECT_EQ(window->StatusText(), "No capture yet");
    Capture();
    Find<QPushButton>("SaveCsv")->click();
    Find<QPushButton>("SavePng")->click();
    QFile csv(dir.filePath("out.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    EXPECT_TRUE(text.contains("# Drive,LQ340,address 1\n"));
    EXPECT_TRUE(text.contains("# 1,Commanded Current,A,1,0.01\n"));
    // Sample 0 is raw 100 and 200, written as 1 and 2 after the 0.01 factor in the channel line.
    EXPECT_TRUE(text.contains("Time (s),1 Commanded Current (A),2 Feedback Current (A)\n0,1,2\n"));
    QImage png(dir.filePath("out.png"));
    EXPECT_EQ(png.size(), Find<QWidget>("Image321")->size());

    // Used to save the earlier capture while the demonstration plot was shown.
    window->findChild<QTabWidget*>()->setCurrentWidget(Find<QWidget>("TabSheet5"));
    Find<QPushButton>("Button1")->click();
    // The old file is removed first, so its absence below shows that nothing was written.
    ASSERT_TRUE(QFile::remove(dir.filePath("out.csv")));
    Find<QPushButton>("SaveCsv")->click();
    EXPECT_EQ(window->StatusText(), "No capture yet");
    EXPECT_FALSE(QFile::exists(dir.filePath("out.csv")));
    // A fresh capture, so the failing saves below fail on the path and not for want of data.
    Capture();

    // A file that cannot be written: the status bar names it and says why.
    const QString missing = dir.filePath("missing/out");
    // The folder does not exist, so both files fail to open.
    window->AskSavePath = [&](const QString&, const QString& suffix) { return missing + "." + suffix; };
    for (const char* button : {"SaveCsv", "SavePng"}) {
        Find<QPushButton>(button)->click();
        const QString status = window->StatusText();
        EXPECT_TRUE(status.startsWith("Could not write " + missing)) << status.toStdString();
        // The status must be longer than its prefix, so a reason follows the file name.
        EXPECT_GT(status.size(), QString("Could not write " + missing + ".csv: ").size()) << "no reason given";
    }
    // Used to give the system's English text alone in Chinese too.
    drive.language = 0;
    // In Chinese both the prefix and the reason are translated, the reason naming the missing
    // folder.
    for (const char* button : {"SaveCsv", "SavePng"}) {
        Find<QPushButton>(button)->click();
        const QString status = window->StatusText();
        EXPECT_TRUE(status.startsWith(QString::fromUtf8("无法写入 ") + missing)) << status.toStdString();
        EXPECT_TRUE(status.contains(QString::fromUtf8("：文件夹不存在（"))) << status.toStdString();
    }
}

}  // namespace
}  // namespace ordalis::test
