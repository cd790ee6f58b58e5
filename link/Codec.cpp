/*
 * Builds and takes apart the link's request and answer frames and turns them into log text.
 * EncodeRequest lays out sync bytes, the request mark and a key, then address, length, command, an
 * optional low-first id, data and a CRC-8. The CRC covers address through data, and everything
 * after the key is scrambled unless the key is the plain one. DecodeRequest undoes this: it skips
 * the sync bytes, unscrambles with the key the frame carries, then DecodePlainRequest checks the
 * length and the CRC. The remaining functions only format, using HexBytes and the name tables.
 */
#include "link/Codec.h"

#include <array>
#include <cstdio>
#include <ctime>

namespace ordalis {

namespace {

// CRC-8/MAXIM table: reflected polynomial 0x8C.
constexpr std::array<uint8_t, 256> MakeCrcTable() {
    // Each entry is the CRC of one byte shifted out lowest bit first, so Crc8 needs one lookup per
    // byte; for example, entry 1 works out to 0x5E.
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        uint8_t c = static_cast<uint8_t>(i);
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? static_cast<uint8_t>((c >> 1) ^ 0x8C) : static_cast<uint8_t>(c >> 1);
        t[i] = c;
    }
    return t;
}
constexpr std::array<uint8_t, 256> kCrcTable = MakeCrcTable();

// Option word of 0x47/0x48: first two data bytes, low byte first; missing bytes read as 0.
uint16_t OptionWord(const CommandRecord& r) {
    // A null Data pointer gives 0 whatever DataLen says; Data {1, 0} gives 1, which CommandLabel
    // shows as "EEPROM write".
    if (!r.Data) return 0;
    uint16_t v = 0;
    if (r.DataLen >= 1) v = r.Data[0];
    if (r.DataLen >= 2) v = static_cast<uint16_t>(v | (r.Data[1] << 8));
    return v;
}

}  // namespace

// Indexed by trace id in CommandLabel; its 17 entries match the check that refuses ids above 16.
const char* const TraceNames[17] = {
    "TraceVariable", "TraceVariable", "TraceVariable", "TraceVariable", "TraceVariable", "TraceVariable",
    "save", "save",
    " ChannelNum", " SampleResolution", " SampPeriod", " TrigerMode/chanel/TrigVar", " TrigDelay",
    " MaxSamples", " AvidSamples", " TraceStatus", " SamplesData",
};

// Folds one more byte into a running CRC; starting from 0 and feeding a body byte by byte ends
// where Crc8 over the body ends.
uint8_t Crc8Step(uint8_t crc, uint8_t byte) { return kCrcTable[crc ^ byte]; }

uint8_t Crc8(const uint8_t* bytes, size_t count) {
    uint8_t crc = 0;
    for (size_t i = 0; i < count; ++i) crc = kCrcTable[crc ^ bytes[i]];
    return crc;
}

void Scramble(uint8_t* bytes, size_t count, uint8_t key) {
    if (key == kPlainKey) return;
    for (size_t i = 0; i < count; ++i) bytes[i] = ScrambleByte(bytes[i], key);
}

void Unscramble(uint8_t* bytes, size_t count, uint8_t key) {
    if (key == kPlainKey) return;
    for (size_t i = 0; i < count; ++i) bytes[i] = UnscrambleByte(bytes[i], key);
}

bool CommandIsScrambled(uint8_t command) { return command != CmdWrite && command != CmdTrace; }

namespace {
bool CarriesId(uint8_t command) { return command == CmdRead || command == CmdWrite || command == CmdTrace; }
// A read carries only its id, so its DataLen is ignored; read, write and trace add two id bytes,
// so a write with 4 data bytes has a length of 6.
size_t RequestDataLength(const CommandRecord& r) {
    const size_t dataLen = r.Command == CmdRead ? 0 : r.DataLen;
    return CarriesId(r.Command) ? dataLen + 2 : dataLen;
}
}  // namespace

// 255 is the most the one-byte length field can state.
bool RequestFits(const CommandRecord& record) { return RequestDataLength(record) <= 255; }

std::vector<uint8_t> EncodeRequest(const CommandRecord& record, uint8_t address, uint8_t key,
                                   std::vector<uint8_t>* plainOut) {
    if (!RequestFits(record)) {
        if (plainOut) plainOut->clear();
        return {};
    }
    // Plain commands carry kPlainKey whatever key was passed, so the receiver's Unscramble leaves
    // their bytes alone.
    if (!CommandIsScrambled(record.Command)) key = kPlainKey;
    const bool withId = record.Command == CmdWrite || record.Command == CmdTrace;
    const size_t dataLen = record.Command == CmdRead ? 0 : record.DataLen;
    const size_t n = RequestDataLength(record);

    std::vector<uint8_t> f;
    f.reserve(9 + n);
    f.insert(f.end(), {kSyncByte, kSyncByte, kSyncByte, kRequestMark, key, address, static_cast<uint8_t>(n),
                       record.Command});
    if (record.Command == CmdRead || withId) {
        f.push_back(static_cast<uint8_t>(record.ParamId & 0xFF));
        f.push_back(static_cast<uint8_t>(record.ParamId >> 8));
    }
    // A record with DataLen but no Data sends that many zero bytes.
    for (size_t i = 0; i < dataLen; ++i) f.push_back(record.Data ? record.Data[i] : 0);
    // The CRC is taken over the plain address, length, command and data. Scramble then covers
    // those bytes and the CRC (4 + n), while the key byte at index 4 stays readable.
    f.push_back(Crc8(f.data() + 5, 3 + n));
    if (plainOut) plainOut->assign(f.begin() + 4, f.end());
    Scramble(f.data() + 5, 4 + n, key);
    return f;
}

std::vector<uint8_t> EncodeAnswer(uint8_t address, uint8_t status, const uint8_t* data, uint8_t length,
                                  uint8_t key, int syncCount) {
    // A syncCount of zero or less writes no sync bytes.
    std::vector<uint8_t> f(static_cast<size_t>(syncCount > 0 ? syncCount : 0), kSyncByte);
    f.push_back(kAnswerMark);
    f.push_back(key);
    const size_t body = f.size();
    f.push_back(address);
    f.push_back(length);
    f.push_back(status);
    for (size_t i = 0; i < length; ++i) f.push_back(data ? data[i] : 0);
    // Same order as a request: CRC over the plain body first, then the body and CRC are scrambled
    // together.
    f.push_back(Crc8(f.data() + body, 3 + size_t{length}));
    Scramble(f.data() + body, 4 + size_t{length}, key);
    return f;
}

std::optional<DecodedRequest> DecodePlainRequest(const uint8_t* plain, size_t n) {
    // key, address, length, command, length bytes, CRC
    if (n < 5 || size_t{plain[2]} + 5 != n) return std::nullopt;
    // Running the CRC over the body with its own CRC appended leaves 0 exactly when they agree.
    if (Crc8(plain + 1, n - 1) != 0) return std::nullopt;
    DecodedRequest r;
    r.address = plain[1];
    r.command = plain[3];
    const uint8_t* data = plain + 4;
    size_t count = plain[2];
    if (CarriesId(r.command)) {
        if (count < 2) return std::nullopt;
        r.id = static_cast<uint16_t>(data[0] | data[1] << 8);
        data += 2;
        count -= 2;
    }
    r.data.assign(data, data + count);
    return r;
}

std::optional<DecodedRequest> DecodeRequest(const uint8_t* frame, size_t n) {
    size_t at = 0;
    while (at < n && frame[at] == kSyncByte) ++at;
    // The frame needs at least one sync byte, the mark, and at least a key after it;
    // DecodePlainRequest then checks the rest.
    if (at == 0 || at + 1 >= n || frame[at] != kRequestMark) return std::nullopt;
    std::vector<uint8_t> plain(frame + at + 1, frame + n);
    Unscramble(plain.data() + 1, plain.size() - 1, plain[0]);
    return DecodePlainRequest(plain.data(), plain.size());
}

namespace {
// Data bytes low first, at most 8 of them.
uint64_t Unsigned(const std::vector<uint8_t>& data) {
    uint64_t u = 0;
    // Bytes past the eighth are ignored.
    for (size_t i = 0; i < data.size() && i < 8; ++i) u |= uint64_t{data[i]} << (8 * i);
    return u;
}
}  // namespace

int64_t RequestValue(const DecodedRequest& r) {
    const uint64_t u = Unsigned(r.data);
    switch (r.data.size()) {
    // Sign follows width: {0xFF} gives -1 and {0xFF, 0xFF} gives -1, but a 3-byte {0xFF, 0xFF,
    // 0xFF} stays 16777215.
    case 1: return static_cast<int8_t>(u);
    case 2: return static_cast<int16_t>(u);
    case 4: return static_cast<int32_t>(u);
    default: return static_cast<int64_t>(u);
    }
}

std::string RequestText(const DecodedRequest& r) {
    const auto hex = [&r] {
        std::string s = HexBytes(r.data.data(), r.data.size());
        // Drops the blank HexBytes leaves after the last byte.
        if (!s.empty()) s.pop_back();
        return s;
    };
    const auto option = [&r] {
        return std::to_string(r.data.empty() ? 0 : r.data[0] | (r.data.size() > 1 ? r.data[1] << 8 : 0));
    };
    const std::string id = std::to_string(r.id);
    const size_t width = r.data.size();
    switch (r.command) {
    case CmdCommTest:
        return r.data.empty() ? "A" : "A=" + hex();
    case CmdRead:
        return "C" + id;
    case CmdWrite:
        if (width == 1 || width == 2 || width == 4) return "D" + id + "=" + std::to_string(RequestValue(r));
        return "D" + id + "=" + hex();
    case CmdEeprom:
        return "G" + option();
    case CmdStudy:
        return "H" + option();
    case CmdTrace: {
        if (r.data.empty()) return "T" + id + "?";
        // Trace items are codes and bit fields: hex, unsigned.
        char value[24];
        // "=0x", up to 16 hex digits and the terminator fit in 24 bytes.
        std::snprintf(value, sizeof value, "=0x%llX", static_cast<unsigned long long>(Unsigned(r.data)));
        return "T" + id + value;
    }
    default: {
        char code[8];
        // "?0x" plus two digits and the terminator needs 6 of the 8 bytes.
        std::snprintf(code, sizeof code, "?0x%02X", r.command);
        return r.data.empty() ? code : code + ("=" + hex());
    }
    }
}

std::string CommandLabel(const CommandRecord& r) {
    switch (r.Command) {
    case CmdCommTest:
        return "Communications Test";
    case CmdRead:
        // Ids above 269 get a fixed label so ParamNames, which has 270 entries, is never read past
        // its end.
        return r.ParamId > 269 ? "Read Not identified id" : std::string("Read ") + ParamNames[r.ParamId];
    case CmdWrite:
        return r.ParamId > 269 ? "Set Not identified id" : std::string("Set ") + ParamNames[r.ParamId];
    case CmdEeprom:
        switch (OptionWord(r)) {
        case 0: return "EEPROM read";
        case 1: return "EEPROM write";
        case 2: return "recover";
        default: return " Not identified opt";
        }
    case CmdStudy:
        return OptionWord(r) == 0 ? "Study parameters" : " Not identified opt";
    case CmdTrace:
        if (r.ParamId > 16) return " Not identified id";
        // A trace record with data is a set and one without is a get.
        return std::string(r.DataLen != 0 ? "Set " : "Get ") + TraceNames[r.ParamId];
    default:
        return std::string();
    }
}

std::string LogTimestamp(std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    const long long ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    // Forces the millisecond part into 0..999 even before the epoch: -1 ms gives 999 ms within
    // second -1.
    const long long msOfSecond = ((ms % 1000) + 1000) % 1000;
    const std::time_t seconds = static_cast<std::time_t>((ms - msOfSecond) / 1000);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char buf[24];
    // "HH:MM:SS-mmmm " is 14 characters; %.4d pads, so 5 ms prints as 0005.
    std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d-%.4d ", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(msOfSecond));
    return buf;
}

std::string LogTimestamp() { return LogTimestamp(std::chrono::system_clock::now()); }

std::string HexBytes(const uint8_t* bytes, size_t count) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    // Three characters per byte, including the trailing blank; a count of 0 gives an empty string.
    s.resize(count * 3);
    for (size_t i = 0; i < count; ++i) {
        s[3 * i] = kDigits[bytes[i] >> 4];
        s[3 * i + 1] = kDigits[bytes[i] & 0x0F];
        s[3 * i + 2] = ' ';
    }
    return s;
}

}  // namespace ordalis
