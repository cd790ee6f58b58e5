// The chain of pages: link type, serial port, address; Back, Cancel and the messages.
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "tests/wizard/WizardFixture.h"
#include "wizard/SerialPortPage.h"
#include "wizard/WizardResult.h"

namespace ordalis::test {
namespace {

// Fixture for the chain of modal pages; each page is played by the script entry named after its
// object name.
class WizardFlowTest : public WizardTest {
protected:
    // The assertion only returns from this helper: the script goes on after a missing button.
    static void Click(QDialog& d, const char* name) {
        auto* b = d.findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    // Empty when the list is missing.
    static QStringList Items(QDialog& d, const char* name) {
        QStringList items;
        auto* l = d.findChild<QListWidget*>(name);
        for (int i = 0; l && i < l->count(); ++i) items << l->item(i)->text();
        return items;
    }
    static void Choose(QDialog& d, const QString& port) {
        auto* l = d.findChild<QListWidget*>("ListBox1");
        // value(0) yields null when the port is not listed, which clears the selection before
        // Button1 is clicked.
        l->setCurrentItem(l->findItems(port, Qt::MatchExactly).value(0));
        Click(d, "Button1");
    }
};

TEST_F(WizardFlowTest, ProbesThePortsAndOffersThoseThatExistEvenWhenBusy) {
    // A port in use still exists and is offered; a missing port and any other error drop it.
    // Probing leaves the port closed under the last name tried.
    port.openResults = {{"COM2", PortOpenError::PortInUse},
                        {"COM3", PortOpenError::NoSuchPort},
                        {"COM4", PortOpenError::Other}};
    EXPECT_EQ(access.ProbePorts(), (QStringList{"COM1", "COM2", "COM5"}));
    EXPECT_EQ(port.CommName(), "COM5");
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(WizardFlowTest, NextThroughAllPagesConnectsAndClosesEveryPage) {
    session.settings.LanguageIndex = 1;
    bus.drives = {{1}};
    QStringList offered;
    int linkTypeResult = -1;
    script["TForm2"] = [&](QDialog& d) {
        Click(d, "Button1");
        // Button1 opens the next pages inside the click, so the result read afterwards reflects
        // them: WizardCloseAll once the address page connects.
        linkTypeResult = d.result();
        return d.result();
    };
    script["TForm4"] = [&](QDialog& d) {
        offered = Items(d, "ListBox1");
        // Choosing COM3 twice still leaves it once in the chosen list.
        Choose(d, "COM3");
        Choose(d, "COM3");
        EXPECT_EQ(Items(d, "ListBox2"), QStringList{"COM3"});
        Click(d, "Button4");
        return d.result();
    };
    script["TForm6"] = [&](QDialog& d) {
        d.findChild<QListWidget*>("ListBox1")->setCurrentRow(1);
        Click(d, "AddAddr1");
        d.findChild<QListWidget*>("ListBox2")->setCurrentRow(0);
        Click(d, "Button5");
        return d.result();
    };
    // A poll started before the wizard must be stopped by it.
    drive.StartPoll();
    EXPECT_TRUE(OpenConnectionWizard(ctx));
    EXPECT_EQ(prompt.modals, (QStringList{"TForm2", "TForm4", "TForm6"}));
    EXPECT_EQ(offered, (QStringList{"COM1", "COM2", "COM3", "COM4", "COM5"}));
    EXPECT_EQ(linkTypeResult, WizardCloseAll);
    EXPECT_FALSE(drive.IsPolling());
    Run(1000);
    // The fixture's IdentifyDone binding records one Answered status; the stored record's first
    // entry is port 3.
    EXPECT_EQ(identified, (std::vector<uint16_t>{Answered}));
    EXPECT_EQ(session.settings.linkRecord.Port(0), 3);
}

TEST_F(WizardFlowTest, BackReturnsOnePageAndCancelClosesThemAll) {
    struct Case {
        const char* button;
        int linkTypeResult;
    } cases[] = {{"Button3", 0}, {"Button5", WizardCloseAll}};  // Back, Cancel
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        int result = -1;
        script["TForm2"] = [&](QDialog& d) {
            Click(d, "Button1");
            result = d.result();
            return 0;
        };
        script["TForm4"] = [&](QDialog& d) {
            Click(d, c.button);
            return d.result();
        };
        OpenConnectionWizard(ctx);
        EXPECT_EQ(result, c.linkTypeResult);
    }
}

TEST_F(WizardFlowTest, UsbStopsThePollOnlyAndAnEmptySelectionIsRefused) {
    script["TForm2"] = [&](QDialog& d) {
        // USB chosen: the wizard returns false after the link type page only, and the poll still
        // stops.
        d.findChild<QRadioButton*>("Usbsel")->setChecked(true);
        Click(d, "Button1");
        return 0;
    };
    drive.StartPoll();
    EXPECT_FALSE(OpenConnectionWizard(ctx));
    EXPECT_EQ(prompt.modals, QStringList{"TForm2"});
    EXPECT_FALSE(drive.IsPolling());

    // A serial port page with no port chosen refuses Next with a message in language index 0 and
    // opens no page.
    SerialPortPage page(ctx, nullptr);
    page.NextClicked();
    EXPECT_EQ(prompt.messages, QStringList{"请选择一个有效的串口!"});
    EXPECT_EQ(prompt.modals, QStringList{"TForm2"});
}

}  // namespace
}  // namespace ordalis::test
