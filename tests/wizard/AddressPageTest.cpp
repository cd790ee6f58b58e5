// The address page: the search of a tab, the link record built by OK.
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include "tests/wizard/WizardFixture.h"
#include "core/ConnectionAccess.h"
#include "wizard/AddressPage.h"
#include "wizard/WizardResult.h"

namespace ordalis::test {
namespace {

// Fixture for the address page tests; the helpers find the page's widgets by object name and read
// the text of list rows.
class AddressPageTest : public WizardTest {
protected:
    // Language index 1 is set before the page is built, so the page's labels and messages are the
    // ones these tests compare, such as "Search end!".
    std::unique_ptr<AddressPage> Page(const QStringList& ports) {
        session.settings.LanguageIndex = 1;
        return std::make_unique<AddressPage>(ctx, ports, &main);
    }
    // A missing child is a non-fatal failure that names the widget; the caller still gets null
    // back, so the test goes on to use it.
    template <class W>
    static W* Child(QWidget& page, const char* name) {
        W* w = page.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Every row text of the named list, top to bottom.
    static QStringList Rows(QWidget& page, const char* list) {
        QStringList rows;
        auto* l = Child<QListWidget>(page, list);
        for (int i = 0; i < l->count(); ++i) rows << l->item(i)->text();
        return rows;
    }
    // The 16 rows a finished search shows: "Addr:", the address in two upper-case hex digits,
    // "...", then "--OK" for online1 or online2 and "Offline" for the rest; a = 10 gives
    // "Addr:0A...--OK". Passing the same address twice marks just that one online.
    static QStringList RowsWith(int online1, int online2) {
        QStringList rows;
        for (int a = 0; a < 16; ++a)
            rows << "Addr:" + QStringLiteral("%1").arg(a, 2, 16, QLatin1Char('0')).toUpper() + "..." +
                        (a == online1 || a == online2 ? "--OK" : "Offline");
        return rows;
    }
    // Counts the port events that end in " write A@" and the address in decimal, i.e. the probes
    // sent to that address.
    int ProbesTo(uint8_t address) const {
        int n = 0;
        for (const auto& e : port.events) n += e.ends_with(" write A@" + std::to_string(address));
        return n;
    }
};

// Two chosen ports give two visible tabs and hide the third; the all-addresses list holds 00 to
// 0F, and the rate box starts at 115200.
TEST_F(AddressPageTest, ShowsOneTabPerChosenPortWithSixteenAddresses) {
    auto page = Page({"COM2", "COM5"});
    auto* tabs = Child<QTabWidget>(*page, "PageControl1");
    EXPECT_TRUE(tabs->isTabVisible(0));
    EXPECT_TRUE(tabs->isTabVisible(1));
    EXPECT_FALSE(tabs->isTabVisible(2));
    EXPECT_EQ(tabs->tabText(1), "COM5");
    EXPECT_EQ(tabs->currentIndex(), 0);
    const QStringList rows = Rows(*page, "ListBox3");
    ASSERT_EQ(rows.size(), 16);
    EXPECT_EQ(rows.front(), "Addr:00");
    EXPECT_EQ(rows.back(), "Addr:0F");
    EXPECT_EQ(Child<QComboBox>(*page, "ComboBox2")->currentText(), "115200");
}

TEST_F(AddressPageTest, SearchMarksEachAddressAndEndsWithAMessage) {
    // Drive 10 was left at 115200: found only when the other rates are tried too. Drive 1
    // answers at the port's rate and is probed exactly as without the fallback.
    for (bool otherRates : {true, false}) {
        SCOPED_TRACE(otherRates);
        // Drive 1 at the bus default rate, drive 10 at 115200, as the comment above describes.
        bus.drives = {{1}, {10, 115200}};
        port.ClearEvents();
        prompt.messages.clear();
        auto page = Page({"COM2"});
        Child<QCheckBox>(*page, "OtherRates")->setChecked(otherRates);
        // The click disables the search button and marks address 0 as being probed at once, before
        // any fake time has passed.
        Child<QPushButton>(*page, "SeachButton1")->click();
        EXPECT_FALSE(Child<QPushButton>(*page, "SeachButton1")->isEnabled());
        EXPECT_EQ(Rows(*page, "ListBox1").front(), "Addr:00...");
        // 10000 ms of fake timers is enough for all 16 addresses, other rates included.
        Run(10000);

        // Without the other rates RowsWith(1, 1) expects only drive 1 online.
        EXPECT_EQ(Rows(*page, "ListBox1"), RowsWith(1, otherRates ? 10 : 1));
        EXPECT_EQ(prompt.messages, QStringList{"Search end!"});
        EXPECT_EQ(ProbesTo(1), 1);
        EXPECT_EQ(ProbesTo(0), otherRates ? 2 + 3 : 2);  // one re-send at 9600, one try per other rate
        // After the search the port is closed and back at 9600, and the run queue holds an answer
        // timeout of 100 and a retry limit of 1.
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.BaudRate(), 9600);
        EXPECT_EQ(session.link.Queue(RunQueue).answerTimeout, 100);
        EXPECT_EQ(session.link.Queue(RunQueue).timeoutRetryLimit, 1);
        EXPECT_TRUE(Child<QPushButton>(*page, "SeachButton1")->isEnabled());
    }
}

// While the first tab's search runs, a click on either tab neither writes a frame nor opens the
// port.
TEST_F(AddressPageTest, ASecondSearchCannotStartWhileOneRuns) {
    bus.drives = {{1}};
    auto page = Page({"COM1", "COM2"});
    page->SearchClicked(0);
    // 150 ms leaves the first search in progress.
    Run(150);
    const size_t sent = port.written.size();
    const int opens = port.openCount;
    page->SearchClicked(1);
    page->SearchClicked(0);
    EXPECT_EQ(port.written.size(), sent);
    EXPECT_EQ(port.openCount, opens);
    EXPECT_FALSE(Child<QPushButton>(*page, "Button1")->isEnabled());  // search of the second tab
}

TEST_F(AddressPageTest, ADriveCodeEndsTheSearchSilentlyWithThePortOpen) {
    // The fourth field gives drive 3 a code in its answer, which ends the search at that address.
    bus.drives = {{3, 9600, "LQ340", 5}};
    auto page = Page({"COM1"});
    Child<QCheckBox>(*page, "OtherRates")->setChecked(false);
    page->SearchClicked(0);
    Run(3000);
    const QStringList rows = Rows(*page, "ListBox1");
    // Address 2 was finished, 3 was being probed when the code came, and 4 was never reached.
    EXPECT_EQ(rows[2], "Addr:02...Offline");
    EXPECT_EQ(rows[3], "Addr:03...");
    EXPECT_EQ(rows[4], "Addr:04");
    EXPECT_TRUE(prompt.messages.isEmpty());
    EXPECT_TRUE(port.IsOpen());
    EXPECT_FALSE(page->IsSearching());
    // A new search starts afresh although the port is still open.
    bus.drives.clear();
    page->SearchClicked(0);
    EXPECT_TRUE(page->IsSearching());
}

TEST_F(AddressPageTest, ClosingThePageMidSearchStopsIt) {
    auto page = Page({"COM1"});
    page->SearchClicked(0);
    Run(250);  // address 0 silent at 9600: now on the other rates, without re-send
    // Destroying the page must unbind the search step callback and close the port; the 2000 ms
    // that follow must send nothing more.
    page.reset();
    EXPECT_FALSE(session.callbacks.AddressSearchStep);
    EXPECT_FALSE(port.IsOpen());
    // Closed while the other rates were being tried: the re-send comes back for what follows.
    EXPECT_EQ(session.link.Queue(RunQueue).timeoutRetryLimit, 1);
    EXPECT_EQ(port.BaudRate(), 9600);
    const size_t sent = port.written.size();
    Run(2000);
    EXPECT_EQ(port.written.size(), sent);
}

TEST_F(AddressPageTest, APortThatCannotBeOpenedDoesNotStartASearch) {
    // Opening COM2 fails as in use: the message names the port, and no search starts or writes.
    port.openResults["COM2"] = PortOpenError::PortInUse;
    auto page = Page({"COM2"});
    page->SearchClicked(0);
    EXPECT_EQ(prompt.messages, QStringList{"Serial port COM2 is in use by another program"});
    EXPECT_FALSE(page->IsSearching());
    EXPECT_TRUE(port.written.empty());
}

TEST_F(AddressPageTest, OkBuildsTheRecordFromTabsWithAddressesAndConnectsTheSelectedOne) {
    auto page = Page({"COM1", "COM4"});
    auto* tabs = Child<QTabWidget>(*page, "PageControl1");
    tabs->setCurrentIndex(1);
    Child<QComboBox>(*page, "ComboBox2")->setCurrentText("57600");
    auto* all = Child<QListWidget>(*page, "ListBox3");
    // Rows 10, 1, 10 of the all-addresses list give two addresses, 10 first, for the COM4 tab.
    for (int row : {10, 1, 10}) {  // the same address twice is kept once
        all->setCurrentRow(row);
        Child<QPushButton>(*page, "Button3")->click();
    }
    Child<QListWidget>(*page, "ListBox4")->setCurrentRow(0);
    Child<QPushButton>(*page, "Button5")->click();

    const LinkRecord& r = session.settings.linkRecord;
    std::string expected = "00 00 01 00 04 00 00 00 00 E1 00 00 02 0A 01";
    // Every byte after the first 15 up to kSize is expected to be zero.
    for (size_t i = 15; i < LinkRecord::kSize; ++i) expected += " 00";
    EXPECT_EQ(Hexify(r.bytes.data(), r.bytes.size()), expected);
    EXPECT_EQ(session.settings.LastComMode, 1);
    EXPECT_EQ(page->result(), WizardCloseAll);
    // The first port event names COM4, the port of the current tab; 100 ms later the link talks to
    // address 10, row 0 of the chosen list.
    EXPECT_EQ(port.events.front(), "0 name COM4");
    Run(100);
    EXPECT_EQ(session.link.SlaveAddress, 10);
    EXPECT_TRUE(ctx.connected);
}

TEST_F(AddressPageTest, OkWithoutAddressesOrWithoutASelectedOneStays) {
    // A stored link with one entry, so the first refused OK can show that it is kept.
    session.settings.linkRecord.SetSelectedEntry(0);
    session.settings.linkRecord.SetEntryCount(1);
    auto page = Page({"COM1", "COM2"});
    Child<QPushButton>(*page, "Button5")->click();
    EXPECT_EQ(prompt.messages, QStringList{"Please select at least one slave address!"});
    EXPECT_EQ(session.settings.linkRecord.EntryCount(), 1);  // the stored link is kept
    EXPECT_EQ(session.settings.LastComMode, 0);

    // Address 3 is added but left unselected: this refusal has its own message and already writes
    // the link type, with LastComMode 1 and no selected address.
    Child<QListWidget>(*page, "ListBox1")->setCurrentRow(3);
    Child<QPushButton>(*page, "AddAddr1")->click();
    Child<QListWidget>(*page, "ListBox2")->clearSelection();
    Child<QPushButton>(*page, "Button5")->click();
    EXPECT_EQ(prompt.messages.last(), "Please select slave address!");
    EXPECT_EQ(session.settings.linkRecord.SelectedAddressIndex(), LinkRecord::kNone);
    EXPECT_EQ(session.settings.LastComMode, 1);
    EXPECT_NE(page->result(), WizardCloseAll);
    EXPECT_TRUE(port.events.empty());
    EXPECT_FALSE(ctx.connected);

    // A refused OK leaves a running search alone.
    Child<QListWidget>(*page, "ListBox2")->clearSelection();
    page->SearchClicked(0);
    ASSERT_TRUE(page->IsSearching());
    Child<QPushButton>(*page, "Button5")->click();
    EXPECT_TRUE(page->IsSearching());
    EXPECT_TRUE(port.IsOpen());
    // Stops the search so none is left running when the test ends.
    page->Search().Stop();

    // "<<" takes the address out again.
    Child<QListWidget>(*page, "ListBox2")->setCurrentRow(0);
    Child<QPushButton>(*page, "DelAddr1")->click();
    EXPECT_EQ(Child<QListWidget>(*page, "ListBox2")->count(), 0);
}

}  // namespace
}  // namespace ordalis::test
