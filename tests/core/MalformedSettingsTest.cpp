// Damaged cfg.ini files: binary junk, values too large for their field, duplicate
// sections and keys, missing keys, a link record of any length or pointing past its
// entries, a [ports] section with junk. Reading gives the defaults or the stored values,
// and saving over such a file gives back exactly the settings saved.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

#include "SettingsTestFiles.h"
#include "core/SettingsFile.h"
#include "link/qt/PortMap.h"

namespace ordalis {
namespace {

using test::Read;
using test::Write;

QByteArray Junk(size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
    return bytes;
}

// A literal's bytes, NULs included.
template <size_t N>
QByteArray Raw(const char (&text)[N]) {
    return QByteArray(text, N - 1);
}

Settings Stored() {
    Settings s;
    s.LanguageIndex = 1;
    s.LastComMode = 1;
    s.TryOtherRates = false;
    s.linkRecord.SetSelectedEntry(0);
    s.linkRecord.SetSelectedAddressIndex(0);
    s.linkRecord.SetEntryCount(1);
    s.linkRecord.SetPort(0, 3);
    s.linkRecord.SetBaud(0, 115200);
    s.linkRecord.SetAddressCount(0, 1);
    s.linkRecord.SetAddress(0, 0, 7);
    return s;
}

struct SettingsFileCase {
    const char* what;
    QByteArray file;
    int language, comMode;
    bool tryOtherRates;
};

TEST(MalformedSettings, DamagedFilesGiveDefaultsOrTheStoredValuesAndSaveCleanly) {
    const SettingsFileCase cases[] = {
        {"binary junk", Junk(4096, 1), 0, 0, true},
        {"junk with NULs and lone CRs", Raw("\0\r\r\xFF\xFE\0[pset0\r]\0LauguageMode=1\r"), 0, 0, true},
        {"junk lines around the keys", Raw("\0\xFF junk\n[pset0]\nLauguageMode=1\n\x01\x02\x03\n"), 1, 0, true},
        {"a language too large for an int", "[pset0]\nLauguageMode=99999999999999999999\n", 0, 0, true},
        {"a language that wraps to 1 in 32 bits", "[pset0]\nLauguageMode=4294967297\n", 0, 0, true},
        {"a com mode that wraps to 1 in 8 bits", "[pset1]\nLastComMode=257\n", 0, 0, true},
        {"a com mode that wraps to 1 in 32 bits", "[pset1]\nLastComMode=4294967297\n", 0, 0, true},
        {"a negative com mode", "[pset1]\nLastComMode=-255\n", 0, 0, true},
        {"a flag that wraps to 0 in 32 bits", "[ordalis]\nTryOtherBaudRates=4294967296\n", 0, 0, true},
        {"hex and fractions are not numbers", "[pset0]\nLauguageMode=0x1\n[pset1]\nLastComMode=1.0\n", 0, 0, true},
        {"duplicate sections: the first counts",
         "[pset0]\nLauguageMode=1\n[pset1]\nLastComMode=1\n[pset0]\nLauguageMode=0\n[pset1]\nLastComMode=0\n", 1, 1, true},
        {"duplicate keys: the first counts", "[pset1]\nLastComMode=1\nLastComMode=0\n", 0, 1, true},
        {"sections without keys", "[pset0]\n[pset1]\n[pset3]\n[ordalis]\n", 0, 0, true},
        {"keys without a value or an equals sign", "[pset0]\nLauguageMode\n[pset1]\nLastComMode=\n", 0, 0, true},
        {"keys before any section", "LauguageMode=1\nLastComMode=1\n", 0, 0, true},
        {"an unclosed section header", "[pset0\nLauguageMode=1\n", 0, 0, true},
        {"a megabyte line before the keys", "Foreign=" + QByteArray(1 << 20, 'A') + "\n[pset0]\nLauguageMode=1\n", 1, 0, true},
        {"a line of brackets", QByteArray(100000, '[') + "\n[pset1]\nLastComMode=1\n", 0, 1, true},
        {"a [ports] section with junk",
         Raw("[ports]\nCOM1\n=\n\xFF\xFE=\x01\nCOM2=\"unclosed\n[pset0]\nLauguageMode=1\n"), 1, 0, true},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("cfg.ini");
    for (const SettingsFileCase& c : cases) {
        SCOPED_TRACE(c.what);
        Write(path, c.file);
        Settings s = Stored();
        LoadSettings(path, s);
        EXPECT_EQ(s.LanguageIndex, c.language);
        EXPECT_EQ(s.LastComMode, c.comMode);
        EXPECT_EQ(s.TryOtherRates, c.tryOtherRates);
        EXPECT_EQ(s.linkRecord.bytes, LinkRecord::Default().bytes);

        // Saving over the damaged file: reading it again gives what was saved, and the
        // program's keys did not eat the lines around them.
        const Settings saved = Stored();
        QString error;
        ASSERT_TRUE(SaveSettings(path, saved, &error)) << error.toStdString();
        Settings back;
        LoadSettings(path, back);
        EXPECT_EQ(back.LanguageIndex, saved.LanguageIndex);
        EXPECT_EQ(back.LastComMode, saved.LastComMode);
        EXPECT_EQ(back.TryOtherRates, saved.TryOtherRates);
        EXPECT_EQ(back.linkRecord.bytes, saved.linkRecord.bytes);
        EXPECT_GE(Read(path).size(), c.file.size());
    }
}

// Only 344 or 345 hexadecimal digits make a link record; any other length gives the
// default record.
TEST(MalformedSettings, LinkRecordOfAnyLength) {
    QTemporaryDir dir;
    const QString path = dir.filePath("cfg.ini");
    const std::string digits = Stored().linkRecord.ToHex() + Stored().linkRecord.ToHex();
    for (size_t length = 0; length <= digits.size(); ++length) {
        Write(path, QByteArray("[pset3]\nlinkinf=") + QByteArray::fromStdString(digits.substr(0, length)) + "\n");
        Settings s;
        LoadSettings(path, s);
        const bool taken = length == 2 * LinkRecord::kSize || length == 2 * LinkRecord::kSize + 1;
        EXPECT_EQ(s.linkRecord.bytes, taken ? Stored().linkRecord.bytes : LinkRecord::Default().bytes) << length;
    }
}

// A record whose selection or counts point past its entries is kept as stored (it is
// saved back unchanged), but a selection beyond the entry table or an address list
// gives nothing to connect to.
TEST(MalformedSettings, LinkRecordPointingPastItsEntriesIsKeptButNotFollowed) {
    struct Case {
        uint8_t entry, index, entries, addresses;
        bool selectable;
    };
    const Case cases[] = {
        {0, 0, 1, 1, true},
        {3, 0, 1, 1, true},      // an entry not in use, still inside the table
        {5, 15, 1, 1, true},     // the last entry and address slot of the table
        {6, 0, 1, 1, false},     // past the six entries
        {254, 0, 1, 1, false},
        {0, 16, 1, 1, false},    // past the sixteen addresses
        {0, 200, 1, 1, false},
        {0, 0, 200, 255, true},  // counts beyond the table do not matter to the selection
        {255, 255, 0, 0, false}, // nothing chosen
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("cfg.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE("entry " + std::to_string(c.entry) + " index " + std::to_string(c.index));
        LinkRecord record = Stored().linkRecord;
        record.SetSelectedEntry(c.entry);
        record.SetSelectedAddressIndex(c.index);
        record.SetEntryCount(c.entries);
        record.SetAddressCount(0, c.addresses);
        record.bytes[LinkRecord::kSize - 1] = 0xEE;  // the last byte, so a read past it would show
        Write(path, QByteArray("[pset3]\nlinkinf=") + QByteArray::fromStdString(record.ToHex()) + "\n");
        Settings s;
        LoadSettings(path, s);
        EXPECT_EQ(s.linkRecord.bytes, record.bytes);
        const auto selection = s.linkRecord.Selection();
        ASSERT_EQ(selection.has_value(), c.selectable);
        if (selection) {
            EXPECT_EQ(selection->port, record.Port(c.entry));
            EXPECT_EQ(selection->address, record.Address(c.entry, c.index));
        }
        QString error;
        ASSERT_TRUE(SaveSettings(path, s, &error)) << error.toStdString();
        Settings back;
        LoadSettings(path, back);
        EXPECT_EQ(back.linkRecord.bytes, record.bytes);
    }
}

// A [ports] section with junk: the usable entries count, every other name keeps its
// built-in device.
TEST(MalformedSettings, PortsSectionWithJunkKeepsTheBuiltInEntries) {
    QTemporaryDir dir;
    const QString path = dir.filePath("cfg.ini");
    const QMap<QString, QString> builtIn = PortMap::Defaults();
    struct Case {
        const char* what;
        QByteArray file;
        const char* com2;  // the device COM2 maps to; nullptr: the built-in one
    };
    const Case cases[] = {
        {"binary junk", Junk(4096, 2), nullptr},
        {"junk lines", Raw("[ports]\nCOM1\n=\n\xFF\xFE=\x01\n\0\0\n;COM3=/x\n"), nullptr},
        {"an entry among junk", Raw("[ports]\n\xFF\xFE\nCOM2=/dev/ttyX\n\x01=\x02\n"), "/dev/ttyX"},
        {"a path with a comma", "[ports]\nCOM2=/dev/a,b\n", "/dev/a,b"},
        {"an unclosed quote", "[ports]\nCOM2=\"/dev/x\n", "/dev/x"},  // read as if closed
        {"a megabyte path", "[ports]\nCOM1=" + QByteArray(1 << 20, 'p') + "\n", nullptr},
        {"an empty [ports]", "[ports]\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(path, c.file);
        const PortMap map = PortMap::FromIni(path);
        for (const QString& name : {QStringLiteral("COM3"), QStringLiteral("COM4"), QStringLiteral("COM5")})
            EXPECT_EQ(map.DevicePath(name), builtIn.value(name, name)) << name.toStdString();
        EXPECT_EQ(map.DevicePath(QStringLiteral("COM2")), c.com2 ? QString::fromLatin1(c.com2) : builtIn.value("COM2", "COM2"));
        Settings s = Stored();
        LoadSettings(path, s);
        EXPECT_EQ(s.linkRecord.bytes, LinkRecord::Default().bytes);
    }
}

}  // namespace
}  // namespace ordalis
