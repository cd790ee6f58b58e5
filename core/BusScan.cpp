#include "core/BusScan.h"

#include <algorithm>

#include "core/Deferred.h"
#include "core/ParameterCatalogue.h"

namespace ordalis {

namespace {
constexpr uint8_t kDefaultTimeoutMs = 200;
constexpr uint8_t kDefaultRetries = 3;
// Re-sends of a probe that got no answer, at every rate alike: a lost answer on a lossy
// line must not make a drive at a later rate look silent.
constexpr uint8_t kProbeRetries = 1;
}  // namespace

const std::vector<int32_t>& BusScan::Rates() {
    // The values parameter 53 takes, from the catalogue.
    static const std::vector<int32_t> rates = [] {
        std::vector<int32_t> r;
        for (int64_t c : FindCatalogueEntry(pid::BaudRate)->choices) r.push_back(static_cast<int32_t>(c));
        return r;
    }();
    return rates;
}

BusScan::BusScan(Session& state, QObject* parent) : QObject(parent), state_(state) {
    // Two bytes of the communication test, as the address search sends it.
    probe_ = {CmdCommTest, 0, 2, probeData_, sizeof probeData_,
              [this](uint16_t status, const uint8_t*, uint8_t) { ProbeDone(status); }};
    const FieldRef name = state_.mirror.Field(pid::ModelName);
    const ParamInfo* info = FindParameter(pid::ModelName);
    modelRead_ = {CmdRead, pid::ModelName, info ? info->ReadLen : uint8_t{0}, name.Data, name.Capacity,
                  [this](uint16_t status, const uint8_t*, uint8_t) { ModelDone(status); }};
    modelRead_.TextTarget = true;
}

BusScan::~BusScan() { Stop(); }

PortOpenError BusScan::Start(const QString& portName, int32_t rate, bool allRates, int first, int last) {
    if (scanning_) return PortOpenError::Other;
    SerialPort& port = state_.Port();
    port.Close();
    port.SetCommName(portName.toStdString());
    port.SetBaudRate(rate);
    if (const PortOpenError e = port.Open(); e != PortOpenError::None) return e;
    portRate_ = rate;
    rates_ = {rate};
    if (allRates)
        for (int32_t r : Rates())
            if (r != rate) rates_.push_back(r);
    // Every byte that comes in is counted before the link parses it: bytes without an
    // answer are what tells a drive at another rate from an empty address.
    linkReceiver_ = port.OnReceiveData;
    port.OnReceiveData = [this](const uint8_t* bytes, size_t count) {
        bytesSeen_ += count;
        if (linkReceiver_) linkReceiver_(bytes, count);
    };
    state_.link.SetRunTimeout(kProbeTimeoutMs);
    results_.clear();
    last_ = std::clamp(last, 0, 15);
    current_ = ScanResult{};
    current_.address = std::clamp(first, 0, 15);
    rateIndex_ = 0;
    scanning_ = true;
    ++generation_;
    ProbeNow();
    return PortOpenError::None;
}

void BusScan::ProbeNow() {
    DriveLink& link = state_.link;
    link.ResetLink();
    link.SlaveAddress = static_cast<uint8_t>(current_.address);
    link.SetRunRetries(kProbeRetries);
    state_.Port().SetBaudRate(rates_[rateIndex_]);
    bytesSeen_ = 0;
    emit Probing(current_.address, rates_[rateIndex_]);
    link.SendRunList(&probe_, 1);
}

void BusScan::ProbeDone(uint16_t status) {
    if (!scanning_ || status == Sent || status == Retrying) return;
    const uint64_t generation = generation_;
    if (status == NoAnswer) {
        if (bytesSeen_ > 0) current_.garbledRates.push_back(rates_[rateIndex_]);
        RunDeferred(this, [this, generation] {
            if (generation == generation_ && scanning_) NextRateOrAddress();
        });
        return;
    }
    // An answer, even one with a condition code, is a drive at this address and rate.
    current_.verdict = ScanVerdict::Found;
    current_.rate = rates_[rateIndex_];
    RunDeferred(this, [this, generation] {
        if (generation != generation_ || !scanning_) return;
        state_.mirror.SetModelName({});
        state_.link.ResetLink();
        state_.link.SetRunRetries(kProbeRetries);
        state_.link.SendRunList(&modelRead_, 1);
    });
}

void BusScan::ModelDone(uint16_t status) {
    if (!scanning_ || status == Sent || status == Retrying) return;
    if (status == Answered) current_.model = QString::fromStdString(state_.mirror.ModelName());
    const uint64_t generation = generation_;
    RunDeferred(this, [this, generation] {
        if (generation == generation_ && scanning_) AddressFinished();
    });
}

void BusScan::NextRateOrAddress() {
    if (++rateIndex_ < rates_.size()) {
        ProbeNow();
        return;
    }
    current_.verdict = current_.garbledRates.empty() ? ScanVerdict::Silent : ScanVerdict::Garbled;
    AddressFinished();
}

void BusScan::AddressFinished() {
    results_.push_back(current_);
    emit AddressDone(current_);
    // Drives on one bus mostly share a rate: the next address is tried at this one first,
    // so a bus at 115200 is not probed at four other rates per drive.
    if (current_.verdict == ScanVerdict::Found) {
        const auto at = std::find(rates_.begin(), rates_.end(), current_.rate);
        if (at != rates_.end()) std::rotate(rates_.begin(), at, at + 1);
    }
    if (current_.address < last_) {
        const int next = current_.address + 1;
        current_ = ScanResult{};
        current_.address = next;
        rateIndex_ = 0;
        ProbeNow();
        return;
    }
    Restore();
    RunDeferred(this, [this] { emit Finished(); });
}

void BusScan::Restore() {
    SerialPort& port = state_.Port();
    state_.link.ResetLink();
    state_.link.SetRunTimeout(kDefaultTimeoutMs);
    state_.link.SetRunRetries(kDefaultRetries);
    port.Close();
    port.SetBaudRate(portRate_);
    port.OnReceiveData = linkReceiver_;
    linkReceiver_ = nullptr;
    scanning_ = false;
    ++generation_;
}

void BusScan::Stop() {
    if (scanning_) Restore();
}

}  // namespace ordalis
