/*
 * Runs a list of ConfigSteps through DriveAccess one at a time. Next issues a read or a write.
 * Ended matches each RequestDone to the pending id and, after a write, issues the read-back.
 * EndStep reports the step and moves on, stopping the run early when a step was not taken, got no
 * answer or was dropped.
 */
#include "app/ConfigRequests.h"

#include "core/DriveAccess.h"

namespace ordalis {

ConfigRequests::ConfigRequests(DriveAccess& drive, QObject* parent) : QObject(parent), drive_(drive) {
    connect(&drive_, &DriveAccess::RequestDone, this, &ConfigRequests::Ended);
}

bool ConfigRequests::Start(std::vector<ConfigStep> steps) {
    if (Running()) return false;
    steps_ = std::move(steps);
    index_ = 0;
    Next();
    return true;
}

void ConfigRequests::Next() {
    // An empty list finishes here, still inside Start, with Finished(true).
    if (!Running()) {
        emit Finished(true);
        return;
    }
    const ConfigStep& step = steps_[index_];
    result_ = {};
    reading_ = !step.write.has_value();
    pending_ = reading_ ? drive_.ReadRequest(step.id) : drive_.WriteRequest(step.id, *step.write);
    // Zero means the request path did not take the request; the step ends at once as dropped,
    // which also ends the run.
    if (pending_ != 0) return;
    result_.taken = false;
    result_.write.outcome = Outcome::Dropped;
    EndStep();
}

void ConfigRequests::Ended(RequestId id, const RequestResult& result) {
    // Answers to other users' requests on the shared drive, or to stale ones, are ignored.
    if (id == 0 || id != pending_) return;
    pending_ = 0;
    if (reading_) {
        result_.read = result;
        EndStep();
        return;
    }
    result_.write = result;
    // A write ended by a lost link is not read back.
    if (result.outcome == Outcome::NoAnswer || result.outcome == Outcome::Dropped) {
        EndStep();
        return;
    }
    reading_ = true;
    pending_ = drive_.ReadRequest(steps_[index_].id);
    if (pending_ != 0) return;
    result_.read.outcome = Outcome::Dropped;
    EndStep();
}

void ConfigRequests::EndStep() {
    const int index = int(index_);
    const ConfigStepResult result = result_;
    const Outcome end = result.taken ? result.End() : Outcome::Dropped;
    emit StepEnded(index, result);
    if (end == Outcome::NoAnswer || end == Outcome::Dropped) {
        // Moving index_ to the end makes Running false before Finished is emitted, so a handler
        // may start a new run.
        index_ = steps_.size();
        emit Finished(false);
        return;
    }
    ++index_;
    Next();
}

}  // namespace ordalis
