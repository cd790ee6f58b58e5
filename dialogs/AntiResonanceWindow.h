#pragma once
// Anti-resonance tuning with the drive's speed generator (TForm15): the generator switch,
// speed and direction, and gain and phase of the two resonance regions, each written to
// the drive as the slider moves.
#include <QWidget>
#include <array>
#include <cstdint>

#include "core/DriveAccess.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace ordalis {


// Creates the window (TForm15) hidden, as a top-level window of parent. help: the
// program's help window, shown by the Help button (nullptr: the window makes its own).
QWidget* CreateAntiResonanceWindow(DriveAccess& drive, QWidget* parent, QWidget* help = nullptr);

class AntiResonanceWindow : public QWidget {
    Q_OBJECT
public:
    AntiResonanceWindow(DriveAccess& drive, QWidget* parent);
    ~AntiResonanceWindow() override;

    // Fills the window from the mirror; sends nothing.
    void FormShow();
    void SetHelpWindow(QWidget* help) { help_ = help; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The four gain and phase sliders, in the order of their controls (RzTrackBar1..4).
    static constexpr int kRegionSliders = 4;

    void Translate();
    void SetGeneratorControlsEnabled(bool on);
    void RegionSliderChange(int index, int position);
    void SpeedSliderChange(int position);
    void GeneratorClick(bool checked);
    void ReverseClick();
    void ScaleChosen(const QString& text);
    void SetScale(int maximum);
    void ShowHelp();

    // The generator switch writes speed and work mode in one command; a slider writes its
    // parameter, and the speed slider the generator's speed while it runs. Requests wait
    // their turn; a parameter waits once, with the latest position.
    void SendGenerator();
    void SendSpeed();
    // The control of id shows the mirror's value (the drive's, or what is on its way).
    void Restored(uint16_t id);

    DriveAccess& drive_;
    bool loading_ = false;

    QGroupBox* groupBox1_ = nullptr;
    QGroupBox* groupBox2_ = nullptr;
    QGroupBox* groupBox3_ = nullptr;
    QCheckBox* generatorBox_ = nullptr;  // CheckBox1
    QCheckBox* reverseBox_ = nullptr;    // CheckBox2
    QComboBox* scaleBox_ = nullptr;      // ComboBox1
    QSlider* speedSlider_ = nullptr;     // RzTrackBar5
    QLabel* speedText_ = nullptr;        // Label7
    std::array<QLabel*, 6> labels_{};    // Label1..Label6
    QLabel* rpmLabel_ = nullptr;         // Label8
    std::array<QSlider*, kRegionSliders> regionSliders_{};
    std::array<QLineEdit*, kRegionSliders> regionEdits_{};
    QPushButton* helpButton_ = nullptr;   // Button2
    QPushButton* closeButton_ = nullptr;  // Button1
    QWidget* help_ = nullptr;  // the program's, or made here on first use
};

}  // namespace ordalis
