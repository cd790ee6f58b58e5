/*
 * Pins the link codec against worked bytes: the CRC-8, request frames with and without scrambling,
 * decoding them back into address, command, id and data, answer frames, command labels, and the
 * log's timestamp and hex text. A request on the wire is three 0xF0 sync bytes, the 0xC0 mark, the
 * key, then address, length, command, the little-endian id where the command carries one, the data
 * and a CRC. The length byte counts the id and the data. EncodeRequest can also hand back the
 * plain frame, from the key byte onward. DecodePlainRequest and the CRC checks below reuse that
 * plain frame.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "link/Codec.h"
#include "tests/support/Hexify.h"

namespace ordalis {
namespace {

using test::Hexify;
using test::Unhex;

// The check string must give 0xA1, and appending that CRC to the message must leave zero. The
// frame tests below verify CRCs the same way, in one pass over the covered bytes plus the CRC.
TEST(Crc8, CheckValueAndResidue) {
    const std::string text = "123456789";
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    EXPECT_EQ(Crc8(bytes, text.size()), 0xA1);
    std::vector<uint8_t> withCrc(bytes, bytes + text.size());
    withCrc.push_back(0xA1);
    EXPECT_EQ(Crc8(withCrc.data(), withCrc.size()), 0);
}

TEST(EncodeRequest, WorkedFrames) {
    uint8_t baud[4] = {0x00, 0xC2, 0x01, 0x00};  // 115200
    // Field order is command, parameter id, data length, data pointer, capacity, callback; a read
    // has no data to send.
    const CommandRecord read37{CmdRead, 37, 2, nullptr, 0, {}};
    const CommandRecord write53{CmdWrite, 53, 4, baud, 4, {}};

    std::vector<uint8_t> plain;
    // With key 0x5F the bytes after the key go out as they are: 01 address, 02 length (the id
    // only), 43 read, 25 00 for id 37, 21 CRC.
    EXPECT_EQ(Hexify(EncodeRequest(read37, 0x01, 0x5F, &plain)), "F0 F0 F0 C0 5F 01 02 43 25 00 21");
    EXPECT_EQ(Hexify(plain), "5F 01 02 43 25 00 21");

    // The log gets the plain frame while the wire carries the scrambled one.
    EXPECT_EQ(Hexify(EncodeRequest(read37, 0x01, 0x3C, &plain)), "F0 F0 F0 C0 3C 9A 9B DC 76 99 7A");
    // The plain copy keeps the offered key in its first byte; every byte after it matches the
    // frame built with the default key.
    EXPECT_EQ(Hexify(plain), "3C 01 02 43 25 00 21");

    // 0x44 is never scrambled, whatever key is offered.
    EXPECT_EQ(Hexify(EncodeRequest(write53, 0x01, 0x3C)), "F0 F0 F0 C0 5F 01 06 44 35 00 00 C2 01 00 DA");
}

// Frame size is 9 plus what the length byte counts. Sync, mark, key, address, length, command and
// CRC make 9. The id adds 2 only for reads, writes and traces. Worked: a trace with id 8 and 2
// data bytes counts 4, so 13. An EEPROM command sends its 2 option bytes but no id, so 11.
TEST(EncodeRequest, LengthsAndZeroData) {
    uint8_t opt[2] = {1, 0};
    struct Case {
        CommandRecord rec;
        size_t size;
    };
    const Case cases[] = {
        {{CmdCommTest, 0, 0, nullptr, 0, {}}, 9},
        {{CmdEeprom, 0, 2, opt, 2, {}}, 11},
        {{CmdStudy, 0, 0, nullptr, 0, {}}, 9},
        {{CmdTrace, 15, 0, nullptr, 0, {}}, 11},
        {{CmdTrace, 8, 2, opt, 2, {}}, 13},
        {{CmdRead, 55, 64, nullptr, 64, {}}, 11},  // DataLen of a read is the field size, not sent
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> plain;
        const auto frame = EncodeRequest(c.rec, 3, 0x5F, &plain);
        EXPECT_EQ(frame.size(), c.size) << int(c.rec.Command);
        // The plain frame lacks the three sync bytes and the mark, hence four bytes shorter.
        EXPECT_EQ(plain.size(), c.size - 4);
        // The key byte is left out; a zero residue over the rest shows the trailing CRC matches.
        EXPECT_EQ(Crc8(plain.data() + 1, plain.size() - 1), 0) << "CRC covers address through data";
    }
    // Length 0: CRC over address, length and command only.
    const auto test = EncodeRequest({CmdCommTest, 0, 0, nullptr, 0, {}}, 1, 0x5F);
    const uint8_t covered[3] = {1, 0, CmdCommTest};
    EXPECT_EQ(test.back(), Crc8(covered, 3));
}

// Write and trace frames carry the id and the data behind one length byte: more than 253
// data bytes used to go out with the length wrapped. Such a record gives no frame at all.
TEST(EncodeRequest, RefusesDataTheLengthByteCannotCount) {
    static uint8_t data[255] = {};
    struct Case {
        uint8_t command;
        uint8_t dataLen;
        size_t size;  // 0: refused
    };
    // For writes and traces the length byte is 2 plus the data length, so 253 gives 255 and 254
    // would need 256. Commands without an id fit all 255 data bytes. A read sends only its 2-byte
    // id whatever its data length says.
    const Case cases[] = {
        {CmdWrite, 253, 9 + 255}, {CmdWrite, 254, 0},     {CmdWrite, 255, 0},
        {CmdTrace, 253, 9 + 255}, {CmdTrace, 254, 0},     {CmdCommTest, 255, 9 + 255},
        {CmdEeprom, 255, 9 + 255}, {CmdRead, 255, 11},  // a read sends only the id
    };
    for (const Case& c : cases) {
        // Seeded with one byte so that a refusal is seen to clear the plain output as well as
        // return no frame.
        std::vector<uint8_t> plain{0xAA};
        const CommandRecord rec{c.command, 16, c.dataLen, data, 255, {}};
        const auto frame = EncodeRequest(rec, 1, 0x5F, &plain);
        EXPECT_EQ(frame.size(), c.size) << int(c.command) << " " << int(c.dataLen);
        if (c.size == 0) EXPECT_TRUE(plain.empty());
        else EXPECT_EQ(frame[6], c.size - 9) << "length byte";
    }
}

// For each key from 0 to 254, the key sits at index 4 of the wire frame. Unscramble over the bytes
// after it must restore the plain frame's bytes after its key byte. The data holds bytes equal to
// the sync byte, the answer mark and the default key.
TEST(EncodeRequest, ScrambledFrameRestoresForEveryKey) {
    uint8_t data[3] = {0xF0, 0xE0, 0x5F};
    const CommandRecord rec{CmdCommTest, 0, 3, data, 3, {}};
    std::vector<uint8_t> plainRef;
    EncodeRequest(rec, 7, 0x5F, &plainRef);
    for (int key = 0; key < 255; ++key) {
        auto frame = EncodeRequest(rec, 7, static_cast<uint8_t>(key));
        ASSERT_EQ(frame[4], key);
        Unscramble(frame.data() + 5, frame.size() - 5, frame[4]);
        EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 5, frame.end()),
                  std::vector<uint8_t>(plainRef.begin() + 1, plainRef.end()))
            << key;
    }
}

// Worked request frames as the host writes them, taken apart and shown in the frame
// notation of test logs: write values signed by their width, trace values in hex.
TEST(DecodeRequest, WorkedFrames) {
    // The id is 0 for commands that carry none, and the data is whatever follows the id or the
    // command byte; text is the RequestText notation.
    struct Case {
        const char* frame;
        uint8_t address;
        uint8_t command;
        uint16_t id;
        const char* data;
        const char* text;
    };
    const Case cases[] = {
        {"F0 F0 F0 C0 5F 01 02 43 25 00 21", 1, CmdRead, 37, "", "C37"},
        {"F0 F0 F0 C0 3C 9A 9B DC 76 99 7A", 1, CmdRead, 37, "", "C37"},  // scrambled
        {"F0 F0 F0 C0 5F 01 06 44 35 00 00 C2 01 00 DA", 1, CmdWrite, 53, "00 C2 01 00", "D53=115200"},
        {"F0 F0 F0 C0 5F 01 04 44 00 00 B0 04 74", 1, CmdWrite, 0, "B0 04", "D0=1200"},
        {"F0 F0 F0 C0 5F 01 04 44 61 00 FF FF BC", 1, CmdWrite, 97, "FF FF", "D97=-1"},
        {"F0 F0 F0 C0 5F 03 06 44 9A 00 E0 B1 FF FF C1", 3, CmdWrite, 154, "E0 B1 FF FF", "D154=-20000"},
        {"F0 F0 F0 C0 5F 01 05 44 37 00 4C 51 33 93", 1, CmdWrite, 55, "4C 51 33", "D55=4C 51 33"},
        {"F0 F0 F0 C0 10 6F 6F B4 6E 6D 78", 2, CmdEeprom, 0, "01 00", "G1"},  // scrambled
        {"F0 F0 F0 C0 A7 03 02 4C 04 04 D6", 1, CmdStudy, 0, "00 00", "H0"},   // scrambled
        {"F0 F0 F0 C0 00 5E 5D 67 32", 1, CmdCommTest, 0, "", "A"},            // scrambled, key 0
        {"F0 F0 F0 C0 5F 0A 02 0A 00 C2 A6", 10, CmdCommTest, 0, "00 C2", "A=00 C2"},
        {"F0 F0 F0 C0 5F 01 02 60 0F 00 77", 1, CmdTrace, 15, "", "T15?"},
        {"F0 F0 F0 C0 5F 01 04 60 0F 00 00 80 E6", 1, CmdTrace, 15, "00 80", "T15=0x8000"},
        {"F0 F0 F0 C0 5F 01 00 21 D6", 1, 0x21, 0, "", "?0x21"},
    };
    for (const Case& c : cases) {
        const auto frame = Unhex(c.frame);
        const auto r = DecodeRequest(frame.data(), frame.size());
        // ASSERT rather than EXPECT, because the result is dereferenced just below.
        ASSERT_TRUE(r) << c.frame;
        EXPECT_EQ(r->address, c.address) << c.frame;
        EXPECT_EQ(r->command, c.command) << c.frame;
        EXPECT_EQ(r->id, c.id) << c.frame;
        EXPECT_EQ(Hexify(r->data), c.data) << c.frame;
        EXPECT_EQ(RequestText(*r), c.text) << c.frame;
    }
}

// What the encoder builds, the decoder takes back, for every key, from the wire and from
// the plain frame the log shows.
TEST(DecodeRequest, TakesBackWhatEncodeRequestBuilds) {
    uint8_t value[4] = {0x60, 0x79, 0xFE, 0xFF};  // -100000
    const CommandRecord write{CmdWrite, 154, 4, value, 4, {}};
    // Both decoders must agree for every key: DecodeRequest unscrambles the wire frame itself,
    // while DecodePlainRequest takes the plain copy that starts at the key byte.
    for (int key = 0; key < 255; ++key) {
        std::vector<uint8_t> plain;
        const auto frame = EncodeRequest(write, 5, static_cast<uint8_t>(key), &plain);
        const auto wire = DecodeRequest(frame.data(), frame.size());
        const auto logged = DecodePlainRequest(plain.data(), plain.size());
        ASSERT_TRUE(wire && logged) << key;
        EXPECT_EQ(RequestText(*wire), "D154=-100000") << key;
        EXPECT_EQ(wire->address, 5);
        EXPECT_EQ(RequestText(*logged), "D154=-100000") << key;
    }
}

TEST(DecodeRequest, RefusesWhatIsNoRequest) {
    struct Case {
        const char* why;
        const char* frame;
    };
    // Each frame differs from a valid request in one respect: its sync bytes, its mark, its CRC, a
    // length byte that disagrees with the bytes present, a cut, or a read whose length leaves no
    // room for its id.
    const Case cases[] = {
        {"empty", ""},
        {"sync bytes only", "F0 F0 F0"},
        {"no sync byte", "C0 5F 01 02 43 25 00 21"},
        {"an answer", "F0 E0 5F 01 02 00 90 01 57"},
        {"wrong CRC", "F0 F0 F0 C0 5F 01 02 43 25 00 20"},
        {"length byte says more", "F0 F0 F0 C0 5F 01 03 43 25 00 21"},
        {"length byte says less", "F0 F0 F0 C0 5F 01 01 43 25 00 21"},
        {"cut before the CRC", "F0 F0 F0 C0 5F 01 02 43 25 00"},
        {"a read without its id", "F0 F0 F0 C0 5F 01 01 43 25 F6"},
        {"mark and key only", "F0 C0 5F"},
    };
    for (const Case& c : cases) {
        const auto frame = Unhex(c.frame);
        EXPECT_FALSE(DecodeRequest(frame.data(), frame.size())) << c.why;
    }
}

// Answers carry the 0xE0 mark, then key, address, a length that counts only the data, the status
// byte, the data and the CRC. The two extra arguments set the key and the number of leading sync
// bytes, one when not given.
TEST(EncodeAnswer, WorkedFrame) {
    const uint8_t data[2] = {0x90, 0x01};
    EXPECT_EQ(Hexify(EncodeAnswer(0x01, 0, data, 2)), "F0 E0 5F 01 02 00 90 01 57");
    EXPECT_EQ(Hexify(EncodeAnswer(0x01, 0, data, 2, 0x5F, 3)), "F0 F0 F0 E0 5F 01 02 00 90 01 57");
}

// Labels are pinned character for character, including the spacing that differs between ids.
// EEPROM and study labels follow the 16-bit little-endian option in the data, so bytes 00 01 make
// option 256 and get the unknown label.
TEST(CommandLabel, Table) {
    uint8_t opt[2] = {0, 0};
    uint8_t opt1[2] = {1, 0};
    uint8_t opt2[2] = {2, 0};
    uint8_t opt256[2] = {0, 1};
    struct Case {
        CommandRecord rec;
        const char* label;
    };
    const Case cases[] = {
        {{CmdCommTest, 0, 0, nullptr, 0, {}}, "Communications Test"},
        {{CmdRead, 37, 2, nullptr, 0, {}}, "Read  Ipeak"},
        {{CmdRead, 0, 2, nullptr, 0, {}}, "Read kp"},
        {{CmdRead, 2, 2, nullptr, 0, {}}, "Read Not identified id"},
        {{CmdRead, 9, 2, nullptr, 0, {}}, "Read  Not identified id"},
        {{CmdRead, 269, 2, nullptr, 0, {}}, "Read  Not identified id"},
        {{CmdRead, 270, 2, nullptr, 0, {}}, "Read Not identified id"},
        {{CmdRead, 206, 2, nullptr, 0, {}}, "Read ServoPeriod"},
        {{CmdWrite, 53, 4, nullptr, 0, {}}, "Set  Communications bps"},
        {{CmdWrite, 269, 2, nullptr, 0, {}}, "Set  Not identified id"},
        {{CmdWrite, 270, 2, nullptr, 0, {}}, "Set Not identified id"},
        {{CmdEeprom, 0, 2, opt, 2, {}}, "EEPROM read"},
        {{CmdEeprom, 0, 2, opt1, 2, {}}, "EEPROM write"},
        {{CmdEeprom, 0, 2, opt2, 2, {}}, "recover"},
        {{CmdEeprom, 0, 2, opt256, 2, {}}, " Not identified opt"},
        {{CmdStudy, 0, 2, opt, 2, {}}, "Study parameters"},
        {{CmdStudy, 0, 2, opt1, 2, {}}, " Not identified opt"},
        {{CmdTrace, 3, 0, nullptr, 0, {}}, "Get TraceVariable"},
        {{CmdTrace, 7, 2, opt, 2, {}}, "Set save"},
        {{CmdTrace, 16, 0, nullptr, 0, {}}, "Get  SamplesData"},
        {{CmdTrace, 17, 0, nullptr, 0, {}}, " Not identified id"},
    };
    for (const auto& c : cases) EXPECT_EQ(CommandLabel(c.rec), c.label) << int(c.rec.Command) << "/" << c.rec.ParamId;
}

// Used to stamp UTC + 8 whatever the machine's zone: a frame at 17:30 here showed 01:30.
TEST(LogTimestamp, MachinesLocalTime) {
    using namespace std::chrono;
    // The old value is copied before setenv, since the pointer getenv returned may not survive the
    // change. At the end TZ is put back, or removed, so later tests see the machine's zone.
    const char* const old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    // POSIX zones: "XYZ-8" is eight hours east of UTC, "ABC+5" five hours west.
    for (const char* zone : {"UTC0", "XYZ-8", "ABC+5", "NPT-5:45"}) {
        setenv("TZ", zone, 1);
        tzset();
        // mktime reads these fields as local time in the zone just set, so the same text is
        // expected in every zone; tm_isdst -1 lets mktime decide on daylight time.
        std::tm local{};
        local.tm_year = 2024 - 1900;
        local.tm_mon = 2;
        local.tm_mday = 1;
        local.tm_hour = 17;
        local.tm_min = 30;
        local.tm_sec = 5;
        local.tm_isdst = -1;
        const auto at = system_clock::from_time_t(std::mktime(&local)) + 42ms;
        // The format is hours, minutes and seconds, a dash, the milliseconds in four digits, and a
        // trailing space.
        EXPECT_EQ(LogTimestamp(at), "17:30:05-0042 ") << zone;
        // 17:30:05.042 plus 6:29:54.957 is 23:59:59.999; one more millisecond wraps to midnight
        // with zero milliseconds.
        EXPECT_EQ(LogTimestamp(at + 6h + 29min + 54s + 957ms), "23:59:59-0999 ") << zone;
        EXPECT_EQ(LogTimestamp(at + 6h + 29min + 54s + 958ms), "00:00:00-0000 ") << zone;
    }
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Each byte becomes two uppercase hex digits followed by a space, so the text ends in a space and
// zero bytes give an empty string.
TEST(HexBytes, LogFormat) {
    const auto bytes = Unhex("5F 01 02 43 25 00 21");
    EXPECT_EQ(HexBytes(bytes.data(), bytes.size()), "5F 01 02 43 25 00 21 ");
    EXPECT_EQ(HexBytes(bytes.data(), 0), "");
}

}  // namespace
}  // namespace ordalis
