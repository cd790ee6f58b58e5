#pragma once
// The one way to the drive once it is read back. Everything a window, the capture, the
// file write-back or the EEPROM save wants from the drive is a request here; nothing else
// loads the Lev2Queue or, after the read-back, the RunQueue. The rules between jobs live
// here and nowhere else:
//
//   job              waits for                      excludes                ends with
//   parameter write  its turn on the Lev2Queue      -                       done / refused (reported,
//                                                                           read back) / no answer / dropped
//   parameter read   its turn on the Lev2Queue      -                       done / refused / no answer / dropped
//   drive command    its turn on the Lev2Queue      -                       done / refused (its stored values
//                                                                           put back) / no answer / dropped
//   EEPROM save      its turn, and the end of a     -                       done / refused / no answer / dropped
//                    write-back asked for before
//   file write-back  a running capture's next       a capture (refused      its records' statuses (WriteBack);
//                    answer (which ends it)         while it runs); writes  it sends the file's values from a
//                                                   of its parameters       copy of its own; refused records
//                                                   still waiting           are read back at its end
//   capture lists    the capture's list running     a write-back            ended by its owner, cut by a load
//                                                                           or a new connection
//
// Nothing is taken before the drive is read back (the ready hook), and a new connection or
// a lost link drops everything waiting (Drop). One Lev2 list of ours is on the queue at a
// time; the next goes when it has completed, so a busy queue never loses a request and no
// list replaces another. A parameter waits once, with its latest value, in the order it was
// first asked for; the value sent is the one asked for, kept apart from the mirror, so a
// poll answer landing in the mirror meanwhile cannot change what is written.
#include <QObject>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/CaptureAccess.h"
#include "core/DriveRequest.h"
#include "link/CommandRecord.h"

namespace ordalis {

struct Session;

class RequestPath {
public:
    struct Hooks {
        // True while requests may go out: the drive is read back and the link is alive.
        std::function<bool()> ready;
        // The drive refused a write of id; the mirror holds the last known value again.
        std::function<void(const RequestResult& result)> writeRefused;
        // The mirror field of id was set back to the drive's value (refusal, read answer).
        std::function<void(uint16_t id)> restored;
        // A request got no answer after the re-sends: the link is lost.
        std::function<void()> noAnswer;
        // A request taken by Run, Read or Eeprom ended.
        std::function<void(RequestId id, const RequestResult& result)> done;
        // The write-back's list ended, or it was dropped (the session leaves WritingBack).
        std::function<void()> writeBackEnded;
    };

    RequestPath(Session& state, QObject* context, Hooks hooks);
    ~RequestPath();
    RequestPath(const RequestPath&) = delete;
    RequestPath& operator=(const RequestPath&) = delete;

    // --- Lev2Queue
    // Compare with the mirror (IfChanged), check against the parameter catalogue, store,
    // then write in its turn.
    WriteOutcome Write(uint16_t id, int64_t value, WriteMode mode = WriteMode::IfChanged);
    // Reads id in its turn; restored(id) follows a good answer. Not a request of anyone's.
    void ReadBack(uint16_t id);
    // A read of id whose end is told through done.
    RequestId Read(uint16_t id);
    // A write of id whose end is told through done, sent even when the mirror holds the
    // value already. Its caller reports a refusal: the value is put back and read back as
    // after any refused write, without the session's own message. 0 when it was not taken
    // (no drive read back), the catalogue does not accept the value or the connected model
    // has no such parameter. A file's write-back that writes the parameter ends a waiting
    // one as dropped.
    RequestId WriteRequest(uint16_t id, int64_t value);
    // The list's records go out in its turn with the values stored into the mirror first
    // (again just before it is sent, so a poll answer cannot change what it writes). When
    // the drive refuses it, the values are put back, reported and read back, as a refused
    // write's.
    RequestId Command(const CommandList& list, std::vector<StoredValue> values = {});
    // The EEPROM save: a command that also waits for a write-back asked for before it.
    RequestId Eeprom(const CommandList& list);

    // --- RunQueue
    // Starts the file write-back now, or at a running capture's next answer (which ends
    // the capture). Each record's completion still reaches its own callback. The file's
    // values are the latest asked for: a write of the same parameter still waiting is
    // dropped, one on its way no longer sets the mirror. False when no drive is read back
    // or a write-back runs already.
    bool WriteBack(const CommandList& list);
    // The mirror's values of the list's parameters before a file's values are stored over
    // them: the last ones known to the drive, which a record it refuses puts back (then the
    // parameter is read back, as after a refused write). Called right before WriteBack.
    void NoteWriteBackPriors(const CommandList& list);
    bool WritingBack() const { return writeBackWaiting_ || runOwner_ == RunOwner::WriteBack; }
    // A recorder list of the capture; false while a write-back is asked for or runs. A
    // list asked for while another of the capture's lists runs waits for its end; the
    // start list asked for again from inside its own completion (a continuous capture)
    // follows at once.
    bool Capture(const CommandList& list, bool start);
    void EndCapture();
    void OnCaptureCut(std::function<void(CaptureCut)> cut) { captureCut_ = std::move(cut); }
    bool Capturing() const { return capturing_; }

    // A new connection or a lost link: every request waiting or on its way is dropped
    // (taken requests hear Dropped), a running capture is cut, the write-back forgotten.
    void Drop();
    // Puts the values still waiting or on their way back into the mirror, after a poll read
    // the drive's older values over them.
    void OverlayPending();
    bool Idle() const { return !inFlight_ && jobs_.empty(); }
    NotTaken WhyNotTaken() const;

private:
    enum class JobKind { Write, Read, Command };
    enum class RunOwner { None, Capture, WriteBack };
    struct Job {
        explicit Job(JobKind k) : kind(k) {}
        JobKind kind;
        uint16_t id = 0;
        int64_t value = 0;           // write: the value asked for
        int64_t prior = 0;           // write: the mirror's value before the first request
        RequestId request = 0;       // 0: nobody waits for its end (writes, restore reads)
        CommandList list;            // command
        std::vector<StoredValue> stored;
        std::vector<StoredValue> priors;  // command: the mirror's values before it stored
        bool afterWriteBack = false;
        bool superseded = false;     // write: a file's write-back writes the parameter after it
        bool callerReports = false;  // write: a refusal is the caller's to tell
    };

    void Pump();
    void PumpLater();
    bool HeldBack(const Job& job) const;
    void Lev2Completed(uint64_t serial, int index, uint16_t status);
    void Ended(const Job& job, const RequestResult& result);
    void WriteDone(const Job& job, const RequestResult& result);
    void ReadDone(const Job& job, const RequestResult& result);
    void CommandDone(const Job& job, const RequestResult& result);
    bool Waiting(JobKind kind, uint16_t id) const;
    int64_t MirrorValue(uint16_t id) const;
    void Store(uint16_t id, int64_t value);
    void StoreValues(const std::vector<StoredValue>& values);
    RequestId Take(Job job);

    void SendRun(const CommandList& list);
    void RunCompleted(uint64_t serial, uint16_t id, uint16_t status, const CompletionCallback& own,
                      const uint8_t* data, uint8_t n);
    void RunMayHaveEnded();
    void RunEnded();
    void StartWaitingWriteBack();
    void PutBackRefused();
    // Puts the file's values (as the write-back sends them) into the mirror.
    void StoreWriteBackValues();
    void SendCapture(const CommandList& list, bool start);

    Session& state_;
    QObject* context_;
    Hooks hooks_;

    std::deque<Job> jobs_;
    std::optional<Job> inFlight_;
    std::optional<RequestResult> inFlightRefusal_;  // first refused record of the list in flight
    int inFlightCount_ = 0;
    uint64_t serial_ = 0;
    RequestId nextRequest_ = 0;
    uint8_t data_[4] = {};
    std::vector<CommandRecord> records_;

    RunOwner runOwner_ = RunOwner::None;
    bool capturing_ = false;
    bool writeBackWaiting_ = false;
    // The write-back's records send the file's values from a copy of their own: a read
    // landing in the mirror before a record goes out cannot change what it writes.
    std::vector<CommandRecord> writeBackRecords_;
    std::vector<uint8_t> writeBackData_;
    std::vector<uint8_t*> writeBackMirror_;  // each record's field in the mirror
    std::set<uint16_t> writeBackRefused_;    // records the drive did not take: put back, read back
    std::vector<StoredValue> notedPriors_;   // NoteWriteBackPriors, for the next WriteBack
    std::vector<StoredValue> writeBackPriors_;
    uint64_t runSerial_ = 0;
    std::vector<CommandRecord> runRecords_;
    struct WaitingList {
        CommandList list;
        bool start;
    };
    std::deque<WaitingList> captureWaiting_;
    std::function<void(CaptureCut)> captureCut_;

    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace ordalis
