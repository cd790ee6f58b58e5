/*
 * Connects the wizard to the program's state: settings fields are read and written straight in the
 * Session's Settings, connecting and cancelling go to the DriveSession, and the address search
 * wraps the core AddressSearch. Settings changed here stay in memory; nothing in this file writes
 * them to the settings file.
 */
#include "core/SessionConnection.h"

#include <QCoreApplication>

#include "core/AddressSearch.h"
#include "core/DriveSession.h"
#include "core/PortInfo.h"
#include "core/Session.h"
#include "core/SettingsFile.h"
#include "core/Texts.h"
#include "link/qt/PortMap.h"

namespace ordalis {

namespace {

// The core search behind the handle; its signals are the handle's.
class SessionAddressSearch : public AddressSearchHandle {
public:
    // Each core signal is connected to the handle's signal of the same meaning, so listeners of
    // the handle hear the search without knowing its type.
    SessionAddressSearch(Session& state, DriveSession& drive, QObject* parent)
        : AddressSearchHandle(parent), state_(state), search_(drive) {
        connect(&search_, &AddressSearch::Probing, this, &AddressSearchHandle::Probing);
        connect(&search_, &AddressSearch::AddressDone, this, &AddressSearchHandle::AddressDone);
        connect(&search_, &AddressSearch::Finished, this, &AddressSearchHandle::Finished);
        connect(&search_, &AddressSearch::EndedAtDriveCode, this, &AddressSearchHandle::EndedAtDriveCode);
    }

    QString Start(const QString& portName, bool tryOtherRates) override {
        const PortOpenError error = search_.Start(portName, tryOtherRates);
        // An empty string means the search started; otherwise it is the message text for why the
        // port would not open.
        return error == PortOpenError::None ? QString() : PortOpenErrorText(state_, portName, error);
    }
    void Stop() override { search_.Stop(); }
    bool IsSearching() const override { return search_.IsSearching(); }

private:
    Session& state_;
    AddressSearch search_;
};

}  // namespace

uint8_t SessionConnection::Language() const { return state_.settings.LanguageIndex; }

const LinkRecord& SessionConnection::StoredLink() const { return state_.settings.linkRecord; }

void SessionConnection::StoreLink(const LinkRecord& record) {
    state_.settings.linkRecord = record;
    // Storing a link marks the wizard as finished with an address chosen, the meaning Settings
    // gives to LastComMode 1.
    state_.settings.LastComMode = 1;
}

bool SessionConnection::TryOtherRates() const { return state_.settings.TryOtherRates; }

void SessionConnection::SetTryOtherRates(bool on) { state_.settings.TryOtherRates = on; }

QStringList SessionConnection::ProbePorts() {
    SerialPort& port = state_.Port();
    QStringList found;
    // Only COM1 to COM5 are tried. The shared port is renamed for each try, so it is left named
    // after COM5 and closed.
    for (int n = 1; n <= 5; ++n) {
        const QString name = QStringLiteral("COM%1").arg(n);
        port.SetCommName(name.toStdString());
        // Closes whatever the shared port had open, so each Open starts from a closed port.
        port.Close();
        switch (port.Open()) {
        case PortOpenError::None:
        // A port another program holds still exists, so it is listed like one that opened.
        case PortOpenError::PortInUse:
            port.Close();
            found << name;
            break;
        // A port that does not exist was never opened and needs no Close.
        case PortOpenError::NoSuchPort:
            break;
        case PortOpenError::Other:
            port.Close();
            break;
        }
    }
    return found;
}

PortDescription SessionConnection::DescribePort(const QString& portName) const {
    // The mapping the program's port uses: the [ports] section of the settings file.
    const PortMap map = PortMap::FromIni(ResolveSettingsPaths(QCoreApplication::applicationDirPath()).read);
    PortDescription d;
    // A name the mapping returns unchanged leaves device empty, and then no adapter description is
    // looked up either.
    if (const QString device = map.DevicePath(portName); device != portName) d.device = device;
    if (!d.device.isEmpty()) d.adapter = AdapterDescription(d.device);
    return d;
}

void SessionConnection::ConnectDrive(uint8_t port, int32_t baud, uint8_t address) {
    drive_.ConnectDrive(port, baud, address);
}

bool SessionConnection::ConnectStoredLink() { return drive_.ConnectSelection(); }

void SessionConnection::CancelConnecting() { drive_.Cancel(); }

bool SessionConnection::IsConnecting() const { return drive_.IsConnecting(); }

void SessionConnection::StopPoll() { drive_.StopPoll(); }

AddressSearchHandle* SessionConnection::NewAddressSearch(QObject* parent) {
    // The handle is parented to parent, which owns and deletes it under Qt's object tree.
    return new SessionAddressSearch(state_, drive_, parent);
}

}  // namespace ordalis
