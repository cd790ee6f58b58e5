/*
 * Builds every command record once in the constructor and exposes them as CommandList views, each
 * a pointer and a count, into member arrays and into writes_. Read and write records point
 * straight at the mirror's fields, and trace records at the trace block's fields, so the link
 * moves data in and out of the model through those fields. A record completes either through
 * Common, which reacts only to a lost link, or through a Slot, which forwards to a DriveCallbacks
 * place. Both the lists and the callbacks refer to this object's own storage, so it cannot be
 * copied and must outlive any queued list.
 */
#include "model/CommandLists.h"

#include <algorithm>

namespace ordalis {

namespace {

// Views the whole array: the list borrows a.data(), so it is valid only while the array it came
// from exists.
template <size_t N>
CommandList ListOf(const std::array<CommandRecord, N>& a)
{
    return {a.data(), static_cast<int>(N)};
}

// A null record gives a list of zero records rather than one that points at nothing.
CommandList One(const CommandRecord* r) { return {r, r ? 1 : 0}; }

// Read-back order. The first eighteen ids are common to both lists.
constexpr uint16_t kReadBack24[24] = {0,  1,  37, 38, 39, 40, 41, 42, 43, 44,  54,  56,
                                      57, 58, 59, 60, 70, 71, 90, 91, 127, 128, 129, 130};
constexpr uint16_t kReadBack34[34] = {0,   1,   37,  38,  39,  40,  41,  42,  43,  44,  54,  56,
                                      57,  58,  59,  60,  70,  71,  127, 128, 129, 131, 132, 133,
                                      134, 97,  98,  99,  135, 136, 137, 138, 154, 160};
// Order of the values in a parameter file.
constexpr uint16_t kWriteBack[14] = {0, 1, 97, 127, 128, 135, 39, 136, 131, 133, 132, 134, 98, 99};

}  // namespace

CommandLists::CommandLists(ParameterMirror& mirror, TraceBlock& trace, DriveCallbacks& callbacks)
    : mirror_(mirror), trace_(trace), callbacks_(callbacks)
{
    // The comm test sends all four bytes of commTestData_ and reports only through Common; the
    // baud write and then the model-name read follow it.
    probe_[0] = {CmdCommTest, 0, 4, commTestData_, sizeof commTestData_, Common()};
    probe_[1] = Write(pid::BaudRate, Slot(callbacks_.BaudSwitchStep));
    probe_[2] = Read(pid::ModelName, ModelNameRead());
    // Set after Read, which builds a plain record; this is the only record that asks the link to
    // clear the field behind a copied name.
    probe_[2].TextTarget = true;
    // The address test sends only the first two bytes of the test data.
    addressTest_[0] = {CmdCommTest, 0, 2, commTestData_, sizeof commTestData_,
                       Slot(callbacks_.AddressSearchStep)};
    // Each loop indexes its id table by the size of its record array, so kReadBack24, kReadBack34
    // and kWriteBack must keep the lengths of readBack24_, readBack34_ and writeBack_.
    for (size_t i = 0; i < readBack24_.size(); ++i)
        readBack24_[i] = Read(kReadBack24[i], Slot(callbacks_.ReadBackStep));
    for (size_t i = 0; i < readBack34_.size(); ++i)
        readBack34_[i] = Read(kReadBack34[i], Slot(callbacks_.ReadBackStep));

    // Only the last read, FaultCode, carries PollStatusDone, so the slot runs once per pass, after
    // all five reads; in pollPara_ below, Rs plays the same part for PollParaDone.
    pollStatus_ = {Read(pid::BusVoltage, Common()), Read(pid::Temperature, Common()), Read(pid::Inputs, Common()),
                   Read(pid::StatusWord, Common()), Read(pid::FaultCode, Slot(callbacks_.PollStatusDone))};
    pollPara_ = {Read(pid::Cp, Common()), Read(pid::Ci, Common()), Read(pid::Ls, Common()),
                 Read(pid::Rs, Slot(callbacks_.PollParaDone))};

    for (size_t i = 0; i < writeBack_.size(); ++i)
        writeBack_[i] = Write(kWriteBack[i], Slot(callbacks_.WriteBackStep));
    eepromSave_[0] = {CmdEeprom, 0, 2, eepromWriteOp_, sizeof eepromWriteOp_, Common()};
    status137_[0] = Write(pid::StatusWord, Common());
    autoTune_[0] = {CmdStudy, 0, 2, studyOp_, sizeof studyOp_, Common()};

    // speed_ and generator_ each build their own GeneratorSpeed record, so the two lists never
    // share a record.
    speed_[0] = Write(pid::GeneratorSpeed, Common());
    generator_ = {Write(pid::GeneratorSpeed, Common()), Write(pid::WorkMode, Common())};
    antiRes_ = {Write(pid::Res1Amplitude, Common()),
                Write(pid::Res1Phase, Common()),
                Write(pid::Res2Amplitude, Common()),
                Write(pid::Res2Phase, Common())};
    motorRead_ = {Read(pid::Ls, Common()), Read(pid::Rs, Common()), Read(pid::EncoderLines, Common()),
                  Read(pid::PolePairs, Common())};

    traceSetup_[0] = TraceGet(TraceId::ChannelNum, Common());
    traceSetup_[1] = TraceGet(TraceId::SampleResolution, Common());
    // Channel records use the channel as trace id and a 2-byte payload; for channels 0..5 they
    // fill indices 2 to 7, so the fixed records sit at 8 and 9.
    for (uint16_t ch = 0; ch < TraceChannels; ++ch) traceSetup_[2 + ch] = TraceSet(ch, 2, Common());
    traceSetup_[8] = TraceGet(TraceId::MaxSamples, Slot(callbacks_.MaxSamplesDone));
    traceSetup_[9] = TraceSet(TraceId::SampPeriod, 2, Common());
    // Each channel gets its own three records: its variable, then MaxSamples with MaxSamplesDone,
    // then the sample period, the same order as the end of traceSetup_.
    for (uint16_t ch = 0; ch < TraceChannels; ++ch)
        traceVariable_[ch] = {TraceSet(ch, 2, Common()),
                              TraceGet(TraceId::MaxSamples, Slot(callbacks_.MaxSamplesDone)),
                              TraceSet(TraceId::SampPeriod, 2, Common())};
    traceTime_ = {TraceSet(TraceId::SampPeriod, 2, Common()), TraceSet(TraceId::TrigDelay, 2, Common())};
    // The start sequence sets TraceStatus, checks it, reads the available sample count, checks the
    // status again, then requests SamplesData with a 4-byte payload; each step has its own slot.
    traceStart_ = {TraceSet(TraceId::TraceStatus, 2, Slot(callbacks_.TraceStartDone)),
                   TraceGet(TraceId::TraceStatus, Slot(callbacks_.TraceStatusCheck1)),
                   TraceGet(TraceId::AvidSamples, Slot(callbacks_.AvidSamplesDone)),
                   TraceGet(TraceId::TraceStatus, Slot(callbacks_.TraceStatusCheck2)),
                   TraceSet(TraceId::SamplesData, 4, Slot(callbacks_.SamplesDataDone))};

    // writeIds_ and writes_ grow together, so one index names the same parameter in both; text
    // parameters get no write record.
    for (const ParamInfo& p : KnownParameters()) {
        if (p.Type == ParamType::Text) continue;
        writeIds_.push_back(p.Id);
        writes_.push_back(Write(p.Id, Common()));
    }

    // From here the public lists hold pointers into the member arrays and are valid only while
    // this object lives.
    ProbeList = ListOf(probe_);
    AddressTestList = ListOf(addressTest_);
    ReadBackList24 = ListOf(readBack24_);
    ReadBackList34 = ListOf(readBack34_);
    PollMonitorList = ListOf(pollStatus_);
    // The last two poll records, StatusWord and FaultCode at indices 3 and 4, viewed in place:
    // both poll lists end with the same FaultCode record and so with the same PollStatusDone.
    PollStatusList = {pollStatus_.data() + 3, 2};
    PollParaList = ListOf(pollPara_);
    WriteBackList = ListOf(writeBack_);
    EepromSaveList = ListOf(eepromSave_);
    // Both lists view the one status137_ record, so they send the same id from the same mirror
    // field.
    FreeMotorList = ListOf(status137_);
    ClearFaultList = ListOf(status137_);
    AutoTuneList = ListOf(autoTune_);
    SpeedWriteList = ListOf(speed_);
    GeneratorList = ListOf(generator_);
    // Single-record views into antiRes_; these are different records from WriteParam131List to
    // WriteParam134List, which point into writes_, although both sets write the same mirror
    // fields.
    AntiResAmp1List = One(&antiRes_[0]);
    AntiResPhase1List = One(&antiRes_[1]);
    AntiResAmp2List = One(&antiRes_[2]);
    AntiResPhase2List = One(&antiRes_[3]);
    MotorReadList = ListOf(motorRead_);
    TraceSetupList = ListOf(traceSetup_);
    TraceTimeList = ListOf(traceTime_);
    TraceStartList = ListOf(traceStart_);

    // These lookups must come after the KnownParameters loop: before it, writeIds_ is empty and
    // each of them would be an empty list.
    WriteParam135List = WriteParamList(pid::MicroStep);
    WriteParam39List = WriteParamList(pid::IdleDelay);
    WriteParam136List = WriteParamList(pid::IdleCurrent);
    WriteParam0List = WriteParamList(pid::Cp);
    WriteParam1List = WriteParamList(pid::Ci);
    WriteParam127List = WriteParamList(pid::Ls);
    WriteParam128List = WriteParamList(pid::Rs);
    WriteParam99List = WriteParamList(pid::PulseOptions);
    WriteParam98List = WriteParamList(pid::Smoothing);
    WriteParam97List = WriteParamList(pid::PulseMode);
    WriteParam90List = WriteParamList(pid::Pp);
    WriteParam91List = WriteParamList(pid::Vff);
    WriteParam70List = WriteParamList(pid::Vp);
    WriteParam71List = WriteParamList(pid::Vi);
    WriteParam131List = WriteParamList(pid::Res1Amplitude);
    WriteParam132List = WriteParamList(pid::Res1Phase);
    WriteParam133List = WriteParamList(pid::Res2Amplitude);
    WriteParam134List = WriteParamList(pid::Res2Phase);
}

void CommandLists::CommonCallback(uint16_t status, const uint8_t*, uint8_t)
{
    // Data and length are ignored; any status other than NoAnswer passes without effect.
    if (status != NoAnswer) return;
    callbacks_.LinkLost();
}

CommandList CommandLists::TraceVariableList(int channel) const
{
    // Negative or too large channels give a default-built list instead of indexing past
    // traceVariable_.
    if (channel < 0 || channel >= TraceChannels) return {};
    return ListOf(traceVariable_[static_cast<size_t>(channel)]);
}

CommandList CommandLists::WriteParamList(uint16_t id) const
{
    // A linear search over the non-text ids; if an id appeared twice, the first record would be
    // returned.
    const auto it = std::find(writeIds_.begin(), writeIds_.end(), id);
    if (it == writeIds_.end()) return {};
    // The offset into writeIds_ is the index into writes_, since the constructor fills both
    // together; the pointer stays valid because writes_ is not resized after construction.
    return One(&writes_[static_cast<size_t>(it - writeIds_.begin())]);
}

// The answer's length decides how much of the name arrives; the link clears the rest of
// the field behind a copied name (the record's TextTarget), and only then, so an answer
// that copies nothing leaves the name as it was.
CompletionCallback CommandLists::ModelNameRead()
{
    return Slot(callbacks_.IdentifyDone);
}

CompletionCallback CommandLists::Common()
{
    // Captures this, so each record built with it calls back into this object, which has to
    // outlive those records.
    return [this](uint16_t status, const uint8_t* data, uint8_t length) { CommonCallback(status, data, length); };
}

// The slot is read when the record completes, not when the list is built.
CompletionCallback CommandLists::Slot(const CompletionSlot& slot)
{
    // Holds only a reference to the slot inside callbacks_, so the DriveCallbacks object must
    // outlive every record made here.
    return [&slot](uint16_t status, const uint8_t* data, uint8_t length) { slot(status, data, length); };
}

CommandRecord CommandLists::Read(uint16_t id, CompletionCallback cb)
{
    const FieldRef f = mirror_.Field(id);
    const ParamInfo* p = FindParameter(id);
    // The reply length comes from the parameter table; an id the table does not know gets length 0
    // but still targets its mirror field.
    return {CmdRead, id, p ? p->ReadLen : uint8_t{0}, f.Data, f.Capacity, std::move(cb)};
}

CommandRecord CommandLists::Write(uint16_t id, CompletionCallback cb)
{
    const FieldRef f = mirror_.Field(id);
    // The write length is the field's capacity, clamped to 255 to fit a uint8_t: a 2-byte field
    // sends 2, and a 300-byte field would send 255.
    return {CmdWrite, id, static_cast<uint8_t>(std::min<uint16_t>(f.Capacity, 255)), f.Data, f.Capacity,
            std::move(cb)};
}

CommandRecord CommandLists::TraceGet(uint16_t traceId, CompletionCallback cb)
{
    const FieldRef f = trace_.Field(traceId);
    // A get sends no payload (length 0) and its answer lands in the trace block's field.
    return {CmdTrace, traceId, 0, f.Data, f.Capacity, std::move(cb)};
}

CommandRecord CommandLists::TraceSet(uint16_t traceId, uint8_t len, CompletionCallback cb)
{
    const FieldRef f = trace_.Field(traceId);
    return {CmdTrace, traceId, len, f.Data, f.Capacity, std::move(cb)};
}

}  // namespace ordalis
