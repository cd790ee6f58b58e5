// The window against the drive simulator over a pseudo-terminal: shown, it sets the
// recorder up; Start with single capture draws the picture of the drive's samples. The
// spectrum of the simulated bus voltage peaks at its 100 Hz ripple at two trace times.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "scope/ScopePicture.h"
#include "scope/ScopeViews.h"
#include "scope/ScopeWindow.h"
#include "scope/TraceVariableDialog.h"
#include "tests/sim/LinkOverSim.h"

namespace ordalis {
namespace {

TEST(ScopeSim, SingleCaptureThroughTheWindow) {
    simtest::LinkOverSim bus({"--drive", "1:LQ340"});
    // The simulator's output is printed when start or connection fails, to show why.
    ASSERT_TRUE(bus.Start() && bus.ConnectReadBack(115200, 1)) << bus.sim.Output();
    // Language 1 makes the status bar English, which the startsWith checks below expect.
    bus.session.settings.LanguageIndex = 1;
    TraceVariableDialog dialog(bus.drive, nullptr);
    ScopeWindow window(bus.drive, &dialog, nullptr);
    window.show();
    // RunIdle lets the set-up sent on show be answered; the drive's 1000 samples then appear in
    // the session.
    ASSERT_TRUE(bus.RunIdle());
    EXPECT_EQ(bus.session.trace.MaxSamples, 1000);
    // CheckBox1 asks for a single capture and Button10 is the start button.
    window.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(true);
    window.findChild<QPushButton*>(QStringLiteral("Button10"))->click();
    // RunUntil keeps the event loop going until the picture of the drive's samples exists.
    ASSERT_TRUE(simtest::RunUntil([&] { return window.Picture().HasPlot(); }));
    EXPECT_TRUE(window.StatusText().startsWith("Drawn at")) << window.StatusText().toStdString();
    EXPECT_EQ(window.Picture().Plot()->Traces[1].Values.size(), 500);
    // Waiting for the link to fall idle before checking the phase: a single capture ends after its
    // last sample answer.
    EXPECT_TRUE(simtest::RunUntil([&] { return !bus.session.link.AnyBusy(); }));
    EXPECT_EQ(window.Capture().Phase(), CapturePhase::Idle);
    EXPECT_EQ(bus.connectionFailures, 0);
}

TEST(ScopeSim, SpectrumOfTheBusRipplePeaksAtItsFrequencyAtTwoSampleIntervals) {
    simtest::LinkOverSim bus({"--drive", "1:LQ340"});
    ASSERT_TRUE(bus.Start() && bus.ConnectReadBack(115200, 1)) << bus.sim.Output();
    bus.session.settings.LanguageIndex = 1;
    // Only channel 1 is set, to code 12, so the spectrum has one channel and one peak line.
    for (int k = 0; k < 6; ++k) bus.session.trace.TraceVariable[k] = k == 0 ? 12 : 0;  // bus voltage: 24 V, 100 Hz ripple
    TraceVariableDialog dialog(bus.drive, nullptr);
    ScopeWindow window(bus.drive, &dialog, nullptr);
    window.show();
    ASSERT_TRUE(bus.RunIdle());
    window.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(true);
    // The spectrum is switched on before the captures, so each capture's picture is already a
    // spectrum.
    window.findChild<QPushButton*>(QStringLiteral("SpectrumButton"))->click();
    auto* traceTime = window.findChild<QComboBox*>(QStringLiteral("ComboBox3"));
    // 25 ms: 500 samples 50 us apart, 40 Hz bins; 250 ms: 1000 samples 250 us apart, 4 Hz bins.
    const struct {
        int item;
        double interval;
        int samples;
    } cases[] = {{0, 50e-6, 500}, {3, 250e-6, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        traceTime->setCurrentIndex(c.item);
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so it
        // is emitted here for the window to take up the new trace time.
        emit traceTime->activated(c.item);
        ASSERT_TRUE(bus.RunIdle());
        // Each capture makes a new plot, so a different pointer marks the capture's end.
        const scope::Oscope* before = window.Picture().Plot();
        window.findChild<QPushButton*>(QStringLiteral("Button10"))->click();
        ASSERT_TRUE(simtest::RunUntil([&] { return window.Picture().Plot() != before; }));
        const scope::Oscope& plot = *window.Picture().Plot();
        // 1 / (500 × 50 us) = 40 Hz and 1 / (1000 × 250 us) = 4 Hz.
        const double bin = 1 / (c.samples * c.interval);
        // N real samples give N/2 + 1 bins from 0 Hz up: 251 or 501.
        ASSERT_EQ(plot.X.Values.size(), c.samples / 2 + 1);
        EXPECT_NEAR(plot.X.Values[1], bin, 1e-9 * bin) << "bins from the capture's own interval";
        EXPECT_EQ(plot.X.Name, "Frequency (Hz)");
        const QRegularExpressionMatch peak =
            QRegularExpression("^1: ([0-9.e+]+) Hz ([0-9.e+-]+) V$").match(window.Views().PeakText());
        ASSERT_TRUE(peak.hasMatch()) << window.Views().PeakText().toStdString();
        // Within one bin: at 40 Hz, 100 Hz lies between bins 2 and 3 (80 and 120 Hz); at 4 Hz it
        // is bin 25 itself.
        EXPECT_NEAR(peak.captured(1).toDouble(), 100.0, bin);
        EXPECT_GT(peak.captured(2).toDouble(), 0.1);
        EXPECT_EQ(plot.Notes.join("  "), window.Views().PeakText()) << "read out in the picture";
        // The link must be idle before the next case changes the trace time.
        EXPECT_TRUE(simtest::RunUntil([&] { return !bus.session.link.AnyBusy(); }));
    }
    // Cursors read frequencies; the CSV holds the spectrum shown.
    window.Picture().PlaceCursorAt(window.Picture().Plot()->PlotArea.left + 10);
    EXPECT_TRUE(window.Picture().ReadOut().value(0).startsWith("A: f=")) << window.Picture().ReadOut().value(0).toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(window.SaveCsv(dir.filePath("s.csv")));
    QFile csv(dir.filePath("s.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    EXPECT_TRUE(text.startsWith("# Spectrum,Hann window,linear\n")) << text.left(100).toStdString();
    const QStringList rows = text.split('\n');
    // The column-title row comes after the '#' header lines, hence an index above 0.
    const qsizetype titles = rows.indexOf("Frequency (Hz),1 Bus Voltage (V)");
    ASSERT_GT(titles, 0) << text.left(400).toStdString();
    EXPECT_EQ(rows[titles + 1].section(',', 0, 0), "0");
    // The first data row is 0 Hz, where the 24 V level would show unless it is removed.
    EXPECT_LT(rows[titles + 1].section(',', 1).toDouble(), 0.05) << "the steady bus voltage is left out";
    EXPECT_EQ(bus.connectionFailures, 0);
}

}  // namespace
}  // namespace ordalis
