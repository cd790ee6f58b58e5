#pragma once
// What the connection wizard and the connection-failure dialog may do with the program's
// connection: read the language, edit the stored link, look at ports, start or cancel a
// connection and search a bus for drive addresses. They never see the session, the link
// or the port themselves.
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "core/LinkRecord.h"

namespace ordalis {

// One port's bus searched for drives at addresses 0x00 to 0x0F. Whatever the search
// changes on the port and the link is put back when it ends, is stopped, or this goes.
class AddressSearchHandle : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens the port and probes address 0. Empty when the search started; otherwise why
    // it did not, naming the port, in the program's language.
    virtual QString Start(const QString& portName, bool tryOtherRates) = 0;
    // Ends a running search; the port is closed.
    virtual void Stop() = 0;
    virtual bool IsSearching() const = 0;

signals:
    void Probing(int address);
    void AddressDone(int address, bool online);
    // All 16 addresses done, the port closed; emitted from the event loop.
    void Finished();
    // A drive answered with a condition code: the search ends there, the port stays open.
    void EndedAtDriveCode(int address);
};

// A port name as the system sees it.
struct PortDescription {
    QString device;   // the device the name maps to; empty when the name is the device
    QString adapter;  // the USB adapter behind the device; empty when none
};

class ConnectionAccess {
public:
    virtual ~ConnectionAccess() = default;

    // 0 Chinese, 1 English.
    virtual uint8_t Language() const = 0;

    virtual const LinkRecord& StoredLink() const = 0;
    // Keeps the link the wizard built, and that the wizard ended with an address chosen.
    virtual void StoreLink(const LinkRecord& record) = 0;
    // The address search also probes a silent address at the other baud rates.
    virtual bool TryOtherRates() const = 0;
    virtual void SetTryOtherRates(bool on) = 0;

    // "COM1" .. "COM5" that can be opened or are held by another program. The port is
    // left closed.
    virtual QStringList ProbePorts() = 0;
    // The device and adapter a port name stands for, after the settings file's mapping.
    virtual PortDescription DescribePort(const QString& portName) const = 0;

    // Starts a connection; one being set up is dropped first, the poll stops.
    virtual void ConnectDrive(uint8_t port, int32_t baud, uint8_t address) = 0;
    // A connection to the stored link's selection; false (nothing happens) without one.
    virtual bool ConnectStoredLink() = 0;
    // Drops a connection being set up: the port is about to be taken over.
    virtual void CancelConnecting() = 0;
    virtual bool IsConnecting() const = 0;
    // Stops the status poll before the port is used for something else.
    virtual void StopPoll() = 0;

    // A search owned by parent; it stops by itself when a connection starts.
    virtual AddressSearchHandle* NewAddressSearch(QObject* parent) = 0;
};

}  // namespace ordalis
