// Writes pictures of the anti-resonance, motor-data and help windows and of the main
// window's status bar with the generator running, in one language, for looking at them
// under a display: ordalis_antires_shots 0|1 OUTDIR. Not a test.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/MainWindow.h"
#include "dialogs/MotorDataWindow.h"
#include "core/DriveSession.h"
#include "core/Session.h"
#include "tests/support/FakePort.h"
#include "tests/support/FakeTimer.h"
#include "tests/uisupport/RecordingUiPrompt.h"

// Returns 2 without writing anything unless both the language and the output directory are given.
// Any nonzero number picks the -en.png suffix; 0, or text atoi cannot read, picks -zh.png.
int main(int argc, char** argv) {
    using namespace ordalis;
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    const int language = std::atoi(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString suffix = language ? QStringLiteral("-en.png") : QStringLiteral("-zh.png");

    // The settings file lives in a temporary directory deleted when main returns. It is written
    // and closed before MainWindow is built, since its path is handed to the constructor.
    QTemporaryDir dir;
    test::FakeTimerFactory timers;
    test::FakePort port(true);
    test::RecordingUiPrompt prompt;
    Session session(port, timers, prompt, 1);
    DriveSession drive(session, timers, prompt);
    QFile cfg(dir.filePath(QStringLiteral("cfg.ini")));
    cfg.open(QIODevice::WriteOnly);
    cfg.write("[pset0]\nLauguageMode=" + QByteArray::number(language) + "\n");
    cfg.close();
    MainWindow win(session, drive, prompt, cfg.fileName());
    win.show();
    // Fills the mirror with a model, the generator switched on and motor values, so the windows
    // and the status-bar note have something to show.
    session.mirror.SetModelName("LQ340");
    session.mirror.SetI16(pid::WorkMode, WorkModeGeneratorOn);
    session.mirror.SetI32(pid::GeneratorSpeed, -6667);
    session.mirror.SetU16(pid::Res1Amplitude, 13874);
    session.mirror.SetU16(pid::Res1Phase, 40161);
    session.mirror.SetU16(pid::Ls, 250);
    session.mirror.SetU16(pid::Rs, 75);
    session.mirror.SetI32(pid::EncoderLines, 1000);
    // Runs a read-back as the link's callbacks would: identification, then 34 answered steps, the
    // count the app fixture uses for models other than HV120.
    drive.IdentifyDone(Answered);
    for (int i = 0; i < 34; ++i) drive.ReadBackStep(Answered);
    QApplication::processEvents();
    win.ProgressFinished();

    // Windows are found by object name and used without a null check, so these names must match
    // the ones MainWindow gives them.
    auto* antiRes = win.findChild<QWidget*>(QStringLiteral("TForm15"));
    antiRes->show();
    QApplication::processEvents();
    antiRes->grab().save(out + "/antires" + suffix);

    auto* motor = win.findChild<QWidget*>(QStringLiteral("TForm12"));
    motor->show();
    // Ends the window's motor read at once with an empty result, since no drive answers here.
    static_cast<MotorDataWindow*>(motor)->MotorReadDone({});
    QApplication::processEvents();
    motor->grab().save(out + "/motor" + suffix);
    // Index 1 is the window's second tab, saved as motor-feedback.
    motor->findChild<QTabWidget*>()->setCurrentIndex(1);
    QApplication::processEvents();
    motor->grab().save(out + "/motor-feedback" + suffix);

    auto* help = win.findChild<QWidget*>(QStringLiteral("TForm17"));
    help->show();
    QApplication::processEvents();
    help->grab().save(out + "/help" + suffix);

    // Closed so the main-window picture is not covered by it. The generator state in the mirror is
    // unchanged, so the status-bar note stays.
    antiRes->close();
    QApplication::processEvents();
    win.grab().save(out + "/main" + suffix);
    return 0;
}
