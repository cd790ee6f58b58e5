#include "core/EepromSave.h"

#include "core/Deferred.h"
#include "core/DriveSession.h"
#include "core/FileTexts.h"
#include "core/Texts.h"

namespace ordalis {

namespace {
bool IsRunTimeParameter(uint16_t id) {
    return id == pid::StatusWord || id == pid::GeneratorSpeed || id == pid::WorkMode || id == pid::BaudRate;
}

QString DriveIdentity(DriveSession& drive) {
    return QString::fromStdString(drive.State().Port().CommName()) + '/' +
           QString::number(drive.State().link.SlaveAddress);
}
}  // namespace

bool ChangesStoredSettings(const CommandList& list) {
    for (int i = 0; i < list.Count; ++i) {
        const CommandRecord& r = list.Records[i];
        if (r.Command == CmdStudy || (r.Command == CmdWrite && !IsRunTimeParameter(r.ParamId))) return true;
    }
    return false;
}

EepromSave::EepromSave(DriveSession& drive, QObject* parent) : QObject(parent), drive_(drive) {
    connect(&drive_, &DriveAccess::RequestDone, this, [this](RequestId id, const RequestResult& result) {
        if (id == request_) EepromSaveDone(result);
    });
    connect(&drive_, &DriveSession::SettingsWritten, this, &EepromSave::Written);
    // Another drive read back: the unsaved work was the other drive's, out of reach now.
    connect(&drive_, &DriveSession::ReadBackDone, this, [this] {
        if (notSaved_ && DriveIdentity(drive_) != driveId_) SetNotSaved(false);
    });
    connect(&drive_, &DriveSession::LinkLost, this, [this] {
        request_ = 0;
        EndSave(false);
    });
}

EepromSave::~EepromSave() = default;

void EepromSave::Written() {
    ++writes_;
    driveId_ = DriveIdentity(drive_);
    SetNotSaved(true);
}

// The save waits its turn behind the writes asked for before it, and behind a file's
// write-back, so "saved" covers them.
bool EepromSave::Save() {
    const RequestId id = drive_.SaveEeprom(drive_.State().lists.EepromSaveList);
    if (id == 0) {
        Fail(Text(drive_.State(), FileTexts::kNotSent));
        return false;
    }
    request_ = id;
    saving_ = true;
    writesAtSave_ = writes_;
    return true;
}

void EepromSave::EepromSaveDone(const RequestResult& result) {
    request_ = 0;
    if (!saving_) return;
    // No answer (the session reports the lost link) and dropped (a new connection ended
    // it) end the save without a message of its own.
    if (result.outcome == Outcome::Done) {
        // A write queued after the save reached the drive after it: still not stored.
        if (writes_ == writesAtSave_) SetNotSaved(false);
        emit Saved();
    } else if (result.outcome == Outcome::Refused) {
        const Settings& s = drive_.State().settings;
        Fail(result.code == 0 ? Text(s, FileTexts::kRefused) : Text(s, FileTexts::kConditionCode).arg(result.code));
    }
    EndSave(result.outcome == Outcome::Done);
}

void EepromSave::EndSave(bool saved) {
    if (!saving_) return;
    saving_ = false;
    emit Ended(saved);
}

void EepromSave::Fail(const QString& why) {
    const QString text = Text(drive_.State(), FileTexts::kEepromNotStored).arg(why);
    RunDeferred(this, [this, text] { emit SaveFailed(text); });
}

void EepromSave::SetNotSaved(bool notSaved) {
    if (notSaved_ == notSaved) return;
    notSaved_ = notSaved;
    emit NotSavedChanged(notSaved);
}

}  // namespace ordalis
