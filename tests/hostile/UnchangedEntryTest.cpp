// A box left as the program filled it is an unchanged entry: no message, nothing sent,
// whatever the drive holds, including values the box's keys cannot type (a sign) or that
// lie outside what the box accepts.
#include "tests/hostile/HostileFixture.h"

namespace ordalis::test {
namespace {

class UnchangedEntries : public HostileTyping {
protected:
    QWidget* parameters = nullptr;
    QWidget* scope = nullptr;
    QLineEdit* cp = nullptr;    // the parameter window's Cp box
    QLineEdit* gain = nullptr;  // the oscilloscope's Cp gain

    // The program against an LQ340 holding Cp 700, every window shown.
    void StartWithCpBoxes() {
        ASSERT_NO_FATAL_FAILURE(Start("LQ340", {"--param", "1:0=700"}));
        ShowAllWindows();
        parameters = win->dialogs().ParameterSetting;
        scope = win->dialogs().Scope;
        cp = parameters->findChild<QLineEdit*>(QStringLiteral("Edit4"));
        gain = scope->findChild<QLineEdit*>(QStringLiteral("Edit13"));
        ASSERT_TRUE(cp && gain);
    }
    // The Cp values written on the wire since the last look.
    QStringList CpWrites() {
        QStringList values;
        for (const auto& [w, line] : NewWrites())
            if (w.id == pid::Cp) values << QString::number(w.value);
        return values;
    }
    // Waits until the poll has read the current-loop parameters n more times.
    void AwaitParameterPolls(int n) {
        int polls = 0;
        const QMetaObject::Connection c =
            QObject::connect(drive.get(), &DriveSession::ParametersPolled, [&] { ++polls; });
        EXPECT_TRUE(RunUntil([&] { return polls >= n; }, std::chrono::seconds(3)));
        QObject::disconnect(c);
    }
    // The Cp box holds its window's focus, untouched, while 1234 is entered in the gain.
    void EnterCpInTheScopeBehindAnUntouchedBox() {
        ASSERT_TRUE(Typist::Activate(parameters));
        cp->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(cp->text(), "700");
        ASSERT_TRUE(Typist::Activate(scope));
        Typist::ShowPage(gain);
        gain->setFocus(Qt::MouseFocusReason);
        gain->selectAll();
        QTest::keyClicks(gain, "1234");
        QTest::keyClick(gain, Qt::Key_Return);
    }
};

struct DriveValue {
    const char* window;
    const char* box;
    uint16_t id;
    int value;
};

// Signed 16-bit fields at negative values, and values outside the windows' ranges, in the
// boxes the program shows (Ci, Ls and Rs are hidden by the feature level).
const DriveValue kValues[] = {
    {"TForm14", "Edit2", pid::IdleDelay, -1},  // shown "-1"
    {"TForm14", "Edit4", pid::Cp, -5},         // shown "-5"
    {"TForm14", "Edit1", pid::MicroStep, 0},
    {"TForm14", "Edit3", pid::IdleCurrent, 65535},
    {"TForm13", "Edit1", pid::Smoothing, 65535},
    {"TForm5", "Edit13", pid::Cp, -5},
    {"TForm5", "Edit11", pid::Vp, -32768},
};

TEST_F(UnchangedEntries, LeaveSilentlyWhateverTheDriveHolds) {
    // Smoothing on, so that its time constant's box is enabled.
    std::vector<std::string> args{"--param", "1:" + std::to_string(pid::PulseOptions) + "=2"};
    for (const DriveValue& v : kValues) {
        args.push_back("--param");
        args.push_back("1:" + std::to_string(v.id) + "=" + std::to_string(v.value));
    }
    ASSERT_NO_FATAL_FAILURE(Start("LQ340", args));
    ShowAllWindows();
    for (const DriveValue& v : kValues) {
        SCOPED_TRACE(std::string(v.window) + "." + v.box);
        QWidget* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(v.window)) window = w;
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Typist::Activate(window));
        auto* box = window->findChild<QLineEdit*>(QLatin1String(v.box));
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(!box->isHidden() && box->isEnabled());
        Typist::ShowPage(box);
        box->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(box->hasFocus());
        const QString shown = box->text();
        QTest::keyClick(box, Qt::Key_Return);
        Settle();
        QTest::keyClick(box, Qt::Key_Tab);
        Settle();
        EXPECT_TRUE(prompt.messages.isEmpty()) << "'" << shown.toStdString() << "': "
                                               << prompt.messages.join('|').toStdString();
        prompt.messages.clear();
        for (const auto& [w, line] : NewWrites()) ADD_FAILURE() << line.toStdString();
    }
}

// Used to write the box's stale text back: the parameter window's Cp box keeps the focus
// of its window, untouched, while Cp is changed in the oscilloscope; leaving the box then
// wrote the old value over the new one. The poll leaves the box with the focus alone; once
// left, it shows the drive's value.
TEST_F(UnchangedEntries, AnUntouchedBoxWithTheFocusShowsTheDriveOnceLeft) {
    ASSERT_NO_FATAL_FAILURE(StartWithCpBoxes());
    ASSERT_NO_FATAL_FAILURE(EnterCpInTheScopeBehindAnUntouchedBox());
    Settle();
    ASSERT_EQ(session->mirror.GetI16(pid::Cp), 1234);

    ASSERT_TRUE(Typist::Activate(parameters));
    AwaitParameterPolls(2);
    EXPECT_EQ(cp->text(), "700");
    parameters->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setFocus(Qt::MouseFocusReason);
    Settle();
    EXPECT_EQ(cp->text(), "1234");
    EXPECT_EQ(session->mirror.GetI16(pid::Cp), 1234);
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join('|').toStdString();
    EXPECT_EQ(CpWrites(), QStringList{"1234"});
}

// Used to write the stale text back or refuse it: the parameter window's Cp box holds its
// window's focus, untouched, when Cp is changed in the oscilloscope, and the user leaves the
// box before the poll has refilled it. Nothing returns to the event loop in between.
TEST_F(UnchangedEntries, AnUntouchedBoxLeftBeforeThePollRefillsItWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartWithCpBoxes());
    ASSERT_NO_FATAL_FAILURE(EnterCpInTheScopeBehindAnUntouchedBox());
    ASSERT_EQ(session->mirror.GetI16(pid::Cp), 1234);
    QApplication::setActiveWindow(parameters);
    parameters->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setFocus(Qt::MouseFocusReason);
    ASSERT_FALSE(cp->hasFocus());
    Settle();
    EXPECT_EQ(session->mirror.GetI16(pid::Cp), 1234);
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join('|').toStdString();
    EXPECT_EQ(CpWrites(), QStringList{"1234"});
}

// Used to write the typed value again: after Enter wrote 1234 the Cp box kept the focus and
// the text; Cp changed to 500 in the oscilloscope, and leaving the box wrote 1234 over it.
// The box keeps its text while it has the focus and shows 500 once left.
TEST_F(UnchangedEntries, AWrittenBoxFollowsTheDriveAfterwards) {
    ASSERT_NO_FATAL_FAILURE(StartWithCpBoxes());
    const auto enter = [&](QWidget* window, QLineEdit* box, const char* text) {
        ASSERT_TRUE(Typist::Activate(window));
        Typist::ShowPage(box);
        box->setFocus(Qt::MouseFocusReason);
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        Settle();
    };
    enter(parameters, cp, "1234");
    enter(scope, gain, "500");
    ASSERT_EQ(session->mirror.GetI16(pid::Cp), 500);

    ASSERT_TRUE(Typist::Activate(parameters));
    AwaitParameterPolls(2);
    EXPECT_EQ(cp->text(), "1234");
    parameters->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setFocus(Qt::MouseFocusReason);
    Settle();
    EXPECT_EQ(cp->text(), "500");
    EXPECT_EQ(session->mirror.GetI16(pid::Cp), 500);
    EXPECT_EQ(CpWrites(), (QStringList{"1234", "500"}));
}

// Used to write the old value back: the oscilloscope's gain edits show the read-back's
// values; with Cp changed in the parameter window since, passing through the untouched Cp
// edit of the oscilloscope wrote the read-back's value over the new one.
TEST_F(UnchangedEntries, AnUntouchedGainDoesNotWriteAnOlderValueBack) {
    ASSERT_NO_FATAL_FAILURE(StartWithCpBoxes());
    ASSERT_EQ(gain->text(), "700");

    ASSERT_TRUE(Typist::Activate(parameters));
    cp->setFocus(Qt::MouseFocusReason);
    cp->selectAll();
    QTest::keyClicks(cp, "1234");
    QTest::keyClick(cp, Qt::Key_Return);
    Settle();
    ASSERT_EQ(session->mirror.GetI16(pid::Cp), 1234);

    ASSERT_TRUE(Typist::Activate(scope));
    Typist::ShowPage(gain);
    gain->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(gain, Qt::Key_Tab);
    Settle();
    EXPECT_EQ(session->mirror.GetI16(pid::Cp), 1234);
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join('|').toStdString();
    EXPECT_EQ(CpWrites(), QStringList{"1234"});
}

}  // namespace
}  // namespace ordalis::test
