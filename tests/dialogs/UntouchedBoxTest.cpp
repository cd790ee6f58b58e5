// The write boxes of the parameter-setting and pulse-input windows when the mirror changed
// under them (a parameter file loaded): a box nobody typed into writes nothing when it is
// left, and the load refills it; a box typed into keeps the entry.
#include "dialogs/ParameterSettingWindow.h"
#include "dialogs/PulseInputWindow.h"
#include "tests/dialogs/DialogFixture.h"

namespace ordalis::test {
namespace {

class UntouchedBoxTest : public DialogTest {
protected:
    ParameterSettingWindow parameters{drive, nullptr, 0};  // every row shown
    PulseInputWindow pulse{drive, nullptr};

    void SetUp() override {
        FillParameterRows();
        session.mirror.SetU16(pid::PulseOptions, 1u << PulseOptionBit::Smoothing);
        session.mirror.SetU16(pid::Smoothing, 10);
        English();
        Show(pulse);
        Show(parameters);
        drive.RdErrorIntvalTimer();  // the poll fills Ci, Ls and Rs
        Run(30);
        Sent();
    }
};

// Used to write the old value back: after a file load the boxes still showed the values from
// before it, and passing through one with Tab wrote that value over the file's (D135=4,
// D39=500, D98=10).
TEST_F(UntouchedBoxTest, AStaleBoxLeftUntypedWritesNothingAndTheLoadRefillsIt) {
    struct Case {
        QWidget* window;
        QLineEdit* box;
        uint16_t id;
        uint16_t loaded;  // the value the file puts into the mirror
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {&parameters, parameters.Box(0), pid::MicroStep, 16, "4", "16"},
        {&parameters, parameters.Box(1), pid::IdleDelay, 250, "500", "250"},
        {&parameters, parameters.Box(2), pid::IdleCurrent, 65535, "50", "100"},
        {&parameters, parameters.Box(3), pid::Cp, 1500, "1000", "1500"},
        {&parameters, parameters.Box(4), pid::Ci, 300, "200", "300"},
        {&parameters, parameters.Box(5), pid::Ls, 250, "1.8", "2.5"},
        {&parameters, parameters.Box(6), pid::Rs, 120, "0.8", "1.2"},
        {&pulse, pulse.SmoothingBox(), pid::Smoothing, 35, "1", "3.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box->window()->objectName().toStdString() + " " + c.box->objectName().toStdString());
        session.mirror.SetU16(c.id, c.loaded);  // as a file load stores it, box not refilled
        Show(*c.window);
        ASSERT_EQ(c.box->text().toStdString(), c.before);
        c.box->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(c.box, Qt::Key_Return);
        QTest::keyClick(c.box, Qt::Key_Tab);
        Run(20);
        EXPECT_NE(c.window->focusWidget(), c.box);
        EXPECT_EQ(Sent(), Frames{});
        EXPECT_EQ(Messages(), QStringList{});
        EXPECT_EQ(session.mirror.GetU16(c.id), c.loaded);

        drive.MirrorLoaded();
        EXPECT_EQ(c.box->text().toStdString(), c.after);
        EXPECT_EQ(Sent(), Frames{});
    }
}

// Used to stay marked as typed when the accepted entry was written another way than the
// box shows the value ("0100" for 100): the load's refill skipped it, and passing through
// it later wrote 100 over the file's value.
TEST_F(UntouchedBoxTest, AnAcceptedEntryInAnotherFormatFollowsTheLoad) {
    struct Case {
        QWidget* window;
        QLineEdit* box;
        const char* typed;
        Frames written;
        uint16_t id;
        uint16_t loaded;
        const char* after;
    };
    const Case cases[] = {
        {&parameters, parameters.Box(0), "016", {"D135=16"}, pid::MicroStep, 8, "8"},
        {&parameters, parameters.Box(1), "0100", {"D39=100"}, pid::IdleDelay, 250, "250"},
        {&parameters, parameters.Box(2), "045", {"D136=29490"}, pid::IdleCurrent, 65535, "100"},
        {&parameters, parameters.Box(5), "2.50", {"D127=250"}, pid::Ls, 300, "3"},
        {&parameters, parameters.Box(6), "0.80", {}, pid::Rs, 120, "1.2"},  // the drive's value
        {&pulse, pulse.SmoothingBox(), "02.0", {"D98=20"}, pid::Smoothing, 35, "3.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box->window()->objectName().toStdString() + " " + c.box->objectName().toStdString());
        Show(*c.window);
        Type(c.box, c.typed);
        QTest::keyClick(c.box, Qt::Key_Tab);
        Run(20);
        EXPECT_EQ(Sent(), c.written);
        EXPECT_EQ(Messages(), QStringList{});

        session.mirror.SetU16(c.id, c.loaded);
        drive.MirrorLoaded();
        EXPECT_EQ(c.box->text().toStdString(), c.after);
        c.box->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(c.box, Qt::Key_Tab);
        Run(20);
        EXPECT_EQ(Sent(), Frames{});
        EXPECT_EQ(session.mirror.GetU16(c.id), c.loaded);
    }
}

// The entry being typed is the user's: the load's refill leaves it, and leaving the box
// writes it.
TEST_F(UntouchedBoxTest, TheLoadKeepsAnEntryBeingTyped) {
    Type(parameters.Box(0), "8");
    session.mirror.SetU16(pid::MicroStep, 16);
    session.mirror.SetI16(pid::IdleDelay, 250);
    drive.MirrorLoaded();
    EXPECT_EQ(parameters.Box(0)->text(), "8");
    EXPECT_EQ(parameters.Box(1)->text().toStdString(), "250");
    QTest::keyClick(parameters.Box(0), Qt::Key_Tab);
    Run(20);
    EXPECT_EQ(Sent(), Frames{"D135=8"});

    Show(pulse);
    Type(pulse.SmoothingBox(), "2.5");
    session.mirror.SetU16(pid::Smoothing, 35);
    drive.MirrorLoaded();
    EXPECT_EQ(pulse.SmoothingBox()->text(), "2.5");
    QTest::keyClick(pulse.SmoothingBox(), Qt::Key_Tab);
    Run(20);
    EXPECT_EQ(Sent(), Frames{"D98=25"});
}

}  // namespace
}  // namespace ordalis::test
