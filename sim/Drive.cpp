/*
 * Simulates one drive on the bus. Handle passes each command to Read, Write, EepromOp, Study or
 * Trace, which check the request length first. Every method given a time calls Advance before its
 * side effects, so temperature drift and tuning progress are brought up to that moment. Two
 * parameter sets are kept: working_ answers reads and writes, and eeprom_ changes only through
 * EepromOp and PowerOnFrom. One random engine, seeded per address, supplies the motor spread, the
 * measurement noise and the pulse input.
 */
#include "sim/Drive.h"

#include <algorithm>
#include <cmath>

#include "link/CommandRecord.h"

namespace ordalis::sim {

namespace {
// The order Cp, Ci, Ls, Rs is the index used by tune_.From, tune_.To and the stage array in
// Advance.
constexpr uint16_t kTunedIds[4] = {param::Cp, param::Ci, param::Ls, param::Rs};
// The only values a write of the baud-rate parameter accepts.
constexpr int32_t kRates[] = {9600, 19200, 38400, 57600, 115200};

// Parameter 137 bits that stop the motor: the faults and both disables.
constexpr uint16_t kStopMask = (1u << StatusWordBit::OverCurrent) | (1u << StatusWordBit::UnderVoltage) |
                               (1u << StatusWordBit::OverVoltage) | (1u << StatusWordBit::PhaseA) |
                               (1u << StatusWordBit::PhaseB) | (1u << StatusWordBit::ExternalDisable) |
                               (1u << StatusWordBit::SoftwareDisable) | (1u << StatusWordBit::OverTemperature) |
                               (1u << StatusWordBit::EepromError) | (1u << StatusWordBit::OtherFault);

// Little-endian: bytes {0x34, 0x12} give 0x1234.
uint16_t U16(const uint8_t* d) { return static_cast<uint16_t>(d[0] | d[1] << 8); }
}  // namespace

// eeprom_ is declared after working_, so it starts from the factory values already built there.
// Multiplying by address + 1 makes drives sharing one seed draw different sequences.
Drive::Drive(uint8_t address, const ModelProfile& model, uint64_t seed)
    : address_(address), model_(model), working_(FactoryDefaults(model, address)), eeprom_(working_),
      rng_(seed ^ (0x5DEECE66Dull * (address + 1))), temperature_(model.Temperature),
      recorder_(model.SampleResolution)
{
    // The motor on this drive differs a little from the one the defaults were made for.
    std::uniform_real_distribution<double> spread(0.96, 1.04);
    // Each value lies within 4% of the model's: a TrueLs of 1000 gives 960 to 1040. Study later
    // tunes toward these values, not toward the defaults.
    measuredLs_ = static_cast<int16_t>(std::lround(model.TrueLs * spread(rng_)));
    measuredRs_ = static_cast<int16_t>(std::lround(model.TrueRs * spread(rng_)));
    lineRate_ = static_cast<int32_t>(working_.Get(param::BaudRate));
}

void Drive::PowerOnFrom(const ParameterSet& image)
{
    for (const auto& [id, e] : image.Entries()) {
        // Runtime parameters and ids this model's set lacks are skipped, so an image from another
        // model only sets what they share.
        if (IsRuntimeParameter(id) || !working_.Has(id)) continue;
        working_.Set(id, e.Value);
        eeprom_.Set(id, e.Value);
    }
    lineRate_ = static_cast<int32_t>(working_.Get(param::BaudRate));
}

double Drive::NoiseUnit() { return std::uniform_real_distribution<double>(-1.0, 1.0)(rng_); }

bool Drive::Disabled() const { return (working_.Get(param::StatusWord) & kStopMask) != 0; }

bool Drive::GeneratorRunning() const
{
    return working_.Get(param::WorkMode) == WorkModeValue::GeneratorOn && !Disabled();
}

// The generator-speed value times 60 / 4000: 4000 gives 60 rpm. A negative value gives negative
// rpm, which Value and Motion read as direction.
double Drive::GeneratorRpm() const { return double(working_.Get(param::GeneratorSpeed)) * 60.0 / 4000.0; }

void Drive::Advance(double nowMs)
{
    // dt is never negative and lastAdvanceMs_ never moves back, so an out-of-order call neither
    // rewinds the temperature nor counts time twice.
    const double dt = std::max(0.0, nowMs - lastAdvanceMs_);
    lastAdvanceMs_ = std::max(lastAdvanceMs_, nowMs);
    // The heat sink warms up after power-on and follows the load, with a time constant
    // of a minute and a half.
    const double target = model_.Temperature + (GeneratorRunning() ? 120.0 : 40.0);
    // Exponential approach: after 90 s, 1 - e^-1, about 63%, of the gap to the target is closed.
    // In 0.1 degC units the load adds 12 degrees when running, 4 when idle.
    temperature_ += (target - temperature_) * (1.0 - std::exp(-dt / 90000.0));

    if (tune_.Active) {
        // Resistance first, then inductance, then the gains computed from both.
        const double f = std::clamp((nowMs - tune_.StartMs) / kTuneMs, 0.0, 1.0);
        const double stage[4] = {std::clamp((f - 0.8) / 0.2, 0.0, 1.0), std::clamp((f - 0.8) / 0.2, 0.0, 1.0),
                                 std::clamp((f - 0.4) / 0.4, 0.0, 1.0), std::clamp(f / 0.4, 0.0, 1.0)};
        for (int i = 0; i < 4; ++i)
            working_.Set(kTunedIds[i], std::llround(tune_.From[i] + (tune_.To[i] - tune_.From[i]) * stage[i]));
        // Active clears only once Advance sees the end. Tuning() also compares the time, so it
        // turns false at the end even before the next Advance.
        if (f >= 1.0) tune_.Active = false;
    }
}

int64_t Drive::Value(uint16_t id, double nowMs)
{
    Advance(nowMs);
    const int64_t stored = working_.Get(id);
    switch (id) {
    case param::BusVoltage: {
        // Running lowers the bus value by 1%, and noise of up to 25 units either way is added. The
        // result is clamped to 0..65535, the range of a 16-bit read.
        const double sag = GeneratorRunning() ? 0.99 : 1.0;
        return std::clamp<int64_t>(std::llround(stored * sag + 25 * NoiseUnit()), 0, UINT16_MAX);
    }
    case param::Temperature:
        return std::llround(temperature_ + 0.6 * NoiseUnit());
    case param::Inputs: {
        if (!GeneratorRunning()) return stored;
        // Pulses arrive while the motor turns; the direction input follows the sign.
        int64_t v = stored & ~int64_t{(1 << InputsBit::Pulse) | (1 << InputsBit::Direction)};
        if (NoiseUnit() > 0) v |= 1 << InputsBit::Pulse;
        if (GeneratorRpm() >= 0) v |= 1 << InputsBit::Direction;
        return v;
    }
    default:
        return stored;
    }
}

MotionSnapshot Drive::Motion(double nowMs) const
{
    MotionSnapshot m;
    m.GeneratorOn = GeneratorRunning();
    m.GeneratorRpm = GeneratorRpm();
    const int64_t lines = working_.Get(param::EncoderLines);
    // Four counts per encoder line: 1000 lines give 4000 counts. A missing or non-positive line
    // count falls back to 4000.
    m.CountsPerRev = lines > 0 ? 4.0 * double(lines) : 4000.0;
    m.PolePairs = std::max<int64_t>(1, working_.Get(param::PolePairs));
    m.BusVolts = working_.Get(param::BusVoltage) / 100.0;
    m.CurrentAmps = Disabled() ? 0.0 : working_.Get(param::ContCurrent) / 100.0;
    m.LsHenry = working_.Get(param::Ls) / 1e5;
    m.RsOhm = working_.Get(param::Rs) / 100.0;
    m.StartSeconds = nowMs / 1000.0;
    // Address in the top bits and the time in ms below, so each capture of each drive gets its own
    // noise seed.
    m.Seed = (uint64_t(address_) << 48) ^ static_cast<uint64_t>(std::llround(nowMs));
    return m;
}

Answer Drive::Handle(uint8_t command, const uint8_t* data, size_t count, double nowMs)
{
    switch (command) {
    // A communication test only needs an empty success answer.
    case CmdCommTest: return Answer::Done();
    case CmdRead: return Read(data, count, nowMs);
    case CmdWrite: return Write(data, count, nowMs);
    case CmdEeprom: return EepromOp(data, count);
    case CmdStudy: return Study(data, count, nowMs);
    case CmdTrace: return Trace(data, count, nowMs);
    default: return Answer::Fail(Condition::BadCommand);
    }
}

// The payload must be exactly the two-byte id. Refusal is checked before the lookup, so a refused
// id fails the same way whether it exists or not.
Answer Drive::Read(const uint8_t* data, size_t count, double nowMs)
{
    if (count != 2) return Answer::Fail(Condition::BadLength);
    const uint16_t id = U16(data);
    if (refused_.count(id)) return Answer::Fail(Condition::Refused);
    const ParameterSet::Entry* e = working_.Find(id);
    if (!e) return Answer::Fail(Condition::UnknownId);
    if (e->Kind == ValueKind::Text) return Answer::Done(working_.Bytes(id));
    const uint64_t v = static_cast<uint64_t>(Value(id, nowMs));
    // Width bytes, low byte first: a width-2 value 0x1234 gives {0x34, 0x12}. A negative value
    // sends the low bytes of its two's complement.
    std::vector<uint8_t> out(e->Width);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
    return Answer::Done(std::move(out));
}

Answer Drive::Write(const uint8_t* data, size_t count, double nowMs)
{
    // The id plus 1 to Width value bytes. The checks run in order: refusal, unknown id, read-only,
    // length and range. The first failure is the answer, and nothing is stored.
    if (count < 3) return Answer::Fail(Condition::BadLength);
    const uint16_t id = U16(data);
    if (refused_.count(id) || refusedWrites_.count(id)) return Answer::Fail(Condition::Refused);
    const ParameterSet::Entry* e = working_.Find(id);
    if (!e) return Answer::Fail(Condition::UnknownId);
    if (IsReadOnlyParameter(id)) return Answer::Fail(Condition::ReadOnly);
    const size_t n = count - 2;
    if (n > e->Width) return Answer::Fail(Condition::BadLength);
    const int64_t v = ParameterSet::FromBytes(e->Kind, data + 2, n);
    if (!ParameterSet::Fits(e->Kind, e->Width, v)) return Answer::Fail(Condition::BadValue);

    // Tuning progress is applied first, so a write to a tuned parameter that stops tuning keeps
    // the values reached so far.
    Advance(nowMs);
    Answer answer = Answer::Done();
    switch (id) {
    case param::BaudRate:
        if (std::find(std::begin(kRates), std::end(kRates), v) == std::end(kRates))
            return Answer::Fail(Condition::BadValue);
        // Answered at the old rate; the new one holds from the next frame.
        answer.NewLineRate = static_cast<int32_t>(v);
        break;
    case param::WorkMode:
        if (v != WorkModeValue::GeneratorOn && v != WorkModeValue::GeneratorOff)
            return Answer::Fail(Condition::BadValue);
        break;
    case param::StatusWord:
        // Clearing bit 11 clears its code with it.
        if (!(v & (1 << StatusWordBit::OtherFault))) working_.Set(param::FaultCode, 0);
        break;
    case param::Cp:
    case param::Ci:
    case param::Ls:
    case param::Rs:
        tune_.Active = false;  // a write during the tuning ends it
        break;
    default:
        break;
    }
    // Each accepted write is stored as given, the baud-rate value included.
    working_.Set(id, v);
    return answer;
}

Answer Drive::EepromOp(const uint8_t* data, size_t count)
{
    if (count < 2) return Answer::Fail(Condition::BadLength);
    // 0 reloads the working set from the EEPROM, 1 stores it, and 2 restores factory values.
    // Runtime parameters are untouched in every case, and other subcommands fail.
    switch (U16(data)) {
    case 0:  // read: the stored parameters become the working ones
        for (const auto& [id, e] : eeprom_.Entries())
            if (!IsRuntimeParameter(id)) working_.Set(id, e.Value);
        return Answer::Done();
    case 1:  // write
        for (const auto& [id, e] : working_.Entries())
            if (!IsRuntimeParameter(id)) eeprom_.Set(id, e.Value);
        if (OnEepromWrite) OnEepromWrite(*this);
        return Answer::Done();
    case 2: {  // recover: factory values into the working set
        const ParameterSet factory = FactoryDefaults(model_, address_);
        for (const auto& [id, e] : factory.Entries())
            if (!IsRuntimeParameter(id) && id != param::BaudRate) working_.Set(id, e.Value);
        return Answer::Done();
    }
    default:
        return Answer::Fail(Condition::BadCommand);
    }
}

Answer Drive::Study(const uint8_t* data, size_t count, double nowMs)
{
    if (count < 2) return Answer::Fail(Condition::BadLength);
    // Only subcommand 0 is accepted. Tuning is refused while the drive is disabled or faulted, or
    // while the previous run still has Active set.
    if (U16(data) != 0) return Answer::Fail(Condition::BadCommand);
    Advance(nowMs);
    if (Disabled()) return Answer::Fail(Condition::DisabledOrFault);
    if (tune_.Active) return Answer::Fail(Condition::Busy);
    tune_.Active = true;
    tune_.StartMs = nowMs;
    // Each target keeps the model's default ratio. With a model Cp of 500, an Ls of 100 and a
    // measured Ls of 104, Cp becomes 520. A zero model Ls or Rs falls back to ratio 5 or 1, and
    // the result is clamped to 1..32767.
    const double lsScale = model_.Ls > 0 ? double(model_.Cp) / model_.Ls : 5.0;
    const double rsScale = model_.Rs > 0 ? double(model_.Ci) / model_.Rs : 1.0;
    const int64_t to[4] = {std::clamp<int64_t>(std::llround(measuredLs_ * lsScale), 1, INT16_MAX),
                           std::clamp<int64_t>(std::llround(measuredRs_ * rsScale), 1, INT16_MAX), measuredLs_,
                           measuredRs_};
    for (int i = 0; i < 4; ++i) {
        // Starting from the current working values, Advance moves each parameter from here to its
        // target.
        tune_.From[i] = working_.Get(kTunedIds[i]);
        tune_.To[i] = to[i];
    }
    return Answer::Done();
}

Answer Drive::Trace(const uint8_t* data, size_t count, double nowMs)
{
    if (count < 2) return Answer::Fail(Condition::BadLength);
    Advance(nowMs);
    // The first two bytes select the recorder's subcommand, and the rest go to it with a snapshot
    // of the motor at this moment.
    return recorder_.Handle(U16(data), data + 2, count - 2, nowMs, Motion(nowMs));
}

}  // namespace ordalis::sim
