/*
 * Builds the oscilloscope window and runs captures through a CaptureSequence made from the drive's
 * capture access. The window holds the picture with its view bar above it and, below, the
 * ScopeGains group beside a tab widget whose first page sets the trace channels and times. The
 * sequence reports back through three callbacks: progress and the end of a capture become status
 * bar text, and a completed capture goes to ScopeViews for drawing. Showing the window (not a
 * restore) sends the trace set-up to the drive, and hiding it aborts a running capture. Both
 * export buttons and the picture's menu go through Export, which asks for a path and writes the
 * CSV or the PNG.
 */
#include "scope/ScopeWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/CaptureExport.h"
#include "core/CaptureAccess.h"
#include "core/DriveAccess.h"
#include "core/TraceVariables.h"
#include "core/UiPrompt.h"
#include "model/ModelFamily.h"
#include "scope/Oscope.h"
#include "scope/ScopeGains.h"
#include "scope/ScopePicture.h"
#include "scope/ScopeTexts.h"
#include "scope/ScopeViews.h"
#include "scope/TraceVariableChoice.h"

namespace ordalis {

using namespace scopetext;

namespace {
// Labels for the trace times, in the same order as TraceTimesUs, because the combo box's index
// picks from both.
const char* const kTraceTimeItems[8] = {"25ms", "50ms", "125ms", "250ms", "500ms", "1.25s", "2.5s", "5s"};
// Both texts of the picture stay Chinese in either language.
const char* const kTimeTitle = "时间(秒)";
const char* const kPlotTitle = "示波器";

// Milliseconds as seconds with two decimals, e.g. 1234 gives 1.23.
QString Seconds(double ms) { return QString::number(ms / 1000.0, 'f', 2); }

template <typename T>
T* Named(T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
}  // namespace

// capture_ is made in the initialiser list because ScopeViews, built in the body, is handed its
// variable table.
ScopeWindow::ScopeWindow(DriveAccess& drive, QDialog* selectionDialog, QWidget* parent)
    : QWidget(parent, Qt::Window), drive_(drive), selectionDialog_(selectionDialog),
      capture_(std::make_unique<CaptureSequence>(drive.Capture())) {
    setObjectName(QStringLiteral("TForm5"));
    resize(784, 558);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);
    root->setSpacing(4);

    auto* panel1 = Named(new QWidget(this), "Panel1");
    auto* panel1Layout = new QVBoxLayout(panel1);
    panel1Layout->setContentsMargins(0, 0, 0, 0);
    image_ = Named(new QWidget(panel1), "Image321");
    image_->setMinimumSize(200, 120);
    picture_ = new ScopePicture(image_);
    // The views bar draws into the same ScopePicture the window exports from.
    views_ = new ScopeViews(drive_, capture_->Info(), *picture_, panel1);
    panel1Layout->setSpacing(2);
    panel1Layout->addWidget(views_);
    panel1Layout->addWidget(image_, 1);
    root->addWidget(panel1, 1);

    auto* panel2 = Named(new QWidget(this), "Panel2");
    panel2->setFixedHeight(194);
    auto* panel2Layout = new QHBoxLayout(panel2);
    panel2Layout->setContentsMargins(0, 0, 0, 0);
    auto* groupBox1 = Named(new QGroupBox(panel2), "GroupBox1");
    groupBox1->setFixedWidth(208);
    groupBox2_ = Named(new QGroupBox(panel2), "GroupBox2");
    auto* g2Layout = new QVBoxLayout(groupBox2_);
    g2Layout->setContentsMargins(4, 4, 4, 4);
    options_ = new QTabWidget(groupBox2_);
    g2Layout->addWidget(options_);
    // The trace page is added first, before ScopeGains is handed the same tab widget.
    tracePage_ = BuildTracePage(options_);
    gains_ = new ScopeGains(drive_, groupBox1, options_);
    panel2Layout->addWidget(groupBox1);
    panel2Layout->addWidget(groupBox2_, 1);
    root->addWidget(panel2);

    status_ = Named(new QStatusBar(this), "StatusBar1");
    status_->setSizeGripEnabled(true);
    root->addWidget(status_);

    // Polls the capture's progress five times a second; it is started only when Start succeeds and
    // stopped when the capture ends.
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(200);
    connect(progressTimer_, &QTimer::timeout, this, [this] { ShowProgress(); });

    // A progress report updates the status at once, between timer ticks.
    capture_->OnProgress = [this] { ShowProgress(); };
    capture_->OnPicture = [this](const CaptureResult& r) { BuildPicture(r); };
    capture_->OnEnded = [this](CaptureEnd why) { CaptureEnded(why); };
    // The gain and limit edits follow every completed read-back.
    connect(&drive_, &DriveAccess::DriveReady, this, &ScopeWindow::FillScopeGains);
    gains_->OnDemoPlot = [this] { DemoPlot(); };
    // which must be 0, 1 or 2, in the order Save CSV, Save PNG, Clear cursors.
    picture_->MenuText = [this](int which) {
        const TextPair* texts[3] = {&kSaveCsv, &kSavePng, &kClearCursors};
        return texts[which]->Text(drive_.Language());
    };
    // The picture's menu saves through Export, as the buttons do.
    picture_->OnSaveCsv = [this] { Export(true); };
    views_->OnStatus = [this](const QString& text) { SetStatus(text); };
    // Runs the open dialog modally through the drive's prompt; cancel or no selection gives an
    // empty path.
    views_->AskOpenPath = [this](const QString& filter) {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(filter);
        return drive_.Prompt().ExecModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };
    picture_->OnSavePng = [this] { Export(false); };
    // The save dialog proposes "capture-", the current date and time as yyyyMMdd-HHmmss, a dot and
    // the suffix; it returns empty on cancel.
    AskSavePath = [this](const QString& filter, const QString& suffix) {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(filter);
        dialog.setDefaultSuffix(suffix);
        dialog.selectFile(QStringLiteral("capture-%1.%2")
                              .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")), suffix));
        return drive_.Prompt().ExecModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };
    // The window starts hidden; its first non-spontaneous show sends the set-up.
    hide();
}

ScopeWindow::~ScopeWindow() = default;

// Six rows, each a coloured label, a read-only name and a choose button. The button of row k
// (0..5) calls ChannelButtonClick with k + 1, and the object names start at Label7, Edit3 and
// Button4 for row 0.
QWidget* ScopeWindow::BuildTracePage(QTabWidget* tabs) {
    auto* page = Named(new QWidget(tabs), "TabSheet3");
    tabs->addTab(page, QString());
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(6, 4, 6, 4);
    auto* channels = new QGridLayout();
    channels->setVerticalSpacing(1);
    channels->setHorizontalSpacing(4);
    for (int k = 0; k < 6; ++k) {
        auto* label = new QLabel(page);
        label->setObjectName(QStringLiteral("Label%1").arg(7 + k));
        label->setAutoFillBackground(true);
        QPalette pal = label->palette();
        pal.setColor(QPalette::Window, Qt::black);  // window-frame and info-text colour
        // Label text in the channel's curve colour on black, so each row matches its curve.
        pal.setColor(QPalette::WindowText, QColor::fromRgb(ScopeViews::kChannelRgb[static_cast<size_t>(k)]));
        label->setPalette(pal);
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QStringLiteral("Edit%1").arg(3 + k));
        // Names change only through the button, which also sends them to the drive.
        edit->setReadOnly(true);
        edit->setMinimumWidth(150);
        auto* button = new QPushButton(QStringLiteral("......"), page);
        button->setObjectName(QStringLiteral("Button%1").arg(4 + k));
        button->setFixedWidth(34);
        connect(button, &QPushButton::clicked, this, [this, k] { ChannelButtonClick(k + 1); });
        channels->addWidget(label, k, 0);
        channels->addWidget(edit, k, 1);
        channels->addWidget(button, k, 2);
        channelLabels_[static_cast<size_t>(k)] = label;
        channelEdits_[static_cast<size_t>(k)] = edit;
    }
    layout->addLayout(channels, 1);

    auto* right = new QVBoxLayout();
    right->setSpacing(3);
    groupBox3_ = Named(new QGroupBox(page), "GroupBox3");
    auto* g3 = new QGridLayout(groupBox3_);
    g3->setContentsMargins(6, 2, 6, 2);
    g3->setVerticalSpacing(2);
    checkBox1_ = Named(new QCheckBox(groupBox3_), "CheckBox1");
    checkBox2_ = Named(new QCheckBox(groupBox3_), "CheckBox2");
    label13_ = Named(new QLabel(groupBox3_), "Label13");
    comboBox3_ = Named(new QComboBox(groupBox3_), "ComboBox3");
    // Items in kTraceTimeItems order; index 0, 25ms, is chosen at first.
    for (const char* item : kTraceTimeItems) comboBox3_->addItem(QString::fromLatin1(item));
    comboBox3_->setCurrentIndex(0);
    label14_ = Named(new QLabel(groupBox3_), "Label14");
    button12_ = Named(new QPushButton(groupBox3_), "Button12");
    g3->addWidget(checkBox1_, 0, 0);
    g3->addWidget(checkBox2_, 0, 1);
    g3->addWidget(label13_, 1, 0);
    g3->addWidget(comboBox3_, 1, 1);
    g3->addWidget(label14_, 2, 0);
    g3->addWidget(button12_, 2, 1);
    right->addWidget(groupBox3_);
    auto* buttons = new QGridLayout();
    buttons->setSpacing(3);
    button10_ = Named(new QPushButton(page), "Button10");
    button11_ = Named(new QPushButton(page), "Button11");
    saveCsv_ = Named(new QPushButton(page), "SaveCsv");
    savePng_ = Named(new QPushButton(page), "SavePng");
    buttons->addWidget(button10_, 0, 0);
    buttons->addWidget(button11_, 0, 1);
    buttons->addWidget(saveCsv_, 1, 0);
    buttons->addWidget(savePng_, 1, 1);
    right->addLayout(buttons);
    right->addStretch(1);
    layout->addLayout(right);

    // Handed to the sequence as soon as it is toggled.
    connect(checkBox1_, &QCheckBox::toggled, this, [this](bool on) { capture_->SetSingle(on); });
    // activated fires only on a user's choice, not on setCurrentIndex, so building the page sends
    // nothing.
    connect(comboBox3_, &QComboBox::activated, this, [this](int i) { ComboBox3Change(i); });
    connect(button10_, &QPushButton::clicked, this, [this] { Button10Click(); });
    // After Stop the status is refreshed at once; an Idle phase leaves it as it is.
    connect(button11_, &QPushButton::clicked, this, [this] {
        capture_->Stop();
        ShowProgress();
    });
    connect(saveCsv_, &QPushButton::clicked, this, [this] { Export(true); });
    connect(savePng_, &QPushButton::clicked, this, [this] { Export(false); });
    return page;
}

void ScopeWindow::showEvent(QShowEvent* event) {
    // A restore from minimised comes from the window system: the set-up would end a capture.
    if (!event->spontaneous()) FormShow();
    QWidget::showEvent(event);
}

// Closed (not minimised): a running capture ends, and nothing more of it goes out.
void ScopeWindow::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) capture_->Abort();
    QWidget::hideEvent(event);
}

// Refreshes the texts and the channel names from the drive's trace block, selects the trace time
// of the combo box (index 0 if none is current) and sends the set-up. Of the reasons a set-up is
// not sent, only a parameter file being written is reported.
void ScopeWindow::FormShow() {
    ApplyTexts();
    const TraceBlock& t = drive_.Capture().Trace();
    for (int k = 0; k < 6; ++k)
        channelEdits_[static_cast<size_t>(k)]->setText(VariableName(t.TraceVariable[k], drive_.Language()));
    capture_->SelectTraceTime(TraceTimesUs[static_cast<size_t>(std::max(0, comboBox3_->currentIndex()))]);
    if (!capture_->SendSetup() && capture_->WhyNotSent() == NotTaken::WritingBack)
        SetStatus(kWritingBack.Text(drive_.Language()));
}

void ScopeWindow::ApplyTexts() {
    const uint8_t lang = drive_.Language();
    setWindowTitle(kCaption.Text(lang));
    groupBox2_->setTitle(kGroupBox2.Text(lang));
    options_->setTabText(options_->indexOf(tracePage_), kTabSheet3.Text(lang));
    for (int k = 0; k < 6; ++k) channelLabels_[static_cast<size_t>(k)]->setText(kChannel.Text(lang).arg(k + 1));
    groupBox3_->setTitle(kGroupBox3.Text(lang));
    checkBox1_->setText(kCheckBox1.Text(lang));
    checkBox2_->setText(kCheckBox2.Text(lang));
    label13_->setText(kLabel13.Text(lang));
    label14_->setText(kLabel14.Text(lang));
    button10_->setText(kButton10.Text(lang));
    button11_->setText(kButton11.Text(lang));
    button12_->setText(kButton12.Text(lang));
    saveCsv_->setText(kSaveCsv.Text(lang));
    savePng_->setText(kSavePng.Text(lang));
    gains_->ApplyTexts(lang);
    views_->ApplyTexts(lang);
}

// The gains first, then the velocity factors, chosen by the model just read back.
void ScopeWindow::FillScopeGains() {
    gains_->FillScopeGains();
    // The factors are those of the drive read back now, not of one before it in this run.
    if (IsHv120(drive_.Mirror().ModelName()))
        capture_->UpdateVelocityFactors();
    else
        capture_->ResetVelocityFactors();
}

// channel is 1-based. Without a selection dialog, or when nothing is chosen, the code already in
// the trace block is sent again.
void ScopeWindow::ChannelButtonClick(int channel) {
    if (selectionDialog_) {
        const TraceChoice choice = ChooseTraceVariable(*selectionDialog_, channel);
        if (choice.Selected) {
            channelEdits_[static_cast<size_t>(channel - 1)]->setText(choice.Name);
            // The trace block is updated before the send below reads it back.
            drive_.Capture().Trace().TraceVariable[channel - 1] = choice.Code;
        }
    }
    // Selection or not, the drive gets the channel's code and the sampling is redone.
    capture_->SendChannel(channel - 1, drive_.Capture().Trace().TraceVariable[channel - 1]);
}

void ScopeWindow::ComboBox3Change(int index) {
    // An index outside TraceTimesUs, such as -1, is ignored.
    if (index < 0 || index >= static_cast<int>(TraceTimesUs.size())) return;
    capture_->SendTraceTime(TraceTimesUs[static_cast<size_t>(index)]);
}

void ScopeWindow::Button10Click() {
    const uint8_t lang = drive_.Language();
    // No channel gets a prompt box and the other refusals only a status line; only a start turns
    // the progress timer on.
    switch (capture_->Start()) {
        case StartResult::NoChannel: drive_.Prompt().ShowText(kNoChannel.Text(lang)); break;
        case StartResult::NoSampling: SetStatus(kNoSampling.Text(lang)); break;
        case StartResult::NotSent:
            SetStatus(capture_->WhyNotSent() == NotTaken::WritingBack ? kWritingBack.Text(lang) : kNotSent.Text(lang));
            break;
        case StartResult::Started: progressTimer_->start(); break;
    }
}

void ScopeWindow::BuildPicture(const CaptureResult& r) {
    const uint8_t lang = drive_.Language();
    // The capture's own time and drive: the export and the status bar tell these, not
    // the time of the export or the drive connected then.
    const CaptureOrigin origin{QDateTime::currentDateTime(), QString::fromStdString(drive_.Mirror().ModelName()),
                               drive_.Address(), lang};
    views_->ShowCapture(r, origin);
    // E.g. an 840 ms transfer reads 0.84 s after the sample count.
    SetStatus(kDrawn.Text(lang)
                  .arg(origin.When.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                       kDriveAt.Text(lang).arg(origin.Model).arg(origin.Address))
                  .arg(r.SampleCount)
                  .arg(Seconds(r.TransferMs)));
}

// A fixed demonstration of 100 samples at 0.25 ms steps, from 0 to 0.02475 s. The current is -800
// with one sample at 800, the voltage is zero and hidden, and the frequency is flat except for one
// sample at index 20.
void ScopeWindow::DemoPlot() {
    auto plot = std::make_unique<scope::Oscope>();
    QVector<double> x(100), current(100, -800.0), voltage(100, 0.0), frequency(100, -152501.0);
    for (int i = 0; i < 100; ++i) x[i] = i * 0.025 / 100;
    current[28] = 800.0;
    frequency[20] = -144501.0;
    plot->Traces[0] = {true, QStringLiteral("电流"), QStringLiteral("单位 A"), ScopeViews::ChannelColour(0), nullptr,
                       current};
    plot->Traces[1] = {false, QStringLiteral("电压"), QStringLiteral("单位 V"), 0xFF00FF00u, nullptr, voltage};
    plot->Traces[2] = {true, QStringLiteral("频率"), QStringLiteral("单位 HZ"), 0xFFFF00FFu, nullptr, frequency};
    plot->X.Values = x;
    plot->X.Name = QString::fromUtf8(kTimeTitle);
    plot->Title = QString::fromUtf8(kPlotTitle);
    plot->Grid = true;
    plot->Markers = false;
    plot->AntiAlias = true;
    plot->Lines = true;
    // The CSV holds what is drawn: the demonstration is not a capture.
    views_->ForgetCapture();
    // Shown whole, not at the previous zoom.
    picture_->Show(std::move(plot), false);
    picture_->SetReadOutAxis(QStringLiteral("t"), QStringLiteral("s"));
}

void ScopeWindow::CaptureEnded(CaptureEnd why) {
    // The timer stops first, so a late progress tick cannot overwrite the end message.
    progressTimer_->stop();
    const uint8_t lang = drive_.Language();
    switch (why) {
        case CaptureEnd::Single: break;  // the picture's line stays
        // Appended to the last progress line, e.g. "Transferring samples 40 of 100 (0.80 s) —
        // Stopped".
        case CaptureEnd::Stopped: SetStatus(StatusText() + QStringLiteral(" — ") + kStopped.Text(lang)); break;
        case CaptureEnd::BadAnswer:
            SetStatus(kBadAnswer.Text(lang).arg(capture_->LastAnswerLength()).arg(capture_->SetSize()));
            break;
        case CaptureEnd::NoAnswer: SetStatus(kNoAnswer.Text(lang)); break;
        case CaptureEnd::Replaced: SetStatus(kReplaced.Text(lang)); break;
        case CaptureEnd::Refused:
            SetStatus(capture_->RefusedRepeatedly() ? kRefusedRepeatedly.Text(lang)
                                                          : kRefused.Text(lang).arg(capture_->RefusedStatus()));
            break;
        case CaptureEnd::OutOfStep: SetStatus(kOutOfStep.Text(lang)); break;
        case CaptureEnd::FileLoad: SetStatus(kFileLoad.Text(lang)); break;
        case CaptureEnd::Dropped: SetStatus(kDropped.Text(lang)); break;
        case CaptureEnd::Closed: break;
    }
}

// Idle returns at once, so a message set at the end of a capture stays.
void ScopeWindow::ShowProgress() {
    const uint8_t lang = drive_.Language();
    const QString elapsed = Seconds(capture_->ElapsedMs());
    switch (capture_->Phase()) {
        case CapturePhase::Idle: return;
        case CapturePhase::Recording: SetStatus(kWaiting.Text(lang).arg(elapsed)); break;
        case CapturePhase::Transferring:
            SetStatus(kTransferring.Text(lang)
                          .arg(capture_->SamplesReceived())
                          .arg(capture_->TransferCount())
                          .arg(elapsed));
            break;
    }
}

void ScopeWindow::SetStatus(const QString& text) { status_->showMessage(text); }

// The message shown now, read when a stop is reported.
QString ScopeWindow::StatusText() const { return status_->currentMessage(); }

bool ScopeWindow::SaveCsv(const QString& path, FileWriteError* error) { return views_->SaveCsv(path, error); }

// False without a plot, before anything is written.
bool ScopeWindow::SavePng(const QString& path, FileWriteError* error) { return picture_->HasPlot() && picture_->SavePng(path, error); }

// csv picks the CSV, which needs a capture, or the PNG, which needs only a plot (the demonstration
// too); the check comes before any dialog.
void ScopeWindow::Export(bool csv) {
    const uint8_t lang = drive_.Language();
    if (csv ? !views_->HasCapture() : !picture_->HasPlot()) {
        SetStatus(kNothingToSave.Text(lang));
        return;
    }
    const QString path = AskSavePath ? AskSavePath((csv ? kCsvFilter : kPngFilter).Text(lang),
                                                   csv ? QStringLiteral("csv") : QStringLiteral("png"))
                                     : QString();
    // An empty path, as on cancel, ends silently.
    if (path.isEmpty()) return;
    FileWriteError error;
    const bool ok = csv ? SaveCsv(path, &error) : SavePng(path, &error);
    // Success and failure both end on the status bar, a failure with the file error text in the
    // current language.
    SetStatus(ok ? kSaved.Text(lang).arg(path) : kSaveFailed.Text(lang).arg(path, FileErrorText(lang, error)));
}

// The window comes back hidden; it is first set up when shown.
QWidget* CreateScopeWindow(DriveAccess& drive, QDialog* selectionDialog, QWidget* parent) {
    return new ScopeWindow(drive, selectionDialog, parent);
}

}  // namespace ordalis
