// Used to read freed memory: Enter pressed in the connection doctor after a finished run
// starts another, which replaced the old run's port and timers before the state that
// still used them.
#include <QPushButton>

#include "app/DoctorDialog.h"
#include "tests/hostile/HostileFixture.h"

namespace ordalis::test {
namespace {

class DoctorRuns : public HostileTyping {};

TEST_F(DoctorRuns, RunAgainAfterARunEnds) {
    ASSERT_NO_FATAL_FAILURE(Start("LQ340"));
    int runs = 0;
    prompt.onModal = [&](QDialog& d) {
        auto* doctor = qobject_cast<DoctorDialog*>(&d);
        if (!doctor) return QDialog::Rejected;
        for (int i = 0; i < 3; ++i) {
            doctor->findChild<QPushButton*>(QStringLiteral("DoctorRun"))->click();
            EXPECT_TRUE(RunUntil([&] { return !doctor->IsRunning(); })) << i;
            ++runs;
        }
        EXPECT_FALSE(doctor->Report().isEmpty());
        return QDialog::Rejected;
    };
    win->findChild<QAction*>(QStringLiteral("CH_MT_Doctor"))->trigger();
    EXPECT_EQ(runs, 3);
    // The program's own connection is untouched.
    EXPECT_TRUE(drive->IsPolling());
}

}  // namespace
}  // namespace ordalis::test
