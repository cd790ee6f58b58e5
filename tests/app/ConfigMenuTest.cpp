// The File menu's configuration items: in both menus, reachable only while the tool bar
// is (a drive read back), and an export whose read the drive refuses saves nothing.
#include "app/ConfigTexts.h"
#include "app/ProgressWindow.h"
#include "core/DriveAccess.h"
#include "tests/app/AppFixture.h"

namespace ordalis::test {
namespace {

class ConfigMenu : public AppFixture {
protected:
    const std::pair<const char*, const char*> items[4] = {{"MF_ExportConfig", "导出配置…"},
                                                          {"MF_CompareConfig", "与文件比较…"},
                                                          {"ExportConfig1", "Export configuration…"},
                                                          {"CompareConfig1", "Compare with file…"}};
    int Enabled() const {
        int n = 0;
        for (const auto& [name, caption] : items) n += Find(name)->isEnabled();
        return n;
    }
    void Connect() {
        ReadBack("LQ340");
        win->progressWindow()->Timer1Timer();
        AnswerAll();
    }
};

TEST_F(ConfigMenu, ItemsInBothMenusFollowTheToolBar) {
    Start();
    port.Open();
    for (const auto& [name, caption] : items) {
        ASSERT_NE(Find(name), nullptr) << name;
        EXPECT_EQ(Find(name)->text(), QString::fromUtf8(caption));
    }
    EXPECT_EQ(Enabled(), 0) << "no drive";
    Connect();
    EXPECT_TRUE(ToolBar()->isEnabled());
    EXPECT_EQ(Enabled(), 4);
    // A new connection: off until its read-back has ended.
    session->link.ResetLink();
    ReadBack("LQ340");
    EXPECT_FALSE(ToolBar()->isEnabled());
    EXPECT_EQ(Enabled(), 0);
}

TEST_F(ConfigMenu, RefusedReadExportsNothing) {
    Start();
    port.Open();
    Connect();
    Find("MF_ExportConfig")->trigger();
    AnswerAll(pid::Smoothing);
    QApplication::processEvents();
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.messages[0].startsWith(ConfigTexts::kReadFailed.Text(0).arg(QString())))
        << prompt.messages[0].toStdString();
    EXPECT_FALSE(prompt.modals.contains(QStringLiteral("ConfigSaveDialog")));
}

}  // namespace
}  // namespace ordalis::test
