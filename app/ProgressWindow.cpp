/*
 * A non-modal dialog with a label and a progress bar follows a DriveSession's read-back.
 * ReadBackStarted sizes the bar to the read-back's total. Each ReadBackProgress sets the label and
 * value, and shows the window on first use. ReadBackDone starts a single-shot timer whose timeout
 * emits Finished. A new connection, an Idle or Lost state, or a failure calls Abandon instead,
 * which stops that timer and closes the window. Follow's lambdas keep settings and prompt by
 * reference, so both must outlive the drive's connections.
 */
#include "app/ProgressWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "core/DriveSession.h"
#include "core/Session.h"
#include "core/UiPrompt.h"

namespace ordalis {

const TextPair ProgressWindow::kReadText{"读RAM参数", "Read RAM Data "};
const TextPair ProgressWindow::kWriteText{"写RAM参数", "Write RAM Data "};

ProgressWindow::ProgressWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TForm7"));
    setWindowTitle(QStringLiteral("progress"));
    setFixedSize(361, 64);
    setModal(false);

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("Label1"));
    label_->setGeometry(8, 8, 153, 16);
    QFont font = label_->font();
    font.setPixelSize(13);
    label_->setFont(font);

    gauge_ = new QProgressBar(this);
    gauge_->setObjectName(QStringLiteral("Gauge1"));
    gauge_->setGeometry(8, 30, 345, 20);
    // This 0..100 range only holds until the first ReadBackStarted replaces the maximum with the
    // read-back's total.
    gauge_->setRange(0, 100);
    gauge_->setValue(0);
    gauge_->setTextVisible(true);
    gauge_->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: #00c000; }"));

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer1"));
    // With a single shot of 700 ms, the completed bar stays on screen that long after
    // ReadBackDone, and Finished is emitted once.
    timer_->setSingleShot(true);
    timer_->setInterval(700);
    connect(timer_, &QTimer::timeout, this, &ProgressWindow::Timer1Timer);
}

void ProgressWindow::Timer1Timer() {
    timer_->stop();
    emit Finished();
}

void ProgressWindow::Abandon() {
    // Stopping the timer first keeps a pending ReadBackDone delay from emitting Finished after the
    // panel was closed.
    timer_->stop();
    close();
}

void ProgressWindow::Follow(DriveSession& drive, const Settings& settings, UiPrompt& prompt) {
    // A new connection: a finished read-back's panel must not come back in its middle.
    connect(&drive, &DriveSession::ConnectStarted, this, &ProgressWindow::Abandon);
    // Any other end of a read-back or write-back (cancelled, the drive stopped answering)
    // closes it too.
    connect(&drive, &DriveSession::StateChanged, this, [this](LinkState state) {
        if (state == LinkState::Idle || state == LinkState::Lost) Abandon();
    });
    connect(&drive, &DriveSession::ReadBackStarted, this, [this](int total) {
        // The gauge counts items rather than percent; for example, a total of 40 with 10 done
        // shows 25%.
        gauge_->setMaximum(total);
        gauge_->setValue(0);
    });
    connect(&drive, &DriveSession::ReadBackProgress, this, [this, &settings](int done, int) {
        label_->setText(kReadText.Text(settings.LanguageIndex));
        gauge_->setValue(done);
        // The window appears on the first progress report, not at ReadBackStarted, so a read-back
        // that never reports progress shows nothing.
        if (!isVisible()) show();
    });
    connect(&drive, &DriveSession::ReadBackDone, this, [this] { timer_->start(); });
    connect(&drive, &DriveSession::ReadBackFailed, this, [this, &prompt](const QString& text) {
        // Panel and tool bar stay off until a read-back completes.
        Abandon();
        prompt.ShowText(text);
    });
}

}  // namespace ordalis
