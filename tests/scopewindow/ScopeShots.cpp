// Pictures of the oscilloscope window (trace page with a capture, zoomed, with a
// reference capture, the spectrum linear and in dB, gain page, limit page with the
// demonstration plot) and of the selection dialog, in both languages, for looking at
// them: ordalis_scope_shots <folder>. Not a test.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <cmath>
#include <cstdio>

#include "scope/ScopePicture.h"
#include "scope/ScopeViews.h"
#include "scope/ScopeWindow.h"
#include "scope/TraceVariableChoice.h"
#include "scope/TraceVariableDialog.h"
#include "tests/capture/FakeDrive.h"
#include "tests/uisupport/RecordingUiPrompt.h"

using namespace ordalis;

namespace {

// A capture of the channels set, with waveforms: 1, 2 currents, 3 velocity, 4 bus voltage,
// 5 and 6 what they are set to.
// shift: a phase lag of the waveforms, so that a second capture differs from the first.
void FakeCapture(test::FakeDriveAccess& drive, ScopeWindow& w, double shift = 0) {
    CaptureSequence& c = w.Capture();
    c.SetSingle(true);
    c.Start();
    drive.trace.TraceStatus = TraceStatusComplete;
    c.TraceStatusCheck1(Answered);
    const uint16_t n = c.TransferCount();
    // Each pass builds one sample answer of as many whole sets as fit in 255 bytes, the most its
    // uint8_t length can carry; with 4-byte sets that is 63 sets (252 bytes), so 500 samples take
    // eight answers.
    for (int first = 0; first < n;) {
        std::vector<uint8_t> bytes;
        int sets = 0;
        for (; first + sets < n && bytes.size() + c.SetSize() <= 255; ++sets) {
            // t runs from 0 to just under 1 over the capture, so sin(12 t) gives about 1.9 periods
            // and sin(90 t) about 14 across the picture.
            const double t = (first + sets) / double(n);
            // Raw integers in the drive's units, one per channel slot; shift moves only the first
            // four waveforms, so after a second capture with shift 0.4 those curves lie apart from
            // a kept reference while slots 5 and 6 match it.
            const int32_t v[6] = {int32_t(280 * std::sin(12 * t - shift)), int32_t(275 * std::sin(12 * t - 0.3 - shift)),
                                  int32_t(4000 * std::sin(6 * t - shift)), int32_t(2400 + 20 * std::sin(90 * t - shift)),
                                  int32_t(150 * std::sin(40 * t)), int32_t(90 * std::sin(150 * t) + 20 * std::sin(700 * t))};
            for (int k = 0; k < 6; ++k) {
                const int code = drive.trace.TraceVariable[k];
                // Each set channel adds its value low byte first, with as many bytes as its
                // variable's Size; slots with code 0 add nothing, so the set size depends on which
                // channels are set.
                for (int b = 0; code != 0 && b < c.Info()[code].Size; ++b) bytes.push_back(uint8_t(v[k] >> (8 * b)));
            }
        }
        // The count cannot exceed 255 because the inner loop stops before a set would pass that
        // size.
        c.SamplesDataDone(Answered, bytes.data(), uint8_t(bytes.size()));
        first += sets;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Pictures go to the first argument's folder, else the current one; mkpath also creates
    // missing parent folders.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(dir);
    // Language 0 gives the Chinese pictures and 1 the English ones, as the file suffix shows.
    for (uint8_t lang : {0, 1}) {
        const QString suffix = lang ? QStringLiteral("en") : QStringLiteral("zh");
        // A new fake drive, prompt, dialog and window for each language, so no view, reference or
        // channel choice carries over.
        test::FakeDriveAccess drive;
        test::RecordingUiPrompt prompt;
        drive.prompt = &prompt;
        drive.language = lang;
        drive.mirror.SetModelName("LQ340");
        drive.trace.SampleResolution = 50000;
        drive.trace.MaxSamples = 1000;
        TraceVariableDialog dialog(drive, nullptr);
        ScopeWindow w(drive, &dialog, nullptr);
        // Channels 3 and 4 get codes 4 and 12, velocity and bus voltage by FakeCapture's own list;
        // channels 1 and 2 keep their defaults.
        drive.trace.TraceVariable[2] = 4;
        drive.trace.TraceVariable[3] = 12;
        // The answer to the sample-count query fixes the capture length before any capture is fed.
        w.Capture().MaxSamplesDone(Answered);
        w.show();
        app.processEvents();
        FakeCapture(drive, w);
        // Two clicks place cursor A then cursor B, so the picture shows both read-outs and their
        // difference.
        w.Picture().PlaceCursorAt(300);
        w.Picture().PlaceCursorAt(520);
        app.processEvents();
        w.grab().save(dir + "/scope-trace-" + suffix + ".png");
        // A tenth of the capture, the value axes zoomed in too.
        const scope::PlotRect area = w.Picture().Plot()->PlotArea;
        // The box spans 30 % to 40 % of the plot width and the middle three quarters of its
        // height; with an 800-pixel-wide area it starts 240 pixels in and is 80 wide.
        w.Picture().ZoomToBox(QRect(area.left + area.width * 3 / 10, area.top + area.height / 8, area.width / 10,
                                    area.height * 3 / 4));
        app.processEvents();
        w.grab().save(dir + "/scope-zoom-" + suffix + ".png");
        // Back to the full view without cursors, so the kept reference and the next pictures start
        // unzoomed.
        w.Picture().ResetView();
        w.Picture().ClearCursors();
        w.Views().KeepReference();
        FakeCapture(drive, w, 0.4);
        w.Picture().PlaceCursorAt(300);
        app.processEvents();
        w.grab().save(dir + "/scope-reference-" + suffix + ".png");
        // A reference of another time base: its times and interval doubled.
        const QString refPath = dir + "/reference-" + suffix + ".csv";
        w.SaveCsv(refPath);
        QFile ref(refPath);
        ref.open(QIODevice::ReadOnly);
        QStringList rows = QString::fromUtf8(ref.readAll()).split(u'\n');
        ref.close();
        for (QString& row : rows) {
            // The interval row starts with '#', so after this replacement the next check skips it
            // and its value is not doubled again.
            if (row.startsWith(QStringLiteral("# Sample interval"))) row = QStringLiteral("# Sample interval (s),0.0001");
            if (row.isEmpty() || row.startsWith(u'#') || row.startsWith(QStringLiteral("Time"))) continue;
            const qsizetype comma = row.indexOf(u',');
            // Only the time before the first comma is doubled, kept to 12 significant digits; the
            // channel values from the comma on are left as they were.
            row = QString::number(row.left(comma).toDouble() * 2, 'g', 12) + row.mid(comma);
        }
        // Truncate drops the old contents so the rewritten text does not leave a tail of the first
        // export.
        ref.open(QIODevice::WriteOnly | QIODevice::Truncate);
        ref.write(rows.join(u'\n').toUtf8());
        ref.close();
        w.Views().LoadReference(refPath, nullptr);
        app.processEvents();
        w.grab().save(dir + "/scope-reference-timebase-" + suffix + ".png");
        // The temporary CSV is removed so the folder holds only pictures.
        QFile::remove(refPath);
        w.Views().ClearReference();
        w.Picture().ClearCursors();
        w.Views().ShowSpectrum(true);
        app.processEvents();
        w.grab().save(dir + "/scope-spectrum-" + suffix + ".png");
        w.Views().ShowDecibel(true);
        app.processEvents();
        w.grab().save(dir + "/scope-spectrum-db-" + suffix + ".png");
        w.Views().ShowDecibel(false);
        // Six channels: six peaks in the corner.
        drive.trace.TraceVariable[4] = 13;
        drive.trace.TraceVariable[5] = 14;
        FakeCapture(drive, w);
        app.processEvents();
        w.grab().save(dir + "/scope-spectrum6-" + suffix + ".png");
        drive.trace.TraceVariable[4] = drive.trace.TraceVariable[5] = 0;
        w.Views().ShowSpectrum(false);
        // A capture that a parameter file's load ended: the status bar says why.
        if (w.Capture().Start() == StartResult::Started && drive.cut) {
            drive.cut(CaptureCut::FileLoad);
            app.processEvents();
            w.grab().save(dir + "/scope-fileload-" + suffix + ".png");
        }
        // Of all tab widgets in the window, the one holding TabSheet4 is the options tab.
        QTabWidget* options = nullptr;
        for (QTabWidget* t : w.findChildren<QTabWidget*>())
            if (t->indexOf(w.findChild<QWidget*>(QStringLiteral("TabSheet4"))) >= 0) options = t;
        options->setCurrentWidget(w.findChild<QWidget*>(QStringLiteral("TabSheet4")));
        app.processEvents();
        w.grab().save(dir + "/scope-gain-" + suffix + ".png");
        options->setCurrentWidget(w.findChild<QWidget*>(QStringLiteral("TabSheet5")));
        // On the limit page Button1 draws the demonstration plot.
        w.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        app.processEvents();
        w.grab().save(dir + "/scope-limit-" + suffix + ".png");

        drive.trace.TraceVariable[1] = 4;
        // Each modal dialog is shown, grabbed and hidden, and 0 is returned as its result, so only
        // the picture of the selection dialog is taken.
        prompt.onModal = [&](QDialog& d) {
            d.show();
            app.processEvents();
            d.grab().save(dir + "/select-" + suffix + ".png");
            d.hide();
            return 0;
        };
        ChooseTraceVariable(dialog, 2);
    }
    std::printf("pictures in %s\n", qPrintable(dir));
    return 0;
}
