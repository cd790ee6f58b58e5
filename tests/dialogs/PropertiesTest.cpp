// The drive-properties text by model and language.
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include "dialogs/PropertiesWindow.h"
#include "tests/dialogs/DialogFixture.h"

namespace ordalis::test {
namespace {

// Drive puts the model and the three values that PropertiesText reads into the mirror; firmware
// and hardware versions come out the same whatever Drive is given.
class PropertiesTest : public DialogTest {
protected:
    void Drive(const char* model, int16_t serial, int16_t peak, int16_t cont) {
        session.mirror.SetModelName(model);
        session.mirror.SetI16(pid::SerialNumber, serial);
        session.mirror.SetI16(pid::PeakCurrent, peak);
        session.mirror.SetI16(pid::ContCurrent, cont);
    }
};

// Currents are in hundredths: 420 shows as 4.20A and -150 as -1.50A. The Ipeak and Icont lines
// appear for LQ560, TR560, an empty model and lq340, but not for LQ340 or TR340; lines are joined
// by CRLF with none after the last.
TEST_F(PropertiesTest, LinesByModelAndLanguage) {
    struct Case {
        const char* model;
        int16_t serial, peak, cont;
        uint8_t language;
        const char* text;
    };
    const Case cases[] = {
        {"LQ560", 1234, 420, 300, 1,
         "Modle：             LQ560\r\nSerial：            1234\r\nFirmware version： 100\r\n"
         "Hardware version： v10.0\r\nIpeak：            4.20A\r\nIcont：            3.00A"},
        {"LQ340", -1, 420, 300, 1,
         "Modle：             LQ340\r\nSerial：            -1\r\nFirmware version： 100\r\nHardware version： v10.0"},
        {"TR340", 7, 5, -150, 0,
         "型号：           TR340\r\n序列号：         7\r\n固件版本：       100\r\n硬件版本：       v10.0"},
        {"TR560", 7, 5, -150, 0,
         "型号：           TR560\r\n序列号：         7\r\n固件版本：       100\r\n硬件版本：       v10.0\r\n"
         "最大峰值电流： 0.05A\r\n最大持续电流： -1.50A"},
        {"", 0, 0, 0, 1,
         "Modle：             \r\nSerial：            0\r\nFirmware version： 100\r\nHardware version： v10.0\r\n"
         "Ipeak：            0.00A\r\nIcont：            0.00A"},
        {"lq340", 0, 0, 0, 1,  // compared case-sensitively
         "Modle：             lq340\r\nSerial：            0\r\nFirmware version： 100\r\nHardware version： v10.0\r\n"
         "Ipeak：            0.00A\r\nIcont：            0.00A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Drive(c.model, c.serial, c.peak, c.cont);
        // Called directly, with no window, so only the text building is tested.
        EXPECT_EQ(PropertiesText(session.mirror, c.language), QString::fromUtf8(c.text));
    }
}

// One window shown again after each language switch, with the mirror changed between
// showings: heading, caption, button and every line in the language of that showing.
TEST_F(PropertiesTest, EachShowingRebuildsTheTextInTheLanguage) {
    // The spaces after each label are the counts the expected text holds for that language.
    const auto pad = [](const char* prefix, int spaces) { return QString::fromUtf8(prefix) + QString(spaces, u' '); };
    struct Showing {
        uint8_t language;
        const char* model;
        const char* heading;
        const char* caption;
        const char* button;
        QStringList lines;
    };
    // The English heading, caption and button each end in a space.
    const Showing showings[] = {
        {0, "LQ560", "驱动器属性:", "驱动器属性", "确定",
         {pad("型号：", 11) + "LQ560", pad("序列号：", 9) + "1", pad("固件版本：", 7) + "100",
          pad("硬件版本：", 7) + "v10.0", pad("最大峰值电流：", 1) + "4.20A", pad("最大持续电流：", 1) + "3.00A"}},
        {1, "LQ560", "Property: ", "Property ", "OK ",
         {pad("Modle：", 13) + "LQ560", pad("Serial：", 12) + "1", pad("Firmware version：", 1) + "100",
          pad("Hardware version：", 1) + "v10.0", pad("Ipeak：", 12) + "4.20A", pad("Icont：", 12) + "3.00A"}},
        {1, "LQ340", "Property: ", "Property ", "OK ",
         {pad("Modle：", 13) + "LQ340", pad("Serial：", 12) + "1", pad("Firmware version：", 1) + "100",
          pad("Hardware version：", 1) + "v10.0"}},
        {0, "TR340", "驱动器属性:", "驱动器属性", "确定",
         {pad("型号：", 11) + "TR340", pad("序列号：", 9) + "1", pad("固件版本：", 7) + "100",
          pad("硬件版本：", 7) + "v10.0"}},
    };
    // One window for all showings: each Show must rebuild the text in the language set just before
    // it.
    PropertiesWindow window(drive, nullptr);
    for (const Showing& s : showings) {
        SCOPED_TRACE(std::to_string(s.language) + " " + s.model);
        session.settings.LanguageIndex = s.language;
        Drive(s.model, 1, 420, 300);
        Show(window);
        EXPECT_EQ(window.findChild<QLabel*>("Label2")->text(), QString::fromUtf8(s.heading));
        EXPECT_EQ(window.windowTitle(), QString::fromUtf8(s.caption));
        EXPECT_EQ(window.findChild<QPushButton*>("Button1")->text(), QString::fromUtf8(s.button));
        // PlainText joins the lines with CRLF, while the label shows them joined with LF.
        EXPECT_EQ(window.PlainText(), s.lines.join("\r\n"));
        EXPECT_EQ(window.Text()->text(), s.lines.join('\n'));
        // OK only hides the window, so the next Show reuses it.
        window.findChild<QPushButton*>("Button1")->click();
        EXPECT_TRUE(window.isHidden());
    }
    // Showing the properties sends no request.
    EXPECT_TRUE(Sent().empty());
}

// Margins 10 / 30 / 10 / 10 and a text block of 271 x 135, grown only for longer lines.
TEST_F(PropertiesTest, TextBlockKeepsItsSizeInsideTheMargins) {
    PropertiesWindow window(drive, nullptr);
    for (uint8_t language : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int(language));
        session.settings.LanguageIndex = language;
        // Both models give six lines, so each language gets its longest text.
        Drive(language ? "LQ560" : "TR560", 1, 100, 100);
        Show(window);
        const QMargins m = window.layout()->contentsMargins();
        EXPECT_EQ(m, QMargins(10, 30, 10, 10));
        const QLabel* text = window.Text();
        EXPECT_GE(text->width(), 271);
        EXPECT_GE(text->height(), 135);
        // Equal minimum and maximum mean the block has a fixed size.
        EXPECT_EQ(text->minimumSize(), text->maximumSize());
        const QSize need = text->sizeHint();
        // The exact size is expected only when the text fits; a longer hint may widen or heighten
        // it.
        if (need.width() <= 271) {
            EXPECT_EQ(text->width(), 271);
        }
        if (need.height() <= 135) {
            EXPECT_EQ(text->height(), 135);
        }
        // Its left edge sits on the 10-pixel left margin.
        EXPECT_EQ(text->x(), 10);
        window.hide();
    }
}

}  // namespace
}  // namespace ordalis::test
