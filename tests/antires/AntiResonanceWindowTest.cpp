// The anti-resonance window over the real session and link: speed arithmetic, what a
// showing fills in, the generator switch, the scale, model-dependent enabling and the
// writes waiting their turn on the session's request path.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <map>

#include "dialogs/AntiResonanceSpeed.h"
#include "dialogs/AntiResonanceWindow.h"
#include "tests/antires/DriveWindowFixture.h"

namespace ordalis::test {
namespace {

// The drive value is rpm × 4000 / 60 rounded to nearest and negated for reverse. Example: 100 RPM
// gives 6666.67, which becomes 6667, and 300 RPM in reverse gives -20000.
TEST(AntiResonanceSpeed, ConversionsBothWays) {
    struct Case {
        int rpm;
        bool reverse;
        int32_t drive;
    };
    for (const Case c : {Case{300, false, 20000}, Case{300, true, -20000}, Case{100, false, 6667},
                         Case{600, true, -40000}, Case{60, false, 4000}, Case{0, true, 0}})
        EXPECT_EQ(antires::SpeedToDrive(c.rpm, c.reverse), c.drive) << c.rpm << (c.reverse ? " reverse" : "");

    struct Back {
        int32_t drive;
        int rpm;
        bool reverse;
    };
    // 6667 x 60 / 4000 = 100.005: rounded up to 101, towards zero for a negative value.
    for (const Back b : {Back{6667, 101, false}, Back{-6667, 100, true}, Back{20000, 300, false},
                         Back{-40000, 600, true}, Back{0, 0, false}, Back{1, 1, false}, Back{-1, 0, false}}) {
        // The last cases: 1 gives 0.015 RPM, rounded up to 1, and -1 gives 0 RPM with reverse off.
        const antires::GeneratorSpeed s = antires::SpeedFromDrive(b.drive);
        EXPECT_EQ(s.rpm, b.rpm) << b.drive;
        EXPECT_EQ(s.reverse, b.reverse) << b.drive;
    }
    // RPS is RPM / 60 with at most two decimals and no trailing zeros: 300 gives 5, 100 gives 1.67
    // and 90 gives 1.5.
    EXPECT_EQ(antires::SpeedText(300), QStringLiteral("300 RPM\n = 5 RPS"));
    EXPECT_EQ(antires::SpeedText(100), QStringLiteral("100 RPM\n = 1.67 RPS"));
    EXPECT_EQ(antires::SpeedText(90), QStringLiteral("90 RPM\n = 1.5 RPS"));
}

// Every test starts with an LQ340 whose generator is off and a window created over the fixture's
// drive and owner.
class AntiResonance : public DriveWindowTest {
protected:
    AntiResonanceWindow* win = nullptr;

    AntiResonance() {
        session.mirror.SetModelName("LQ340");
        session.mirror.SetI16(pid::WorkMode, WorkModeGeneratorOff);
        win = static_cast<AntiResonanceWindow*>(CreateAntiResonanceWindow(drive, &owner));
    }
    // Show writes the speed and work mode into the mirror. hide() before show() makes the window
    // get a fresh showing, and that showing fills the controls from the mirror.
    void Show(int32_t speed, bool generatorOn) {
        session.mirror.SetI32(pid::GeneratorSpeed, speed);
        session.mirror.SetI16(pid::WorkMode, generatorOn ? WorkModeGeneratorOn : WorkModeGeneratorOff);
        win->hide();
        win->show();
        QApplication::processEvents();
    }
    // In these tests Slider(1) to Slider(4) write parameters 131 to 134, and Slider(5) writes the
    // generator speed 154.
    QSlider* Slider(int n) const { return Find<QSlider>(win, ("RzTrackBar" + std::to_string(n)).c_str()); }
    QLineEdit* Edit(int n) const { return Find<QLineEdit>(win, ("Edit" + std::to_string(n)).c_str()); }
    QCheckBox* Generator() const { return Find<QCheckBox>(win, "CheckBox1"); }
    QCheckBox* Reverse() const { return Find<QCheckBox>(win, "CheckBox2"); }
    QComboBox* Scale() const { return Find<QComboBox>(win, "ComboBox1"); }
    QString SpeedText() const { return Find<QLabel>(win, "Label7")->text(); }
    // Types a scale into the combo box and presses Enter.
    void TypeScale(const QString& text) {
        // Selecting all and pressing Delete clears the old scale, so the typed text replaces it
        // rather than joining it.
        QLineEdit* line = Scale()->lineEdit();
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Return);
        QApplication::processEvents();
    }
};

// Each write goes out only after the previous one is answered. Checking Reverse rewrites the
// current 300 RPM as -20000, and a later slider move keeps the sign: 100 RPM becomes -6667.
TEST_F(AntiResonance, SpeedSliderWritesTheSignedSpeed) {
    Show(0, true);
    Slider(5)->setValue(300);
    EXPECT_EQ(Sent(), Sends{"D154=20000"});
    EXPECT_EQ(SpeedText(), QStringLiteral("300 RPM\n = 5 RPS"));
    Answer();
    Reverse()->click();
    EXPECT_EQ(Sent(), Sends{"D154=-20000"});
    Answer();
    Slider(5)->setValue(100);
    EXPECT_EQ(Sent(), Sends{"D154=-6667"});
    Answer();
    EXPECT_EQ(scripted.params[pid::GeneratorSpeed], -6667);
}

TEST_F(AntiResonance, ShowingReadsTheSpeedBackAndPicksTheScale) {
    struct Case {
        int32_t stored;
        int slider;
        bool reverse;
        int scale;
        const char* text;
    };
    // The scale is the smallest of 300, 600, 1200, 3000 and 3500 that holds the speed. Example:
    // 46667 is 700.005 RPM, shown as 701, which picks 1200 with ticks every 120. 300000 is 4500
    // RPM: the slider stops at 3500 but the text keeps 4500. Showing never writes.
    const Case cases[] = {
        {6667, 101, false, 300, "101 RPM"},   {-6667, 100, true, 300, "100 RPM"},
        {40000, 600, false, 600, "600 RPM"},  {46667, 701, false, 1200, "701 RPM"},
        {-200000, 3000, true, 3000, "3000 RPM"},
        // Above the largest scale: the slider at its end, the text with the true speed.
        {300000, 3500, false, 3500, "4500 RPM"},
    };
    for (const Case& c : cases) {
        Show(c.stored, true);
        EXPECT_EQ(Slider(5)->value(), c.slider) << c.stored;
        EXPECT_EQ(Slider(5)->maximum(), c.scale) << c.stored;
        EXPECT_EQ(Slider(5)->tickInterval(), c.scale / 10) << c.stored;
        EXPECT_EQ(Scale()->currentText(), QString::number(c.scale)) << c.stored;
        EXPECT_EQ(Reverse()->isChecked(), c.reverse) << c.stored;
        EXPECT_TRUE(SpeedText().startsWith(QString::fromLatin1(c.text))) << SpeedText().toStdString();
    }
    EXPECT_EQ(Sent(), Sends{});
}

// The completion of an unrelated write must leave the mirror's 300000 alone and not replace it
// with the clipped slider's 3500 RPM.
TEST_F(AntiResonance, SpeedAboveTheScalesIsNotRewrittenByALaterCompletion) {
    session.mirror.SetU16(pid::Res1Amplitude, 5);
    Show(300000, true);
    Slider(1)->setValue(6);
    Answer();
    EXPECT_EQ(Sent(), Sends{"D131=6"});
    EXPECT_FALSE(scripted.Waiting());
    EXPECT_EQ(session.mirror.GetI32(pid::GeneratorSpeed), 300000);
}

// Switching on sends the stored speed, then work mode 14, as one list answered by AnswerAll.
// Switching off sends speed 0, then 23. The speed controls follow the switch.
TEST_F(AntiResonance, GeneratorSwitchSendsSpeedAndWorkModeInOneList) {
    Show(-40000, false);
    EXPECT_FALSE(Slider(5)->isEnabled());
    EXPECT_FALSE(drive.GeneratorRunning());
    Generator()->click();
    AnswerAll();
    EXPECT_EQ(Sent(), (Sends{"D154=-40000", "D160=14"}));
    EXPECT_TRUE(Slider(5)->isEnabled());
    EXPECT_TRUE(Reverse()->isEnabled());
    EXPECT_TRUE(drive.GeneratorRunning());

    Generator()->click();
    AnswerAll();
    EXPECT_EQ(Sent(), (Sends{"D154=0", "D160=23"}));
    EXPECT_FALSE(Slider(5)->isEnabled());
    EXPECT_FALSE(Scale()->isEnabled());
    EXPECT_FALSE(drive.GeneratorRunning());
    EXPECT_EQ(scripted.params[pid::WorkMode], WorkModeGeneratorOff);
}

// The click comes while D131 is still unanswered, so the switch's list goes out only after that
// answer.
TEST_F(AntiResonance, GeneratorSwitchWaitsItsTurnBehindASliderWrite) {
    Show(20000, true);
    Slider(1)->setValue(100);
    EXPECT_EQ(Sent(), Sends{"D131=100"});
    Generator()->click();  // the Lev2Queue is busy: the switch goes out after the answer
    EXPECT_FALSE(drive.GeneratorRunning());
    Answer();
    AnswerAll();
    EXPECT_EQ(Sent(), (Sends{"D154=0", "D160=23"}));
    EXPECT_FALSE(drive.GeneratorRunning());
}

// A scale below the speed clamps the slider to 300 and writes that speed, 20000. Raising the scale
// to 1200 keeps the slider at 300 and writes nothing.
TEST_F(AntiResonance, ChoosingALowerScaleMovesTheSliderAndWritesTheLowerSpeed) {
    Show(40000, true);
    ASSERT_EQ(Slider(5)->value(), 600);
    TypeScale(QStringLiteral("300"));
    EXPECT_EQ(Slider(5)->maximum(), 300);
    EXPECT_EQ(Slider(5)->value(), 300);
    EXPECT_EQ(Sent(), Sends{"D154=20000"});
    Answer();
    TypeScale(QStringLiteral("1200"));
    EXPECT_EQ(Slider(5)->maximum(), 1200);
    EXPECT_EQ(Slider(5)->tickInterval(), 120);
    EXPECT_EQ(Sent(), Sends{});
}

// Each bad text gives exactly one message that quotes it. The slider range, position and the combo
// text all return to 600.
TEST_F(AntiResonance, ScaleThatIsNotAPositiveNumberIsRefusedWithOurMessage) {
    Show(40000, true);
    for (const char* text : {"abc", "-5", "0", "1.5"}) {
        prompt.messages.clear();
        TypeScale(QString::fromLatin1(text));
        ASSERT_EQ(prompt.messages.size(), 1) << text;
        EXPECT_TRUE(prompt.messages[0].contains(QString::fromLatin1(text))) << prompt.messages[0].toStdString();
        EXPECT_EQ(Slider(5)->maximum(), 600) << text;
        EXPECT_EQ(Slider(5)->value(), 600) << text;
        EXPECT_EQ(Scale()->currentText(), QStringLiteral("600")) << text;
    }
    EXPECT_EQ(Sent(), Sends{});
}

// Only the LQ models enable both resonance groups and the help button. The generator switch is
// enabled on every model.
TEST_F(AntiResonance, ResonanceBoxesAndHelpOnlyForModelsWithCompensation) {
    struct Case {
        const char* model;
        bool enabled;
    };
    for (const Case c : {Case{"LQ220", true}, Case{"LQ340", true}, Case{"LQ560", true}, Case{"TR340", false},
                         Case{"TR560", false}, Case{"TR900", false}, Case{"HV120", false}}) {
        session.mirror.SetModelName(c.model);
        Show(0, false);
        EXPECT_EQ(Find<QGroupBox>(win, "GroupBox1")->isEnabled(), c.enabled) << c.model;
        EXPECT_EQ(Find<QGroupBox>(win, "GroupBox2")->isEnabled(), c.enabled) << c.model;
        EXPECT_EQ(Find<QPushButton>(win, "Button2")->isEnabled(), c.enabled) << c.model;
        EXPECT_TRUE(Generator()->isEnabled()) << c.model;
    }
}

// Used to: moves during a write were shown and never sent; the drive kept a value the
// slider no longer showed. Each parameter waits once, in the order first asked for.
TEST_F(AntiResonance, FastSliderMovementSendsOneWritePerCompletionAndEndsAtTheFinalPosition) {
    // Ten moves during one write leave the edit at 10000 but send only the first. When it is
    // answered, only the latest value goes out. A second slider moved while that write waits goes
    // out before slider 1's newer value, and the drive ends at 12000 and 300.
    Show(0, false);
    for (int v = 1000; v <= 10000; v += 1000) Slider(1)->setValue(v);
    EXPECT_EQ(Edit(1)->text(), QStringLiteral("10000"));
    EXPECT_EQ(Sent(), Sends{"D131=1000"});
    Answer();
    EXPECT_EQ(Sent(), Sends{"D131=10000"});
    Slider(2)->setValue(300);  // another slider while that one is on its way
    Slider(1)->setValue(12000);
    EXPECT_EQ(Edit(2)->text(), QStringLiteral("300"));
    Answer();
    EXPECT_EQ(Sent(), Sends{"D132=300"});
    Answer();
    EXPECT_EQ(Sent(), Sends{"D131=12000"});
    Answer();
    EXPECT_EQ(Sent(), Sends{});
    EXPECT_EQ(scripted.params[pid::Res1Amplitude], 12000);
    EXPECT_EQ(scripted.params[pid::Res1Phase], 300);
}

// Used to keep showing the values from before a file load until the window was shown again.
TEST_F(AntiResonance, ALoadedFileMovesTheSliders) {
    // Each value is its id × 10, so 131 shows 1310. MirrorLoaded alone refreshes the controls,
    // with no new showing and no write.
    Show(0, false);
    for (uint16_t id : {pid::Res1Amplitude, pid::Res1Phase, pid::Res2Amplitude, pid::Res2Phase})
        session.mirror.SetU16(id, uint16_t(id * 10));
    emit drive.MirrorLoaded();
    EXPECT_EQ(Edit(1)->text(), QStringLiteral("1310"));
    EXPECT_EQ(Edit(2)->text(), QStringLiteral("1320"));
    EXPECT_EQ(Slider(3)->value(), 1330);
    EXPECT_EQ(Edit(4)->text(), QStringLiteral("1340"));
    EXPECT_EQ(Sent(), Sends{});
}

TEST_F(AntiResonance, KeysMoveTheSlidersByTheirTicks) {
    Show(0, true);
    Slider(4)->setFocus();
    // PageUp moves slider 4 from 0 by its page step, 1024, and writes that value at once.
    QTest::keyClick(Slider(4), Qt::Key_PageUp);
    EXPECT_EQ(Edit(4)->text(), QStringLiteral("1024"));
    EXPECT_EQ(Sent(), Sends{"D134=1024"});
    Answer();
    Slider(5)->setFocus();
    QTest::keyClick(Slider(5), Qt::Key_PageUp);
    EXPECT_EQ(Sent(), Sends{"D154=2000"});  // 30 RPM, a tenth of the scale 300
}

// Used to: a refused write left the write-in-flight flag set and every slider dead,
// without a word.
TEST_F(AntiResonance, RefusedWriteIsReportedAndTheSlidersStayAlive) {
    struct Case {
        uint8_t code;  // 1: error answers until the retries are used up (132)
        const char* shown;
    };
    for (const Case c : {Case{5, "(code 5)"}, Case{1, "(code 1 or a damaged answer)"}}) {
        session.settings.LanguageIndex = 1;
        Show(0, false);
        prompt.messages.clear();
        Slider(3)->setValue(Slider(3)->value() + 100);
        ASSERT_EQ(Sent().size(), 1u);
        // Answers with the code until nothing waits, at most ten times, so code 1 uses up its
        // retries. Exactly one message must follow, in language 1, naming parameter 133 and the
        // code.
        for (int i = 0; i < 10 && scripted.Waiting(); ++i) Answer(c.code);
        ASSERT_EQ(prompt.messages.size(), 1) << int(c.code);
        EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("parameter 133"))) << prompt.messages[0].toStdString();
        EXPECT_TRUE(prompt.messages[0].contains(QString::fromLatin1(c.shown))) << prompt.messages[0].toStdString();
        // Discards what has gone out so far, so the check below counts only the write from the
        // next move.
        Sent();
        Slider(3)->setValue(Slider(3)->value() + 1);
        EXPECT_EQ(Sent().size(), 1u) << int(c.code);
        Answer();
    }
}

// Silence leaves the write unanswered, and the fixture counts one lost link.
TEST_F(AntiResonance, NoAnswerToASliderWriteOpensTheFailureDialog) {
    Show(0, true);
    Slider(5)->setValue(60);
    EXPECT_EQ(Sent(), Sends{"D154=4000"});
    Silence();
    EXPECT_EQ(linkLost, 1);
}

// Used to: a slider write waiting behind a poll record was dropped by the lost link (or a
// reconnect's reset) without its completion, the window waited for it for good, and after
// Retry no slider move reached the drive.
TEST_F(AntiResonance, AfterALostLinkAndAReconnectSliderMovesReachTheDrive) {
    // The slider write waits behind the poll record C137. After the link is lost, a move sends
    // nothing and the slider returns to the drive's 0. After Connect and a new showing, each move
    // goes out as soon as the one before it is answered.
    Show(0, true);
    drive.RdErrorIntvalTimer();
    EXPECT_EQ(Sent(), Sends{"C137"});  // a poll record on the wire
    Slider(1)->setValue(500);          // waits behind it
    EXPECT_EQ(Sent(), Sends{});
    Silence();
    ASSERT_EQ(linkLost, 1);
    Slider(3)->setValue(700);  // no drive: nothing goes out, the slider shows the drive again
    EXPECT_EQ(Slider(3)->value(), 0);
    Sent();
    Connect();
    Show(0, true);
    Slider(1)->setValue(800);
    EXPECT_EQ(Sent(), Sends{"D131=800"});
    Answer();
    Slider(2)->setValue(900);
    EXPECT_EQ(Sent(), Sends{"D132=900"});
}

// The help window belongs to the owner, not to the window. Two clicks keep it visible, and no copy
// appears among the window's children.
TEST_F(AntiResonance, HelpButtonOpensOneHelpWindow) {
    auto* help = new QWidget(&owner, Qt::Window);
    help->setObjectName(QStringLiteral("TForm17"));
    win->SetHelpWindow(help);
    Show(0, false);
    Find<QPushButton>(win, "Button2")->click();
    Find<QPushButton>(win, "Button2")->click();
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(win->findChildren<QWidget*>(QStringLiteral("TForm17")).size(), 0);
}

// The window's texts by language, shown again after each switch: a showing sets them all.
TEST_F(AntiResonance, CaptionsFollowTheLanguageAtTheNextShowing) {
    struct Texts {
        uint8_t language;
        std::map<std::string, const char*> controls;  // objectName -> text; "" for the caption
    };
    const Texts texts[] = {
        {0,
         {{"", "共振抑制"},
          {"Button1", "关闭"},
          {"Button2", "帮助"},
          {"GroupBox1", "第一共振区抑制(电机转速在1转/秒内)"},
          {"Label1", "幅值"},
          {"Label3", "幅值"},
          {"Label2", "相位"},
          {"Label4", "相位"},
          {"GroupBox2", "第二共振区抑制(电机转速在2转/秒内)"},
          {"GroupBox3", "内部转速产生（通过手动调整不同转速，观测共振区）"},
          {"CheckBox1", "使能内部转速"},
          {"CheckBox2", "反向运行"},
          {"Label6", "刻度最大："},
          {"Label5", "速度："},
          {"Label8", "RPM"}}},
        {1,
         {{"", "Anti_Resonance"},
          {"Button1", "close"},
          {"Button2", "Help"},
          {"GroupBox1", "The first resonance region inhibition (motor speed in rev / sec)"},
          {"Label1", "Gain"},
          {"Label3", "Gain"},
          {"Label2", "Phase"},
          {"Label4", "Phase"},
          {"GroupBox2", "Second resonance region inhibition (motor speed in 2 revolutions / sec) "},
          {"GroupBox3", "The internal speed generated (manually adjust speed, observation resonance area)"},
          {"CheckBox1", "Enable speed Generator"},
          {"CheckBox2", "Reverse"},
          {"Label6", "Tick Max:"},
          {"Label5", "Speed"},
          {"Label8", "RPM"}}},
    };
    // Reads the window title for the empty name, the title for group boxes and the text for
    // buttons and labels.
    const auto shown = [this](const std::string& name) -> QString {
        if (name.empty()) return win->windowTitle();
        QWidget* w = Find<QWidget>(win, name.c_str());
        if (auto* box = qobject_cast<QGroupBox*>(w)) return box->title();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
        if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
        return QStringLiteral("(no text)");
    };
    // Going back to language 0 after language 1 checks that a showing sets every text again, not
    // only the ones that changed.
    for (const uint8_t language : {0, 1, 0}) {
        SCOPED_TRACE(int(language));
        session.settings.LanguageIndex = language;
        Show(0, false);
        for (const auto& [name, text] : texts[language].controls)
            EXPECT_EQ(shown(name).toStdString(), text) << name;
    }
}

}  // namespace
}  // namespace ordalis::test
